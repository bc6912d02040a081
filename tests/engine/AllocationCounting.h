#pragma once

/*  Counts operator new on the calling thread while a CountAllocations lives.
    AllocationCounting.cpp replaces the global operator new and delete of the
    engine test program for this (forwarding to malloc and free), so it works
    in the sanitizer builds too.
*/
namespace allocation_counting
{
    void begin();
    long end();

    struct CountAllocations
    {
        CountAllocations()    { begin(); }
        ~CountAllocations()   { if (! ended) end(); }
        long get()            { ended = true; return end(); }
    private:
        bool ended = false;
    };
}
