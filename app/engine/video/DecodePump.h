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
    returns (the owner makes its rounds end when asked to close). Retiring
    it instead never waits: the worker ends after that round by itself, with
    a last piece of work of the owner's, and a later stop joins it.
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

    enum class Retirement { noWorker, betweenRounds, inRound };

    /** Has the worker end once the round in progress returns, running
        lastWork on its own thread as it ends (a second call keeps the first
        lastWork). Returns at once, saying whether a round was in progress:
        betweenRounds means a stop() now waits for lastWork alone. */
    Retirement retire (std::function<void()> lastWork);

    bool isRunning() const   { return worker.joinable(); }

    /** Milliseconds between rounds of a pump nobody wakes. */
    static constexpr int tickMs = 15;

private:
    void run (Round round);
    void runRounds (const Round& round);

    std::mutex lock;
    std::condition_variable wakeUp;
    bool woken = false, stopping = false, inRound = false;
    std::function<void()> lastWork;
    std::thread worker;
};
