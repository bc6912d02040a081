/*
 * Builds the plate's decay curves from two tables of five coefficient rows, one for the low band's
 * gains and one for the high band's, plus a curve through three all-pass gains.
 */
#include "reverb-effect/DecayCurves.h"

// A plate rings longer above the comb band split than below it.
std::unique_ptr<DecayCurves> makePlateDecayCurves()
{
    static constexpr DecayCurves::CombPolynomials lowGains {{
        { 3.7061f, -11.269f, 13.252f, -7.7171f, 2.4423f, 0.5254f },
        { 3.7927f, -11.63f, 13.858f, -8.25f, 2.7154f, 0.4366f },
        { 3.7255f, -11.492f, 13.819f, -8.3549f, 2.8246f, 0.3885f },
        { 3.4788f, -10.85f, 13.271f, -8.2469f, 2.9177f, 0.324f },
        { 3.3804f, -10.583f, 13.018f, -8.163f, 2.9304f, 0.3069f },
    }};
    static constexpr DecayCurves::CombPolynomials highGains {{
        { 2.7026f, -8.1207f, 9.3714f, -5.2831f, 1.5742f, 0.7257f },
        { 3.1272f, -9.4247f, 10.929f, -6.2132f, 1.8812f, 0.6622f },
        { 3.3325f, -10.064f, 11.707f, -6.693f, 2.0478f, 0.6251f },
        { 3.5647f, -10.803f, 12.636f, -7.291f, 2.2692f, 0.5717f },
        { 3.6213f, -10.983f, 12.865f, -7.4429f, 2.3279f, 0.5567f },
    }};
    // Passed to RangeCurve with its count of 3.
    static constexpr float allPassGain[] = { -0.1528f, 0.2758f, 0.5789f };

    // DecayCurves takes ownership of the all-pass curve.
    return std::make_unique<DecayCurves> (lowGains, highGains, std::make_unique<RangeCurve> (allPassGain, 3));
}
