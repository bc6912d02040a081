#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/*  One persistent worker that runs a round of work again and again: at once
    while the work says it got somewhere, otherwise after the idle period or
    as soon as someone wakes it (a queue has room, a seek was asked).
    Who starts and stops it: its owner, from one thread at a time; stop wakes
    the worker and joins it, so it returns as soon as the round in progress
    returns (the owner makes its rounds end when asked to close).
    Who wakes it: any thread but the audio thread (waking takes a short lock);
    the audio thread leaves flags that the next idle round picks up.
*/
class DecodePump final
{
public:
    /** One round; true when it did something and wants to run again at once. */
    using Round = std::function<bool()>;

    DecodePump() = default;
    ~DecodePump()   { stop(); }

    /** Starts the worker (a running one is stopped first). */
    void start (Round round, std::chrono::milliseconds idlePeriod);

    /** Makes a waiting worker run a round now. */
    void wake();

    /** Ends and joins the worker; nothing when none runs. Never from the worker. */
    void stop();

    bool isRunning() const   { return worker.joinable(); }
    /** True on the pump's own thread. */
    bool isPumpThread() const   { return std::this_thread::get_id() == workerId.load(); }

private:
    void run (Round round, std::chrono::milliseconds idlePeriod);

    std::mutex lock;
    std::condition_variable wakeUp;
    bool woken = false, stopping = false;
    std::thread worker;
    std::atomic<std::thread::id> workerId {};
};
