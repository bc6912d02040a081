/*
 * Runs the owner's Round on one worker thread, guarded by a mutex and a condition variable. The
 * worker waits for a wake, a stop or the tick, then repeats rounds while they return true.
 * stopping, woken and inRound are read under the lock, and run executes any lastWork once the
 * rounds end.
 */
#include "engine/video/DecodePump.h"

#include <chrono>

void DecodePump::start (Round round)
{
    // Joins any previous worker before the flags are reset, so an old worker never sees the new
    // flags.
    stop();
    {
        const std::lock_guard<std::mutex> l (lock);
        woken = false;
        stopping = false;
        inRound = false;
        lastWork = nullptr;
    }
    worker = std::thread ([this, r = std::move (round)] { run (r); });
}

void DecodePump::wake()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        woken = true;
    }
    wakeUp.notify_one();
}

void DecodePump::stop()
{
    if (! worker.joinable())
        return;
    {
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
    }
    wakeUp.notify_one();
    worker.join();
}

DecodePump::Retirement DecodePump::retire (std::function<void()> work)
{
    if (! worker.joinable())
        return Retirement::noWorker;
    bool busy = false;
    {
        const std::lock_guard<std::mutex> l (lock);
        // Once stopping is set, later work is dropped, which is how a second retire keeps the
        // first lastWork.
        if (! stopping)
            lastWork = std::move (work);
        stopping = true;
        busy = inRound;
    }
    wakeUp.notify_one();
    return busy ? Retirement::inRound : Retirement::betweenRounds;
}

void DecodePump::run (Round round)
{
    runRounds (round);
    std::function<void()> work;
    {
        const std::lock_guard<std::mutex> l (lock);
        // The work is taken under the lock but run after releasing it, so it may call wake or
        // retire without deadlocking.
        work = std::move (lastWork);
        lastWork = nullptr;
    }
    if (work)
        work();
}

void DecodePump::runRounds (const Round& round)
{
    for (;;)
    {
        {
            // Unwoken, a round still runs every tick: the consumers that make
            // room in the queues include the audio thread, which cannot wake it.
            std::unique_lock<std::mutex> l (lock);
            // Returns after tickMs even when nobody woke the worker. The predicate also covers a
            // wake or stop that came before the wait began.
            wakeUp.wait_for (l, std::chrono::milliseconds (tickMs), [this] { return woken || stopping; });
            woken = false;
            if (stopping)
                return;
            inRound = true;
        }

        // inRound is cleared under the lock as soon as a round reports no progress, which lets
        // retire tell betweenRounds from inRound.
        for (bool again = true; again;)
        {
            again = round();
            const std::lock_guard<std::mutex> l (lock);
            if (stopping || ! again)
            {
                inRound = false;
                if (stopping)
                    return;
            }
        }
    }
}
