/*
 * Maps a normalised value to an integer between two ends along a CurveMath shape, and maps an
 * integer back to a value. Either end may be the larger one: map flips the input when firstEnd is
 * below secondEnd. It then scales the shape's output over the span from the smaller end to the
 * larger.
 */
#include "framework/IntRangeCurve.h"

#include <algorithm>
#include <cstdint>

IntRangeCurve::IntRangeCurve (int32_t first, int32_t second)
    : firstEnd (first), secondEnd (second)
{
}

IntRangeCurve::IntRangeCurve (CurveShape curveShape, int32_t first, int32_t second,
                              float curveScale, float curveOffset, float curveBias, float curveExponent)
    : shape (curveShape), firstEnd (first), secondEnd (second),
      scale (curveScale), offset (curveOffset), bias (curveBias), exponent (curveExponent)
{
}

int32_t IntRangeCurve::map (float value) const noexcept
{
    float x = value;

    // Linear, firstEnd 10 and secondEnd 100: value 0 becomes x = 1, and 90 * 1 + 10 gives 100
    // (secondEnd); value 1 gives 10.
    if (firstEnd < secondEnd)
        x = 1.0f - x;

    const float s = CurveMath::evaluate (shape, x, scale, offset, bias, exponent, coefficients.get(), coefficientCount);
    const int32_t lo = std::min (firstEnd, secondEnd);
    const int32_t hi = std::max (firstEnd, secondEnd);
    const float result = (float) (hi - lo) * s + (float) lo;

    // Values far outside 0..1 are stored unclamped; keep their conversion defined.
    if (! (result > -2147483648.0f))
        return result < 0.0f ? INT32_MIN : 0;

    if (result >= 2147483648.0f)
        return INT32_MAX;

    return (int32_t) result;
}

float IntRangeCurve::inverseMap (int32_t y) const noexcept
{
    // t is 0 at secondEnd and 1 at firstEnd, the position invert expects.
    const float t = (float) (y - secondEnd) / (float) (firstEnd - secondEnd);
    return CurveMath::invert (shape, t, scale, offset, bias, exponent);
}
