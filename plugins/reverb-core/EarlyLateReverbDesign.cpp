/*
 * Turns a reverb design's constants into sample lengths for one rate, and holds the Room and Hall
 * designs. Each length is a truncated product of the rate and a time in seconds, or in
 * milliseconds for the all-passes. The two designs share this code and differ only in their
 * constants, their placeholder tap function, their early level and the sign with which the tone
 * network's second branch enters. Each design is built on first use and returned by reference,
 * which EarlyLateReverb stores.
 */
#include "EarlyLateReverbDesign.h"

#include <cmath>

namespace corvela::reverb
{

int RateFactor::at (double rate) const
{
    // Truncates toward zero. At rate 48000, factor 0.013 and multiplier 4 give trunc(624 * 4) =
    // 2496.
    return (int) std::trunc (rate * factor * multiplier);
}

EarlyLateGeometry EarlyLateReverbDesign::geometryAt (double rate) const
{
    EarlyLateGeometry g;
    // Half a second of line: 24000 samples at 48 kHz, or 22050 at 44.1 kHz.
    g.mainLength = (int) std::trunc (rate * 0.5);
    g.tapBaseMax = tapBaseMax.at (rate);
    g.tapBaseMin = tapBaseMin.at (rate);
    g.dimRange = dimRange.at (rate);
    g.heightMin = heightMin.at (rate);
    g.heightMax = heightMax.at (rate);
    g.diffusionMax = diffusionMax.at (rate);
    g.preDelayMin = preDelayMin.at (rate);
    g.preDelayMax = preDelayMax.at (rate);
    g.tapSpread = tapSpread.at (rate);

    for (size_t k = 0; k < combLengths.size(); ++k)
    {
        g.combs.lengths[k] = (int) std::trunc (rate * combLengths[k]);
        g.combs.tapsLeft[k] = (int) std::trunc (rate * combTapsLeft[k]);
        g.combs.tapsRight[k] = (int) std::trunc (rate * combTapsRight[k]);
    }

    for (int j = 1; j <= 3; ++j)
    {
        // For Room at 48 kHz, j = 1 gives 25.5597 ms (1226 samples), j = 2 gives 19.8454 ms (952)
        // and j = 3 gives 16.0581 ms (770), so the lengths fall with j.
        const double ms = j * j * allPassPolynomial[0] - j * allPassPolynomial[1] + allPassPolynomial[2];
        g.allPassLengths[(size_t) j - 1] = (int) std::trunc (ms * rate * 0.001);
    }

    // Only rates whose integer part is 48000 take the first set, including 48000.5; 44100 and
    // 96000 do not.
    g.rateConstants = ((int) std::trunc (rate) == 48000) ? at48000 : atOtherRates;
    return g;
}

namespace
{
    EarlyTapSettings roomPlaceholders (const EarlyLateGeometry& g)
    {
        EarlyTapSettings s;
        // Subtracting a truncated negative product adds the truncated positive one. A minimum of 2
        // and a maximum of 1920 give 2 + 1152 = 1154.
        s.tapBase = g.tapBaseMin - (int) std::trunc (g.tapBaseMax * -0.6);
        s.heightOffset = g.heightMin - (int) std::trunc (g.heightMax * -0.1);
        s.diffusionDelay = (int) std::trunc (g.diffusionMax * 0.2);
        s.preDelayLength = g.preDelayMin - (int) std::trunc (g.preDelayMax * -0.023);
        s.dimOffset = 0;
        return s;
    }

    EarlyTapSettings hallPlaceholders (const EarlyLateGeometry& g)
    {
        EarlyTapSettings s;
        // Hall starts its tap base and height offset at their maxima instead of at a fraction of
        // them.
        s.tapBase = g.tapBaseMax;
        s.heightOffset = g.heightMax;
        s.diffusionDelay = (int) std::trunc (g.diffusionMax * 0.25);
        s.preDelayLength = g.preDelayMin - (int) std::trunc (g.preDelayMax * -0.125);
        s.dimOffset = 0;
        return s;
    }

    EarlyLateReverbDesign makeRoom()
    {
        EarlyLateReverbDesign d;
        d.tapBaseMax = { 0.04 };
        d.tapBaseMin = { 4.535147393e-05 };
        d.dimRange = { 0.04 };
        d.heightMin = { 0.0002267573697 };
        d.heightMax = { 0.02 };
        d.diffusionMax = { 0.03 };
        d.preDelayMin = { 0.002 };
        d.preDelayMax = { 0.05 };
        d.tapSpread = { 0.013 };
        d.combLengths = { 0.045017, 0.051271, 0.060947, 0.063838, 0.071095 };
        d.combTapsLeft = { 0.01365, 0.0166, 0.02535, 0.03115, 0.0355 };
        d.combTapsRight = { 0.01365, 0.0166, 0.017286, 0.02633, 0.03255 };
        d.allPassPolynomial = { 0.9635, 8.6048, 33.201 };
        d.at48000 = { 0.9, 0.968, 0.974 };
        d.atOtherRates = { 0.892, 0.965, 0.972 };
        d.placeholderTaps = roomPlaceholders;
        d.toneCutSign = -1.0;
        d.earlyLevel = 1.0;
        return d;
    }

    // A larger space: longer combs and all-passes, wider tap ranges, a longer
    // pre-delay, quieter early reflections, and a tone network whose low-pass
    // branch adds low end instead of removing it.
    EarlyLateReverbDesign makeHall()
    {
        EarlyLateReverbDesign d;
        // The second number multiplies the rate product before truncation, doubling these lengths
        // and quadrupling tapSpread.
        d.tapBaseMax = { 0.03000000001393, 2.0 };
        d.tapBaseMin = { 4.535147393e-05, 2.0 };
        d.dimRange = { 0.04 };
        d.heightMin = { 0.0002267573697, 2.0 };
        d.heightMax = { 0.02, 2.0 };
        d.diffusionMax = { 0.03 };
        d.preDelayMin = { 0.0105 };
        d.preDelayMax = { 0.0905 };
        d.tapSpread = { 0.013, 4.0 };
        d.combLengths = { 0.1111354219, 0.13035, 0.1511795432, 0.16495723, 0.18075 };
        d.combTapsLeft = { 0.00011, 0.005, 0.017, 0.025, 0.042 };
        d.combTapsRight = { 0.00011, 0.005, 0.03668103, 0.07095135, 0.0907893 };
        d.allPassPolynomial = { 1.8395, 13.936, 47.487 };
        d.at48000 = { 0.921, 0.968, 0.974 };
        d.atOtherRates = { 0.914, 0.965, 0.972 };
        d.placeholderTaps = hallPlaceholders;
        d.toneCutSign = 1.0;
        d.earlyLevel = 0.7;
        return d;
    }
} // namespace

const EarlyLateReverbDesign& roomDesign()
{
    // Built once on the first call; later calls return the same object, which lives until the
    // program ends, as the reference stored by EarlyLateReverb requires.
    static const EarlyLateReverbDesign design = makeRoom();
    return design;
}

const EarlyLateReverbDesign& hallDesign()
{
    static const EarlyLateReverbDesign design = makeHall();
    return design;
}

} // namespace corvela::reverb
