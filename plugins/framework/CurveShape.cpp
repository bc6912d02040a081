/*
 * Evaluates and inverts the curve shapes that range mappers use. evaluate turns a 0..1 position
 * into the curve's output. invert goes back from an output to the position for the power,
 * rootTwoPower and arcTangent shapes and returns its input for the others. Any shape value that is
 * not listed falls to the default case and acts linearly.
 */
#include "framework/CurveShape.h"

#include <cmath>

namespace CurveMath
{
    float evaluate (CurveShape shape, float x, float scale, float offset, float bias, float exponent,
                    const float* coefficients, int32_t coefficientCount) noexcept
    {
        switch (shape)
        {
            case CurveShape::power:
                // Computed in double and narrowed to float only at the end.
                return (float) (std::pow ((double) (x - offset), (double) exponent) * (double) scale + (double) bias);

            case CurveShape::rootTwoPower:
                return (float) std::pow ((double) x, 1.4142135381698608);

            case CurveShape::arcTangent:
            {
                // x = offset gives u = 0 and a result of 0.5. x = offset + 0.5 gives u = scale and
                // (a + a) / 2a = 1, and offset - 0.5 gives 0.
                const float a = std::atan (scale);
                const float u = (x - offset) * 2.0f * scale;
                const float twoA = 2.0f * a;
                return (float) ((std::atan ((double) u) + (double) a) / (double) twoA);
            }

            case CurveShape::polynomial:
            {
                // A missing or empty table evaluates to 0.
                if (coefficients == nullptr || coefficientCount < 1)
                    return 0.0f;

                // Constant term first, powers by repeated multiplication: the
                // rounding the fitted tables were made with.
                float s = coefficients[coefficientCount - 1];
                float p = x;

                for (int k = coefficientCount - 2; k >= 0; --k)
                {
                    s = s + coefficients[k] * p;
                    p = p * x;
                }

                return s;
            }

            case CurveShape::linear:
            default:
                return x;
        }
    }

    float invert (CurveShape shape, float t, float scale, float offset, float bias, float exponent) noexcept
    {
        switch (shape)
        {
            case CurveShape::power:
            {
                const float u = (t - bias) / scale;
                // Takes the exponent-th root of u through base-10 logarithms, so only a positive u
                // gives a finite root.
                return (float) (std::pow (10.0, std::log10 ((double) u) * (1.0 / (double) exponent)) + (double) offset);
            }

            case CurveShape::rootTwoPower:
                // The exponent is the reciprocal of the one evaluate uses.
                return (float) std::pow (10.0, std::log10 ((double) t) * 0.7071067932881648);

            case CurveShape::arcTangent:
                // t = 0.5 gives tan (0) = 0, which returns offset, the midpoint of the S-curve.
                return (float) (std::tan ((2.0 * (double) t - 1.0) * std::atan ((double) scale)) / (2.0 * (double) scale) + (double) offset);

            case CurveShape::polynomial:
            case CurveShape::linear:
            default:
                return t;
        }
    }
}
