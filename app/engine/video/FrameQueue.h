#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

/*  Ring of Size slots holding at most Size - 1 items, each stamped with the
    serial of the seek that produced it (item->serial).
    Who writes: one producer at a time (push, markStale), serialised by the
    owner's decoder lock.
    Who reads: one consumer at a time (peek, pop, peekCurrent); only the
    consumer ever takes items out. A seek bumps the serial and marks what is
    queued as stale: the consumer drops it when it next looks, and the sizes
    tell fresh items from stale ones meanwhile. Nothing here allocates, and
    nothing waits.
    The end: once the producer has pushed the last item of a serial it marks
    the end, with the count of items pushed so far in the same word, so the
    consumer learns in one read whether anything more can come.
*/
template <typename Item, int Size>
class FrameQueue final
{
public:
    /** False when full; the item is then left with the caller. Producer. */
    bool push (Item& item)
    {
        if (count.load (std::memory_order_acquire) >= Size - 1)
            return false;
        slots[(std::size_t) writeIndex] = std::move (item);
        writeIndex = (writeIndex + 1) % Size;
        pushed.fetch_add (1, std::memory_order_relaxed);
        count.fetch_add (1, std::memory_order_release);
        return true;
    }

    /** The head item, or null when empty. Consumer. */
    Item* peek()
    {
        if (count.load (std::memory_order_acquire) == 0)
            return nullptr;
        return &slots[(std::size_t) readIndex];
    }

    /** Removes the head into out; false when empty. Consumer. */
    bool pop (Item& out)
    {
        if (count.load (std::memory_order_acquire) == 0)
            return false;
        out = std::move (slots[(std::size_t) readIndex]);
        slots[(std::size_t) readIndex] = Item();
        readIndex = (readIndex + 1) % Size;
        popped.fetch_add (1, std::memory_order_relaxed);
        count.fetch_sub (1, std::memory_order_release);
        return true;
    }

    /** The head item of the given serial or a later one, or null when the
        queue holds none; items of earlier serials are popped and handed to
        discard first. (A seek may bump the serial after the consumer read it:
        what it pushed since is newer, and stays.) Consumer. */
    template <typename Discard>
    Item* peekCurrent (int serial, Discard&& discard)
    {
        while (auto* head = peek())
        {
            if ((*head)->serial >= serial)   // serials only grow: 2^31 seeks never come
                return head;
            Item stale {};
            pop (stale);
            discard (stale);
        }
        return nullptr;
    }

    /** Everything queued now is from before a seek. Producer. Released, so a
        reader that sees the mark sees what the producer did before it (the
        serial's bump). */
    void markStale()        { staleUntil.store (pushed.load (std::memory_order_relaxed), std::memory_order_release); }

    /** The last item of this serial is pushed: nothing more comes until the
        next serial. Producer. */
    void markEnd (int serial)
    {
        const auto pushedSoFar = (uint32_t) pushed.load (std::memory_order_relaxed);
        endMark.store (((uint64_t) (uint32_t) (serial + 1) << 32) | pushedSoFar, std::memory_order_release);
    }

    /** The end of this serial is marked and every item pushed before it was
        taken: nothing more will come. The mark and the count of items taken
        are read together, so an end marked while the consumer looked is never
        mistaken for an empty queue. Consumer. */
    bool isDrainedAt (int serial) const
    {
        const auto mark = endMark.load (std::memory_order_acquire);
        if ((uint32_t) (mark >> 32) != (uint32_t) (serial + 1))
            return false;
        return (uint32_t) popped.load (std::memory_order_relaxed) == (uint32_t) mark;
    }

    /** Items queued, stale ones included (they hold pool frames until dropped). */
    int size() const        { return count.load (std::memory_order_acquire); }
    /** Items queued since the last markStale. Any thread; exact for the
        producer and the consumer, a moment's view for others. */
    int freshSize() const
    {
        const auto first = std::max (popped.load (std::memory_order_relaxed), staleUntil.load (std::memory_order_acquire));
        const auto last = pushed.load (std::memory_order_relaxed);
        return last > first ? (int) (last - first) : 0;
    }
    bool isEmpty() const    { return size() == 0; }
    static constexpr int capacity()   { return Size - 1; }

private:
    std::array<Item, (std::size_t) Size> slots {};
    int writeIndex = 0, readIndex = 0;
    std::atomic<int> count { 0 };
    std::atomic<uint64_t> pushed { 0 }, popped { 0 }, staleUntil { 0 };   // items ever pushed and popped
    std::atomic<uint64_t> endMark { 0 };   // serial + 1 above, items pushed at the end below; 0: none
};
