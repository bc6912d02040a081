/*
 * Counts, for one thread at a time, the heap allocations, object allocations and lock calls made
 * between begin and end, so that tests can check that real-time code does none of them. Without a
 * sanitizer it replaces malloc, calloc, realloc, posix_memalign, free and three pthread lock
 * functions, each forwarding on first use to the next definition found through dlsym. Under a
 * sanitizer only the operator new family is replaced, and lock calls are never counted. All
 * counting state is thread_local, so other threads' calls are ignored; end gives back what was
 * counted since the last begin.
 */
#include "RealTimeCounting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 // With neither sanitizer macro defined, this file may define malloc and the lock functions
 // itself; a sanitizer runtime already intercepts them.
 #define CORVELA_SEES_MALLOC_AND_LOCKS 1
#else
 #define CORVELA_SEES_MALLOC_AND_LOCKS 0
#endif

#if CORVELA_SEES_MALLOC_AND_LOCKS
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
    thread_local bool countingOnThisThread = false;
    thread_local realtime_counting::Counts countedOnThisThread;
    // The caller owns the Counts this points at; its locks are not counted, so it must stay alive
    // until end.
    thread_local const realtime_counting::Counts* excusedOnThisThread = nullptr;

    void countAllocation()
    {
        if (countingOnThisThread)
            ++countedOnThisThread.allocations;
    }

    void countObjectAllocation()
    {
        if (countingOnThisThread)
            ++countedOnThisThread.objectAllocations;
    }
}

namespace realtime_counting
{
    bool countsEverything()   { return CORVELA_SEES_MALLOC_AND_LOCKS != 0; }

    void begin (const Counts* excusedLocks)
    {
        excusedOnThisThread = excusedLocks;
        // Clearing before switching counting on means each begin starts from zero; end switches
        // counting off but leaves the numbers.
        countedOnThisThread = {};
        countingOnThisThread = true;
    }

    Counts end()
    {
        countingOnThisThread = false;
        return countedOnThisThread;
    }
}

#if CORVELA_SEES_MALLOC_AND_LOCKS
namespace
{
    using MallocFunction = void* (*) (size_t);
    using CallocFunction = void* (*) (size_t, size_t);
    using ReallocFunction = void* (*) (void*, size_t);
    using FreeFunction = void (*) (void*);
    using AlignedFunction = int (*) (void**, size_t, size_t);
    using MutexFunction = int (*) (pthread_mutex_t*);
    using RwLockFunction = int (*) (pthread_rwlock_t*);

    MallocFunction realMalloc = nullptr;
    CallocFunction realCalloc = nullptr;
    ReallocFunction realRealloc = nullptr;
    FreeFunction realFree = nullptr;
    AlignedFunction realPosixMemalign = nullptr;
    MutexFunction realMutexLock = nullptr;
    RwLockFunction realReadLock = nullptr;
    RwLockFunction realWriteLock = nullptr;

    // dlsym may allocate while the real functions are being looked up.
    alignas (16) char bootstrap[16384];
    size_t bootstrapUsed = 0;
    bool resolving = false;

    void* bootstrapAllocate (size_t size)
    {
        // Rounds up to a multiple of 16, keeping every block aligned as the buffer is: a size of
        // 20 takes 32 bytes. Blocks are never reused, so the buffer only fills.
        size = (size + 15) & ~size_t (15);
        if (bootstrapUsed + size > sizeof (bootstrap))
            std::abort();
        void* p = bootstrap + bootstrapUsed;
        bootstrapUsed += size;
        return p;
    }

    bool isBootstrap (const void* p)
    {
        return p >= static_cast<const void*> (bootstrap) && p < static_cast<const void*> (bootstrap + sizeof (bootstrap));
    }

    template <typename Function>
    void lookUp (Function& function, const char* name)
    {
        // RTLD_NEXT finds the definition that comes after this object in the search order, the one
        // these replacements hide.
        function = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }

    void resolve()
    {
        // While this is set, malloc and calloc called from inside dlsym take bootstrap memory
        // rather than entering resolve again.
        resolving = true;
        lookUp (realMalloc, "malloc");
        lookUp (realCalloc, "calloc");
        lookUp (realRealloc, "realloc");
        lookUp (realFree, "free");
        lookUp (realPosixMemalign, "posix_memalign");
        lookUp (realMutexLock, "pthread_mutex_lock");
        lookUp (realReadLock, "pthread_rwlock_rdlock");
        lookUp (realWriteLock, "pthread_rwlock_wrlock");
        resolving = false;
    }

    /** The effect host loads its plug-ins through a descriptor it opened
        itself, so their code lies in a library named after it. */
    bool isInsideAPlugin (const void* caller)
    {
        Dl_info info {};
        // dladdr gives the file holding the caller's code; a name under /proc/self/fd/ marks
        // plug-in code, whose lock calls are not counted.
        return ::dladdr (caller, &info) != 0 && info.dli_fname != nullptr
            && std::strncmp (info.dli_fname, "/proc/self/fd/", 14) == 0;
    }

    bool contains (const realtime_counting::Counts& counts, const void* lock)
    {
        for (int i = 0; i < counts.numLocks; ++i)
            if (counts.locks[(size_t) i] == lock)
                return true;
        return false;
    }

    void countLockCall (const void* lock, const void* caller)
    {
        if (! countingOnThisThread || isInsideAPlugin (caller)
            || (excusedOnThisThread != nullptr && contains (*excusedOnThisThread, lock)))
            return;

        auto& counted = countedOnThisThread;
        ++counted.lockCalls;
        // At most locks.size() distinct locks are recorded, while lockCalls counts every call,
        // repeats on the same lock included.
        if (counted.numLocks < (int) counted.locks.size() && ! contains (counted, lock))
            counted.locks[(size_t) counted.numLocks++] = lock;
    }
}

extern "C" void* malloc (size_t size)
{
    if (realMalloc == nullptr)
    {
        if (resolving)
            return bootstrapAllocate (size);
        resolve();
    }
    countAllocation();
    return realMalloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    if (realCalloc == nullptr)
    {
        if (resolving)
            return bootstrapAllocate (count * size);   // static memory starts zeroed
        resolve();
    }
    countAllocation();
    return realCalloc (count, size);
}

extern "C" void* realloc (void* pointer, size_t size)
{
    // A bootstrap block's size is not kept, so the copy stops at the buffer's end: a block at
    // offset 16000 grown to 1000 bytes copies 384.
    if (isBootstrap (pointer))
    {
        void* moved = malloc (size);
        std::memcpy (moved, pointer, std::min (size, sizeof (bootstrap) - (size_t) (static_cast<char*> (pointer) - bootstrap)));
        return moved;
    }
    if (realRealloc == nullptr)
        resolve();
    countAllocation();
    return realRealloc (pointer, size);
}

extern "C" int posix_memalign (void** pointer, size_t alignment, size_t size)
{
    if (realPosixMemalign == nullptr)
        resolve();
    countAllocation();
    return realPosixMemalign (pointer, alignment, size);
}

extern "C" void free (void* pointer)
{
    // Bootstrap blocks are never given back, so freeing one does nothing; free itself is not
    // counted.
    if (pointer == nullptr || isBootstrap (pointer))
        return;
    if (realFree == nullptr)
        resolve();
    realFree (pointer);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (realMutexLock == nullptr)
        resolve();
    // The return address is the code that called the lock, used to tell a plug-in's calls apart.
    countLockCall (mutex, __builtin_return_address (0));
    return realMutexLock (mutex);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    if (realReadLock == nullptr)
        resolve();
    countLockCall (lock, __builtin_return_address (0));
    return realReadLock (lock);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    if (realWriteLock == nullptr)
        resolve();
    countLockCall (lock, __builtin_return_address (0));
    return realWriteLock (lock);
}

// operator new reaches malloc, which counts it as an allocation.
void* operator new (std::size_t size)
{
    // A size of zero is asked for as one byte, so each new still returns its own pointer.
    countObjectAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#else
// The sanitizer's runtime keeps malloc; its operator new is replaced here.
void* operator new (std::size_t size)
{
    countAllocation();
    countObjectAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#endif

void* operator new[] (std::size_t size)                                     { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn a failed allocation into a null pointer instead of bad_alloc.
    try { return operator new (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept    { return operator new (size, std::nothrow); }
// Every delete goes to free, matching the malloc behind each new.
void operator delete (void* p) noexcept                                     { std::free (p); }
void operator delete[] (void* p) noexcept                                   { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                        { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                      { std::free (p); }
