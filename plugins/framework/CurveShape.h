#pragma once

#include <cstdint>

/** The shapes a parameter curve can take. Any value not listed maps linearly. */
enum class CurveShape : int32_t
{
    power = 0,          // pow (x - offset, exponent) * scale + bias
    rootTwoPower = 1,   // x to the power of the float nearest sqrt (2)
    arcTangent = 2,     // an S-curve through (offset, 0.5), steeper for a larger scale
    polynomial = 3,     // coefficients highest power first
    linear = 4
};

namespace CurveMath
{
    /** The shape evaluated at x, in the precision every curve uses (float
        results, double where the shape's formula asks for it). */
    float evaluate (CurveShape shape, float x, float scale, float offset, float bias, float exponent,
                    const float* coefficients, int32_t coefficientCount) noexcept;

    /** The inverse of a falling or rising shape at t (0..1), for the shapes
        that can be inverted (power, rootTwoPower, arcTangent); t for the others. */
    float invert (CurveShape shape, float t, float scale, float offset, float bias, float exponent) noexcept;
}
