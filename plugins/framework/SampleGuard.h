#pragma once

#include <cmath>

/** The sample an effect lets into its filters and delay lines: a NaN or an
    infinity counts as silence, so one bad sample from a host cannot stay in a
    feedback path and silence the effect for good. Finite samples pass
    unchanged, bit for bit. */
inline double finiteOrSilence (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}
