/*
 * Maps a normalised value through a curve shape onto the span between two ends, using only
 * constants fixed at construction.
 */
#include "framework/RangeCurve.h"

#include <algorithm>

RangeCurve::RangeCurve (double first, double second, float curveScale, float curveBias, float curveExponent)
    : firstEnd (first), secondEnd (second), scale (curveScale), bias (curveBias), exponent (curveExponent)
{
}

RangeCurve::RangeCurve (const float* source, int32_t count)
    : shape (CurveShape::polynomial), firstEnd (1.0), secondEnd (0.0), coefficientCount (std::max (count, 0))
{
    if (coefficientCount > 0)
    {
        coefficients.reset (new float[(size_t) coefficientCount]);
        std::copy (source, source + coefficientCount, coefficients.get());
    }
}

RangeCurve::RangeCurve (CurveShape curveShape, double first, double second,
                        float curveScale, float curveOffset, float curveBias, float curveExponent)
    : shape (curveShape), firstEnd (first), secondEnd (second),
      scale (curveScale), offset (curveOffset), bias (curveBias), exponent (curveExponent)
{
}

double RangeCurve::map (float value) const noexcept
{
    float x = value;

    // Mirroring when firstEnd is the lower end lets the result fall as the value rises; with ends
    // 2 and 4, value 0 is evaluated at x = 1.
    if (firstEnd < secondEnd)
        x = 1.0f - x;

    const float s = CurveMath::evaluate (shape, x, scale, offset, bias, exponent, coefficients.get(), coefficientCount);
    const double lo = std::min (firstEnd, secondEnd);
    const double hi = std::max (firstEnd, secondEnd);
    // The span and the low end are cast to float before the product, so the result has float
    // precision although it is returned as a double.
    const float result = (float) (hi - lo) * s + (float) lo;
    return (double) result;
}
