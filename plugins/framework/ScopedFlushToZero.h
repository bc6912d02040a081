#pragma once

#include <xmmintrin.h>

/**
    Sets the processor's flush-to-zero bit for the scope of one processed
    block and restores the caller's control word afterwards, so decaying
    feedback paths never run into denormal numbers and the host's own
    floating-point mode is left as it was.
*/
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept
        : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | flushToZeroBit);
    }

    ~ScopedFlushToZero()
    {
        _mm_setcsr (saved);
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

    static constexpr unsigned int flushToZeroBit = 0x8000;

private:
    unsigned int saved;
};
