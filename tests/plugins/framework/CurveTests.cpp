/*
 * Tests IntRangeCurve and RangeCurve, which map a 0..1 parameter value to an integer or a double
 * between two ends through a line, power, polynomial, arc-tangent or root-two power shape. The
 * cases check truncation toward zero, mirroring of curved shapes when the end order makes the
 * result fall, saturation for input far out of range, the inverse map, and results that keep
 * single-precision rounding.
 */
#include "framework/IntRangeCurve.h"
#include "framework/RangeCurve.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (IntRangeCurve, StraightLinesTruncateTowardZero)
{
    // The first end is reached at 1 and the second at 0; halfway gives 88 + 0.5 * 2117 = 1146.5,
    // truncated to 1146.
    const IntRangeCurve preDelay (2205, 88);
    const IntRangeCurve pan (100, -100);
    const IntRangeCurve falling (88, 2205);

    // At 0.495 pan gives -100 + 0.495f * 200, just under -1, which truncates to -1; at 0.504 it
    // gives 0.8, which truncates to 0.
    const struct { const IntRangeCurve& curve; float value; int32_t expected; } cases[] = {
        { preDelay, 0.0f, 88 },
        { preDelay, 1.0f, 2205 },
        { preDelay, 0.5f, 1146 },     // 1146.5
        { pan, 0.0f, -100 },
        { pan, 1.0f, 100 },
        { pan, 0.5f, 0 },
        { pan, 0.495f, -1 },
        { pan, 0.504f, 0 },
        { pan, 0.25f, -50 },
        { falling, 0.0f, 2205 },
        { falling, 1.0f, 88 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.curve.map (c.value), c.expected) << c.curve.firstEnd << " " << c.curve.secondEnd << " at " << c.value;
}

TEST (IntRangeCurve, CurvedShapesAreMirroredWhenTheResultFalls)
{
    // The same square law with the ends swapped: the falling curve applies the shape to 1 - x, so
    // both start at 2 at their low end.
    const IntRangeCurve rising (CurveShape::power, 10, 2, 1.0f, 0.0f, 0.0f, 2.0f);
    const IntRangeCurve falling (CurveShape::power, 2, 10, 1.0f, 0.0f, 0.0f, 2.0f);

    for (float x : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        EXPECT_EQ (rising.map (x), (int32_t) (2.0f + 8.0f * x * x)) << x;
        EXPECT_EQ (falling.map (x), (int32_t) (2.0f + 8.0f * (1.0f - x) * (1.0f - x))) << x;
    }
}

TEST (IntRangeCurve, ValuesFarOutsideTheRangeStayDefined)
{
    const IntRangeCurve pan (100, -100);
    // Out-of-range results saturate at the int32 limits, and NaN maps to 0.
    EXPECT_EQ (pan.map (1.0e12f), INT32_MAX);
    EXPECT_EQ (pan.map (-1.0e12f), INT32_MIN);
    EXPECT_EQ (pan.map (std::nanf ("")), 0);
}

TEST (IntRangeCurve, InverseMapUndoesASquareLaw)
{
    // A delay-time curve: minimum 441 samples, maximum 220500, exponent 2.
    const IntRangeCurve time (CurveShape::power, 220500, 441, 1.0f, 0.0f, 0.0f, 2.0f);

    EXPECT_FLOAT_EQ (time.inverseMap (441), 0.0f);
    EXPECT_FLOAT_EQ (time.inverseMap (220500), 1.0f);

    // map truncates to whole samples, so the round trip is only exact to within 1e-4.
    for (float v : { 0.1f, 0.2610304f, 0.5f, 0.9f })
        EXPECT_NEAR (time.inverseMap (time.map (v)), v, 1.0e-4) << v;
}

TEST (RangeCurve, ResultsCarrySinglePrecision)
{
    // 0.5 to the power 1.4 is evaluated in float and then widened, so the expected double is
    // exactly a float value.
    const RangeCurve mix (1.0, 0.0, 1.0f, 0.0f, 1.4f);
    EXPECT_EQ (mix.map (0.5f), 0.37892913818359375);
    EXPECT_EQ (mix.map (0.0f), 0.0);
    EXPECT_EQ (mix.map (1.0f), 1.0);

    const RangeCurve line (1.0, 0.0, 1.0f, 0.0f, 1.0f);
    // 0.9f widened without recomputation in double is 0.8999999761581421.
    EXPECT_EQ (line.map (0.9f), 0.8999999761581421);
}

TEST (RangeCurve, ShapesWithScaleAndBiasAreNotMirrored)
{
    // tonePoleMax * (1 - v^1.4): a power shape with scale -1 and bias 1.
    const RangeCurve tonePole (0.5, 0.0, -1.0f, 1.0f, 1.4f);
    EXPECT_DOUBLE_EQ (tonePole.map (0.0f), 0.5);
    EXPECT_DOUBLE_EQ (tonePole.map (1.0f), 0.0);
    EXPECT_NEAR (tonePole.map (0.5f), 0.5 * (1.0 - std::pow (0.5, 1.4)), 1.0e-7);

    // tonePoleMax * (1 - v)^3 from the end order alone.
    const RangeCurve mirrored (0.0, 0.5, 1.0f, 0.0f, 3.0f);
    EXPECT_NEAR (mirrored.map (0.25f), 0.5 * std::pow (0.75, 3.0), 1.0e-7);
}

TEST (RangeCurve, PolynomialIsEvaluatedConstantTermFirst)
{
    // The coefficients run from the highest power down to the constant term: at 0 only the last,
    // 0.0395, remains, and at 1 all six sum to 0.8563.
    const float coefficients[] = { 2.5788f, -9.0162f, 12.647f, -9.208f, 3.8152f, 0.0395f };
    const RangeCurve decay (coefficients, 6);

    EXPECT_EQ (decay.shape, CurveShape::polynomial);
    EXPECT_EQ (decay.coefficientCount, 6);
    EXPECT_EQ (decay.map (0.0f), (double) 0.0395f);
    EXPECT_NEAR (decay.map (1.0f), 0.8563, 1.0e-4);

    const float three[] = { -0.1528f, 0.2758f, 0.5789f };
    const RangeCurve allPass (three, 3);
    EXPECT_NEAR (allPass.map (0.5f), -0.1528 * 0.25 + 0.2758 * 0.5 + 0.5789, 1.0e-6);
}

TEST (RangeCurve, OtherShapes)
{
    const RangeCurve arcTangent (CurveShape::arcTangent, 0.65, 0.55, 10.0f, 0.1f, 0.0f, 1.0f);
    // With scale 10 and bias 0.5 the arc tangent is centred, passing 0, 0.5 and 1 at the ends and
    // in the middle.
    const RangeCurve centred (CurveShape::arcTangent, 1.0, 0.0, 10.0f, 0.5f, 0.0f, 1.0f);
    const RangeCurve rootTwo (CurveShape::rootTwoPower, 1.0, 0.0, 1.0f, 0.0f, 0.0f, 1.0f);
    // An unknown shape value falls back to a straight line and ignores the four float arguments: 1
    // + 0.25 * (3 - 1) = 1.5.
    const RangeCurve linear ((CurveShape) 17, 3.0, 1.0, 5.0f, 5.0f, 5.0f, 5.0f);

    EXPECT_NEAR (centred.map (0.0f), 0.0, 1.0e-6);
    EXPECT_NEAR (centred.map (0.5f), 0.5, 1.0e-6);
    EXPECT_NEAR (centred.map (1.0f), 1.0, 1.0e-6);
    // A hall's all-pass gain against its decay: pinned to the float results.
    EXPECT_EQ (arcTangent.map (0.0f), 0.562370777130127);
    EXPECT_EQ (arcTangent.map (0.5f), 0.6491609811782837);
    EXPECT_EQ (arcTangent.map (1.0f), 0.6515012383460999);
    EXPECT_NEAR (rootTwo.map (0.5f), std::pow (0.5, std::sqrt (2.0)), 1.0e-7);
    EXPECT_DOUBLE_EQ (linear.map (0.25f), 1.5);
}
