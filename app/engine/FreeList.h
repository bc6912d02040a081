#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

/*  Bounded queue of pointers that any number of threads may push to and pop
    from at once, without a lock and without allocating after construction
    (a ring of cells, each with its own sequence number). The pools hand their
    free frames through it, so that giving a frame back on the audio thread or
    the view's thread never waits for the decoder.
    Who writes and reads: any thread. Who destroys: the owning pool, when no
    other thread uses it any more.
*/
template <typename T>
class FreeList final
{
public:
    /** Room for at least minimumCapacity items. */
    explicit FreeList (std::size_t minimumCapacity)
    {
        std::size_t size = 2;
        while (size < minimumCapacity)
            size *= 2;
        mask = size - 1;
        cells.reset (new Cell[size]);
        for (std::size_t i = 0; i < size; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** False only when the list is full (the item stays with the caller). */
    bool push (T* item) noexcept
    {
        auto position = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;
            if (difference == 0)
            {
                if (tail.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    count.fetch_add (1, std::memory_order_relaxed);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = tail.load (std::memory_order_relaxed);
            }
        }
    }

    /** An item, or null when the list is empty. */
    T* pop() noexcept
    {
        auto position = head.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) (position + 1);
            if (difference == 0)
            {
                if (head.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    T* item = cell.item;
                    cell.sequence.store (position + mask + 1, std::memory_order_release);
                    count.fetch_sub (1, std::memory_order_relaxed);
                    return item;
                }
            }
            else if (difference < 0)
            {
                return nullptr;
            }
            else
            {
                position = head.load (std::memory_order_relaxed);
            }
        }
    }

    /** Items held now (a moment's view while others push or pop). */
    int size() const noexcept   { return count.load (std::memory_order_relaxed); }
    std::size_t capacity() const noexcept   { return mask + 1; }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        T* item = nullptr;
    };

    std::unique_ptr<Cell[]> cells;
    std::size_t mask = 0;
    alignas (64) std::atomic<std::size_t> head { 0 };
    alignas (64) std::atomic<std::size_t> tail { 0 };
    std::atomic<int> count { 0 };
};
