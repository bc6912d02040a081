#pragma once

#include "dynamics-core/Double2.h"

// tanh(y / 2) for y in -1..1, tabulated in steps of 1/20000 and read with
// linear interpolation: the limiter's soft clipper without a tanh per sample.
// The contents depend on nothing, so the library builds the table once, on
// first use, and every instance on every thread reads the same copy.
namespace SoftClipTable
{
constexpr int stepsPerUnit = 20000;
constexpr int entryCount = 2 * stepsPerUnit + 2;

// The entries: entry m holds tanh(x / 2) at x = (m - 20000) / 20000 for m up to
// 40000; the last entry repeats its left neighbour so that y = 1 can be read.
const double* entries() noexcept;

// Clips y softly through the table from entries(); any y outside -1..1 reads
// as the nearest end, NaN as 0. Inline: it runs once per sample and channel.
inline double clip (double y, const double* table) noexcept
{
    // Written so that NaN fails every comparison and lands on 0: the index
    // below must stay inside the table whatever reaches it.
    if (y > 1.0)
        y = 1.0;
    else if (! (y >= -1.0))
        y = y < -1.0 ? -1.0 : 0.0;

    const double u = (y + 1.0) * stepsPerUnit;
    const int j = (int) u;
    return table[j] + (table[j + 1] - table[j]) * (u - j);
}

inline double clip (double y) noexcept { return clip (y, entries()); }

// clip() for two lanes at once: the same clamp, index and interpolation.
inline Double2 clip (Double2 y, const double* table) noexcept
{
    const Double2 u = (Lanes::clampUnit (y) + 1.0) * (double) stepsPerUnit;
    const int j0 = (int) u[0];
    const int j1 = (int) u[1];
    const Double2 below { table[j0], table[j1] };
    const Double2 above { table[j0 + 1], table[j1 + 1] };
    return below + (above - below) * (u - Double2 { (double) j0, (double) j1 });
}
} // namespace SoftClipTable
