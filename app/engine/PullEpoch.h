#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <thread>

/*  Counts the audio puller's way into and out of a block (odd: inside), so
    that another thread can wait for the block in progress to end while the
    puller itself never waits for anybody.

    Who writes: the one thread that pulls, through a Scope around each block.
    Who reads: the thread that withdraws something from the puller. It first
    publishes the withdrawal (an atomic the puller reads after entering its
    Scope), then calls waitForBlockInProgress: a block that entered before the
    withdrawal was published is waited for; one that entered after it sees the
    withdrawal. Both sides use sequentially consistent operations for this.
    Who destroys: the owner, after the puller has stopped.
*/
class PullEpoch final
{
public:
    /** The puller, around one block. Allocates nothing and never waits. */
    class Scope final
    {
    public:
        explicit Scope (PullEpoch& e) noexcept : epoch (e)   { epoch.count.fetch_add (1); }
        ~Scope()                                               { epoch.count.fetch_add (1); }

    private:
        PullEpoch& epoch;
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** Any thread but the puller's. Returns true once no block that started
        before this call is still running; false when one is still running
        after timeoutMs (negative: wait as long as it takes). Returns at once
        while nothing pulls. */
    bool waitForBlockInProgress (int timeoutMs = -1) const
    {
        const auto entered = count.load();
        if (entered % 2 == 0)
            return true;

        const auto start = juce::Time::getMillisecondCounter();

        while (count.load() == entered)
        {
            if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() - start >= (juce::uint32) timeoutMs)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    std::atomic<uint64_t> count { 0 };
};
