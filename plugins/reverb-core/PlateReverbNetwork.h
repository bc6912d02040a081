#pragma once

#include "AllPassChain.h"
#include "DampedCombBank.h"
#include "ReverbBlock.h"
#include "ReverbBlockSteps.h"
#include "ReverbFilters.h"
#include "SilentChangeGate.h"

#include <array>
#include <vector>

// The plate reverb's network: high-passed, toned mono into a half-second line,
// read at the pre-delay into six all-passes and five damped combs. It has no
// early reflections. A new pre-delay is taken in silence at the line's wrap
// (SilentChangeGate), and so is the first one after the effect comes on.
//
// Threads: prepare() allocates and runs while no block is processed; the
// setters, process() and clear() run on the processing thread (or under the
// effect's lock) and never allocate.

namespace corvela::reverb
{

struct PlateGeometry
{
    static constexpr int numAllPasses = 6;

    int mainLength = 0;
    int preDelayMin = 0, preDelayMax = 0;
    DampedCombBank::Geometry combs;
    std::array<int, numAllPasses> allPassLengths {};
    double crossoverPole = 0.0; // also the first end of the Tone pole curve

    static PlateGeometry at (double sampleRate);
};

class PlateReverbNetwork final
{
public:
    static constexpr int numCombs = DampedCombBank::numCombs;
    static constexpr double lateLevel = 0.2;
    static constexpr double lateScale = 1.0;

    using GainSet = std::array<double, numCombs>;

    // Rates outside 1 kHz to 1 MHz are refused (false): process() then passes
    // the input through.
    bool prepare (double sampleRate);
    bool isPrepared() const { return prepared; }
    const PlateGeometry& getGeometry() const { return geometry; }

    // Silences every delay line; positions, filters and fades stay.
    void clear();

    // Silences every delay line and filter state, as after a host's reset:
    // nothing of the sound before it is heard after it.
    void reset();

    void setDecayTargets (const GainSet& lowGains, const GainSet& highGains, double allPassGain);
    void setToneTarget (double tonePole);
    void setMixTarget (double mixGain);

    // `mappedPreDelay` is the pre-delay in samples that the live PreDelay maps to.
    void process (const ReverbBlock& block, int mappedPreDelay);

    int getPreDelayLength() const { return preDelayLength; }

private:
    using Ramp = BlockRamp;

    // process() for a prepared network; non-finite input samples count as
    // silence, and only a block that may hold one pays for the guard; a block
    // whose ramps rest computes their values once.
    template <bool mayHoldNonFinite, bool rampsRest>
    void processBlock (const ReverbBlock& block, int mappedPreDelay);

    NetworkRamps<numCombs, 3> ramps() { return { lowGains, highGains, { &allPassGain, &mixGain, &tonePole } }; }

    PlateGeometry geometry;
    bool prepared = false;

    std::vector<double> mainDelay;
    int mainLength = 0;
    int writePosition = 0;
    int preDelayLength = 0;
    int previousPreDelayLength = -1;
    bool preDelayChanged = false;

    AllPassChain allPasses;
    DampedCombBank combs;
    FirstOrderHighPass inputHighPass;
    SilentChangeGate gate;

    std::array<Ramp, numCombs> lowGains {}, highGains {};
    Ramp allPassGain, mixGain, tonePole;

    double toneState = 0.0;
    bool wasOn = false;
};

} // namespace corvela::reverb
