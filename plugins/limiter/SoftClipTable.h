#pragma once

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

// Clips y softly; any y outside -1..1 reads as the nearest end, NaN as 0.
double clip (double y) noexcept;
} // namespace SoftClipTable
