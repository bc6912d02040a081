#include "reverb-effect/DecayCurves.h"

#include "framework/CurveShape.h"

// The high band of every comb decays faster than its low band; the all-pass
// gain is an S-curve from 0.55 to 0.65, steepest at Decay 0.1.
std::unique_ptr<DecayCurves> makeHallDecayCurves()
{
    static constexpr DecayCurves::CombPolynomials lowGains {{
        { 1.0634f, -3.4844f, 4.6236f, -3.317f, 1.5195f, 0.4652f },
        { 0.9777f, -3.2517f, 4.4141f, -3.2806f, 1.5828f, 0.4073f },
        { 0.8484f, -2.8811f, 4.0342f, -3.1392f, 1.6128f, 0.3526f },
        { 0.7501f, -2.5928f, 3.7235f, -3.0029f, 1.6149f, 0.3204f },
        { 0.6299f, -2.2357f, 3.3289f, -2.8166f, 1.6035f, 0.2872f },
    }};
    static constexpr DecayCurves::CombPolynomials highGains {{
        { 0.9266f, -3.1073f, 4.2698f, -3.2316f, 1.5991f, 0.3838f },
        { 0.7656f, -2.639f, 3.7742f, -3.0261f, 1.6156f, 0.325f },
        { 0.564f, -2.0391f, 3.1092f, -2.7088f, 1.5924f, 0.2712f },
        { 0.4246f, -1.6189f, 2.6313f, -2.4651f, 1.5595f, 0.2406f },
        { 0.2674f, -1.1383f, 2.0725f, -2.1674f, 1.5091f, 0.2097f },
    }};

    return std::make_unique<DecayCurves> (
        lowGains, highGains, std::make_unique<RangeCurve> (CurveShape::arcTangent, 0.65, 0.55, 10.0f, 0.1f, 0.0f, 1.0f));
}
