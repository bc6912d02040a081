#pragma once

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

/** True when none of the n samples is a NaN or an infinity. Effects look at a
    block once and guard each sample only in a block that holds such a sample,
    so that the usual block pays one cheap pass instead of a guard per sample. */
inline bool allFinite (const double* samples, int n) noexcept
{
    // The carry of finiteOrSilence, two samples at a time: it reaches the top
    // bit of a lane only from an all-ones exponent.
    const __m128i exponentBits = _mm_set1_epi64x (0x7ff0000000000000ll);
    const __m128i exponentOne = _mm_set1_epi64x (1ll << 52);
    __m128i carries = _mm_setzero_si128();
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const __m128i bits = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i));
        carries = _mm_or_si128 (carries, _mm_add_epi64 (_mm_and_si128 (bits, exponentBits), exponentOne));
    }
    // The sign bits of both lanes hold the carries.
    bool finite = _mm_movemask_pd (_mm_castsi128_pd (carries)) == 0;
    if (i < n)
        finite = finite && finiteOrSilence (samples[i]) == samples[i];
    return finite;
}

/** finiteOrSilence where the block may hold a non-finite sample, the sample
    itself where allFinite has said it does not. */
template <bool mayHoldNonFinite>
inline double guardedSample (double x) noexcept
{
    if constexpr (mayHoldNonFinite)
        return finiteOrSilence (x);
    else
        return x;
}
