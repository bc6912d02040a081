/*
 * Replaces the global operator new and delete so the engine tests can count heap allocations on
 * one thread. begin() zeroes that thread's counter and turns counting on, and end() turns it off
 * and returns the count. Every form of new goes through allocate(), which forwards to malloc, and
 * every form of delete calls free to match.
 */
#include "AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // The flag and counter are thread_local, so allocations made on other threads are not counted
    // and need no locking.
    thread_local bool countingOnThisThread = false;
    thread_local long countedOnThisThread = 0;

    void* allocate (std::size_t size)
    {
        if (countingOnThisThread)
            ++countedOnThisThread;
        // malloc(0) may return null. Asking for 1 byte keeps a zero-size new from reaching the
        // bad_alloc throw below.
        return std::malloc (size == 0 ? 1 : size);
    }
}

namespace allocation_counting
{
    // begin() resets the counter before enabling counting, so each begin/end pair reports only its
    // own allocations.
    void begin()   { countedOnThisThread = 0; countingOnThisThread = true; }
    long end()     { countingOnThisThread = false; return countedOnThisThread; }
}

void* operator new (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

// The array and nothrow forms route through the same counting path. All memory comes from malloc,
// so every delete form, sized or not, simply calls free.
void* operator new[] (std::size_t size)                                     { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept      { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept    { return allocate (size); }
void operator delete (void* p) noexcept                                     { std::free (p); }
void operator delete[] (void* p) noexcept                                   { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                        { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                      { std::free (p); }
