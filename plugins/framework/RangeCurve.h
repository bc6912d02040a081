#pragma once

#include "framework/CurveShape.h"

#include <cstdint>
#include <memory>

/**
    Maps a normalised parameter value to a double (a gain, a pole, a pan
    weight) with the precision of a float: a value of 0 gives secondEnd and 1
    gives firstEnd along the shape, mirrored when the result falls with the
    value. Made by an effect in setSampleRate; holds no state.
*/
class RangeCurve
{
public:
    /** A power shape: pow (x, exponent) * scale + bias between the ends. */
    RangeCurve (double firstEnd, double secondEnd, float scale, float bias, float exponent);

    /** A polynomial whose value is the result (ends 1 and 0); coefficients
        highest power first, copied. */
    RangeCurve (const float* coefficients, int32_t count);

    /** Every field given. */
    RangeCurve (CurveShape shape, double firstEnd, double secondEnd,
                float scale, float offset, float bias, float exponent);

    double map (float value) const noexcept;

    std::unique_ptr<float[]> coefficients;
    CurveShape shape = CurveShape::power;
    double firstEnd;
    double secondEnd;
    float scale = 1.0f;
    float offset = 0.0f;
    float bias = 0.0f;
    float exponent = 1.0f;
    int32_t coefficientCount = 0;
};
