#include "engine/video/DecodePump.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace
{
    /** The message thread's tick for every running pump. Made on first use and
        kept until the process ends, so no player ever destroys a timer. */
    class PumpTicker final : private juce::Timer
    {
    public:
        static PumpTicker& get()
        {
            static auto* ticker = new PumpTicker();   // never destroyed: see above
            return *ticker;
        }

        void add (DecodePump* pump)
        {
            const std::lock_guard<std::mutex> l (lock);
            pumps.push_back (pump);
        }

        void remove (DecodePump* pump)
        {
            const std::lock_guard<std::mutex> l (lock);
            pumps.erase (std::remove (pumps.begin(), pumps.end(), pump), pumps.end());
        }

    private:
        PumpTicker()   { startTimer (DecodePump::tickMs); }

        void timerCallback() override
        {
            // Removal takes the same lock, so a pump never goes mid-wake.
            const std::lock_guard<std::mutex> l (lock);
            for (auto* pump : pumps)
                pump->wake();
        }

        std::mutex lock;
        std::vector<DecodePump*> pumps;
    };
}

void DecodePump::start (Round round)
{
    stop();
    {
        const std::lock_guard<std::mutex> l (lock);
        woken = false;
        stopping = false;
    }
    worker = std::thread ([this, r = std::move (round)] { run (r); });
    PumpTicker::get().add (this);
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
    PumpTicker::get().remove (this);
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
            std::unique_lock<std::mutex> l (lock);
            wakeUp.wait (l, [this] { return woken || stopping; });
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
