#pragma once

#include <cstdint>
#include <cstring>

/** The sample an effect lets into its filters and delay lines: a NaN or an
    infinity counts as silence, so one bad sample from a host cannot stay in a
    feedback path and silence the effect for good. Finite samples pass
    unchanged, bit for bit. */
inline double finiteOrSilence (double x) noexcept
{
    // Branch-free, so the filter loops that call it per sample run as fast as
    // without it: adding one to an all-ones exponent (NaN or infinity) carries
    // into the top bit, and nothing else does; the mask built from that bit
    // keeps or clears every bit of the sample.
    constexpr std::uint64_t exponentBits = 0x7ff0000000000000ull;
    constexpr std::uint64_t exponentOne = 1ull << 52;
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= (((bits & exponentBits) + exponentOne) >> 63) - 1;
    std::memcpy (&x, &bits, sizeof bits);
    return x;
}
