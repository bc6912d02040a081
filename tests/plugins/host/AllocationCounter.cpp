/*
 * Replaces the global operator new and delete so that every throwing and nothrow allocation adds
 * one to a single process-wide atomic total, while deletes only free. AllocationCounter takes a
 * snapshot of that total when it is built, and count() returns how many allocations were made
 * since then.
 */
#include "host/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Relaxed ordering is enough because the counter is only a running total and orders no other
    // memory.
    std::atomic<size_t> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);

    // malloc may return null for a zero size, so asking for one byte gives a non-null pointer even
    // for empty requests.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Forwarding to the scalar form counts each array allocation once.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

// Every form allocates with malloc, so each delete just frees.
void operator delete (void* p) noexcept                         { std::free (p); }
void operator delete[] (void* p) noexcept                       { std::free (p); }
void operator delete (void* p, std::size_t) noexcept            { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept          { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept   { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace plugin_test
{
    AllocationCounter::AllocationCounter() noexcept
        : start (allocations.load())
    {
    }

    AllocationCounter::~AllocationCounter() = default;

    size_t AllocationCounter::count() const noexcept
    {
        // Allocations made on any thread since construction are included.
        return allocations.load() - start;
    }
}
