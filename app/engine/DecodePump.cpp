/*
 * Runs the owner's round again and again on one worker thread, sleeping on the condition variable
 * after idle rounds. The woken and stopping flags are shared with wake and stop under the same
 * mutex.
 */
#include "engine/DecodePump.h"

void DecodePump::start (Round round, std::chrono::milliseconds idlePeriod)
{
    stop();
    {
        const std::lock_guard<std::mutex> l (lock);
        woken = false;
        stopping = false;
    }
    worker = std::thread ([this, r = std::move (round), idlePeriod] { run (r, idlePeriod); });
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
    workerId = std::thread::id();
}

void DecodePump::run (Round round, std::chrono::milliseconds idlePeriod)
{
    workerId = std::this_thread::get_id();
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            if (stopping)
                return;
        }

        const bool busy = round();

        std::unique_lock<std::mutex> l (lock);
        if (! busy)
            wakeUp.wait_for (l, idlePeriod, [this] { return woken || stopping; });
        // Reset after each round, so one wake yields at most one early round.
        woken = false;
        if (stopping)
            return;
    }
}
