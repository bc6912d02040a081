#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/*  One persistent worker that runs a round of work whenever it is woken, at
    the latest every tick, and again at once while the work says it got
    somewhere. The tick is the worker's own wait running out, so no other
    thread keeps a timer for it and a pump can be stopped and destroyed on any
    thread.
    Who starts and stops it: its owner, from one thread at a time; stop wakes
    the worker and joins it, so it returns as soon as the round in progress
    returns (the owner makes its rounds end when asked to close).
    Who wakes it: any thread but the audio thread (waking takes a short lock);
    the audio thread leaves flags that the next tick picks up.
*/
class DecodePump final
{
public:
    /** One round; true when it did something and wants to run again at once. */
    using Round = std::function<bool()>;

    DecodePump() = default;
    ~DecodePump()   { stop(); }

    /** Starts the worker (a running one is stopped first). */
    void start (Round round);

    /** Makes a waiting worker run a round now. */
    void wake();

    /** Ends and joins the worker; nothing when none runs. Never from the worker. */
    void stop();

    bool isRunning() const   { return worker.joinable(); }

    /** Milliseconds between rounds of a pump nobody wakes. */
    static constexpr int tickMs = 15;

private:
    void run (Round round);

    std::mutex lock;
    std::condition_variable wakeUp;
    bool woken = false, stopping = false;
    std::thread worker;
};
