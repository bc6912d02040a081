#pragma once

#include <cstdint>
#include <emmintrin.h>

// Two lanes of doubles, left and right, in one SSE register. The arithmetic
// operators act lane by lane with the same IEEE rounding as scalar code, so a
// computation written on pairs gives bit for bit the scalar results.
using Double2 = double __attribute__ ((vector_size (16)));
using Mask2 = int64_t __attribute__ ((vector_size (16)));

namespace Lanes
{
// Per lane: whereTrue where the mask (a comparison of pairs) holds, else whereFalse.
inline Double2 select (Mask2 mask, Double2 whereTrue, Double2 whereFalse) noexcept
{
    return mask ? whereTrue : whereFalse;
}

// Per lane std::fabs: the sign bit cleared.
inline Double2 abs (Double2 x) noexcept
{
    return (Double2) ((Mask2) x & (Mask2) { INT64_MAX, INT64_MAX });
}

inline Double2 splat (double value) noexcept { return Double2 { value, value }; }

// Both lanes set to lane `lane` of pair.
template <int lane>
inline Double2 broadcast (Double2 pair) noexcept
{
    return __builtin_shuffle (pair, Mask2 { lane, lane });
}

// Per lane: y > 1 gives 1, y < -1 gives -1, NaN gives 0, else y unchanged.
// minpd and maxpd return their second operand when either is NaN, which
// carries the NaN through to the final mask.
inline Double2 clampUnit (Double2 y) noexcept
{
    const __m128d limited = _mm_max_pd (_mm_set1_pd (-1.0), _mm_min_pd (_mm_set1_pd (1.0), (__m128d) y));
    return (Double2) _mm_and_pd (limited, _mm_cmpord_pd (limited, limited));
}
} // namespace Lanes
