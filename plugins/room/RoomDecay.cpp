/*
 * Builds Room's decay curves, where each comb's low and high band follow the same polynomial of
 * Decay.
 */
#include "reverb-effect/DecayCurves.h"

// Both bands of a comb decay alike.
std::unique_ptr<DecayCurves> makeRoomDecayCurves()
{
    // One fifth-degree polynomial per comb, highest power first.
    static constexpr DecayCurves::CombPolynomials combGains {{
        { 2.5788f, -9.0162f, 12.647f, -9.208f, 3.8152f, 0.0395f },
        { 0.9301f, -4.2645f, 7.5635f, -6.7698f, 3.3574f, 0.0201f },
        { -1.1637f, 1.8651f, 0.8509f, -3.4257f, 2.6782f, 0.0024f },
        { -1.7347f, 3.5508f, -1.0191f, -2.473f, 2.4747f, 0.0f },
        { -3.1895f, 7.8447f, -5.7888f, -0.0285f, 1.9397f, 0.0f },
    }};
    static constexpr float allPassGain[] = { -3.4907f, 8.9041f, -7.4856f, 1.9249f, 0.4441f, 0.2996f };

    // The same table serves as both the low and the high bands.
    return std::make_unique<DecayCurves> (combGains, combGains, std::make_unique<RangeCurve> (allPassGain, 6));
}
