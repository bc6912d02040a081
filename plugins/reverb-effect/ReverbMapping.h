#pragma once

#include "framework/IntRangeCurve.h"

#include <algorithm>
#include <cmath>

// Parameters are stored unclamped, so a host may send any float. Distances are
// clamped to their delay lines by the networks; this only keeps the curve's
// float-to-integer conversion defined for NaN and absurd magnitudes, far
// beyond any value that maps inside a line.
inline float boundedForDistance (float value)
{
    if (std::isnan (value))
        return 0.0f;
    return std::clamp (value, -1000.0f, 1000.0f);
}

inline int mapDistance (const IntRangeCurve& curve, float value)
{
    return curve.map (boundedForDistance (value));
}
