#pragma once

#include "DampedCombBank.h"

#include <array>

// The constants that make one reverb of the early-reflection design (Room and
// Hall share the network and differ only here), and the delay geometry they
// give at a sample rate.

namespace corvela::reverb
{

// A length of trunc(rate * factor * multiplier) samples, the products formed in
// this order.
struct RateFactor
{
    double factor = 0.0;
    double multiplier = 1.0;

    int at (double rate) const;
};

struct ReverbRateConstants
{
    double crossoverPole = 0.0; // comb band split
    double tonePoleMax = 0.0;   // first end of the Tone pole curve
    double toneCutPole = 0.0;   // the tone network's fixed low-pass
};

// The five distances that the position parameters move, in samples.
struct EarlyTapSettings
{
    int tapBase = 0;        // early-tap spacing (PreDelay)
    int preDelayLength = 0; // late reverb input (PreDelay)
    int dimOffset = 0;      // extra delay of all early taps (Dim)
    int heightOffset = 0;   // offset of the fourth tap set (Height)
    int diffusionDelay = 0; // extra delay of alternate taps per side (Diff)
};

struct EarlyLateGeometry
{
    int mainLength = 0;
    int tapBaseMax = 0, tapBaseMin = 0;
    int dimRange = 0;
    int heightMin = 0, heightMax = 0;
    int diffusionMax = 0;
    int preDelayMin = 0, preDelayMax = 0;
    int tapSpread = 0;
    DampedCombBank::Geometry combs;
    std::array<int, 3> allPassLengths {};
    ReverbRateConstants rateConstants;
};

struct EarlyLateReverbDesign
{
    RateFactor tapBaseMax, tapBaseMin, dimRange, heightMin, heightMax, diffusionMax, preDelayMin, preDelayMax,
        tapSpread;
    std::array<double, DampedCombBank::numCombs> combLengths {}, combTapsLeft {}, combTapsRight {};
    // All-pass j (1 to 3) is (j^2 * a - j * b + c) milliseconds long.
    std::array<double, 3> allPassPolynomial {};
    ReverbRateConstants at48000, atOtherRates;
    // Distances used until the first wrap; they only ever read a silent line.
    EarlyTapSettings (*placeholderTaps) (const EarlyLateGeometry&) = nullptr;
    double toneCutSign = -1.0; // how the tone network's low-pass branch enters the line
    double earlyLevel = 1.0;
    double lateLevel = 0.2;
    double lateScale = 0.5;
    double highPassFrequency = 50.0;
    double smootherFrequency = 9854.74;

    EarlyLateGeometry geometryAt (double sampleRate) const;
};

const EarlyLateReverbDesign& roomDesign();
const EarlyLateReverbDesign& hallDesign();

} // namespace corvela::reverb
