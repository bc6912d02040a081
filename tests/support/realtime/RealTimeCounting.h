#pragma once

#include <array>

/*  Counts, on the calling thread while counting is on, what a real-time
    thread must not do: heap allocations and calls that may block on a lock.
    RealTimeCounting.cpp replaces operator new for the whole test program and,
    outside the sanitizer builds (whose runtime owns them), malloc, calloc,
    realloc and pthread_mutex_lock as well, each forwarding to the C library.

    Locks excused from the count: those of the effect plug-ins (taken inside a
    library the effect host loaded, which guards its parameters and blocks
    with a lock of its own) and those the test names (the short critical
    sections of the framework's transport, found by pulling the player alone).
*/
namespace realtime_counting
{
    struct Counts
    {
        long allocations = 0;         // every heap allocation the build sees
        long objectAllocations = 0;   // those through operator new, seen in every build
        long lockCalls = 0;
        std::array<const void*, 8> locks {};   // the first distinct locks counted
        int numLocks = 0;
    };

    /** Whether this build sees malloc and locks (false under a sanitizer:
        only operator new is counted there). */
    bool countsEverything();

    /** Starts counting on this thread; the excused locks are not counted. */
    void begin (const Counts* excusedLocks = nullptr);

    /** Stops counting on this thread and returns what was counted. */
    Counts end();

    /** Counts operator new on this thread while it lives, in every build. */
    class CountAllocations
    {
    public:
        CountAllocations()    { begin(); }
        ~CountAllocations()   { if (! ended) end(); }
        long get()            { ended = true; return end().objectAllocations; }

    private:
        bool ended = false;
    };
}
