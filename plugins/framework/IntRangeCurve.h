#pragma once

#include "framework/CurveShape.h"

#include <cstdint>
#include <memory>

/**
    Maps a normalised parameter value to an integer (a length in samples, a
    position): a value of 0 gives secondEnd and 1 gives firstEnd, along the
    shape, mirrored when the result falls with the value. Made by an effect in
    setSampleRate; holds no state, so any thread may map through it.
*/
class IntRangeCurve
{
public:
    /** A straight line from secondEnd at 0 to firstEnd at 1. */
    IntRangeCurve (int32_t firstEnd, int32_t secondEnd);

    /** Every field given. */
    IntRangeCurve (CurveShape shape, int32_t firstEnd, int32_t secondEnd,
                   float scale, float offset, float bias, float exponent);

    /** The result for the value, truncated toward zero. */
    int32_t map (float value) const noexcept;

    /** The value whose mapping gives y, for curves whose first end lies above
        the second; power, rootTwoPower and arcTangent shapes only. */
    float inverseMap (int32_t y) const noexcept;

    std::unique_ptr<float[]> coefficients;
    CurveShape shape = CurveShape::power;
    int32_t firstEnd;
    int32_t secondEnd;
    float scale = 1.0f;
    float offset = 0.0f;
    float bias = 0.0f;
    float exponent = 1.0f;
    int32_t coefficientCount = 0;
};
