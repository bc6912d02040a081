#include "engine/video/DecodePump.h"

#include <chrono>

void DecodePump::start (Round round)
{
    stop();
    {
        const std::lock_guard<std::mutex> l (lock);
        woken = false;
        stopping = false;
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

void DecodePump::run (Round round)
{
    for (;;)
    {
        {
            // Unwoken, a round still runs every tick: the consumers that make
            // room in the queues include the audio thread, which cannot wake it.
            std::unique_lock<std::mutex> l (lock);
            wakeUp.wait_for (l, std::chrono::milliseconds (tickMs), [this] { return woken || stopping; });
            woken = false;
            if (stopping)
                return;
        }

        while (round())
        {
            const std::lock_guard<std::mutex> l (lock);
            if (stopping)
                return;
        }
    }
}
