#pragma once

#include "AllPassChain.h"
#include "DampedCombBank.h"
#include "EarlyLateReverbDesign.h"
#include "ReverbBlock.h"
#include "ReverbBlockSteps.h"
#include "ReverbFilters.h"
#include "SilentChangeGate.h"

#include <array>
#include <cstddef>
#include <vector>

// The early-reflection reverb network shared by Room and Hall. The stereo input
// is summed to mono, toned and written into a half-second line. That line is
// read by eleven weighted early taps per side and, after a pre-delay, by a late
// reverb (three all-passes into five damped combs). Moving the taps happens in
// silence at the line's wrap (SilentChangeGate).
//
// The owning effect maps its parameters and hands the results in as targets;
// the network ramps Decay, Tone and Mix targets linearly across each block.
//
// Threads: prepare() allocates and runs while no block is processed; the
// setters, process() and clear() run on the processing thread (or under the
// effect's lock) and never allocate.

namespace corvela::reverb
{

// The live values of the four parameters that move taps.
struct EarlyTapParameters
{
    float preDelay = 0.0f;
    float dim = 0.0f;
    float height = 0.0f;
    float diffusion = 0.0f;
};

class EarlyLateReverb final
{
public:
    static constexpr int tapCount = 11;
    static constexpr int numCombs = DampedCombBank::numCombs;

    using GainSet = std::array<double, numCombs>;
    // Per early tap: distances of the two side sets, the base set and the height set.
    using TapTable = std::array<std::array<int, 4>, tapCount>;

    explicit EarlyLateReverb (const EarlyLateReverbDesign& design);

    // Builds the lines for a rate and resets every state and ramp. Rates outside
    // 1 kHz to 1 MHz are refused (false): process() then passes the input through.
    bool prepare (double sampleRate);
    bool isPrepared() const { return prepared; }
    const EarlyLateGeometry& getGeometry() const { return geometry; }

    // Silences every delay line; positions, filters and fades stay.
    void clear();

    // Silences every delay line and filter state, as after a host's reset:
    // nothing of the sound before it is heard after it.
    void reset();

    void setDecayTargets (const GainSet& lowGains, const GainSet& highGains, double allPassGain);
    void setToneTargets (double tonePole, double toneCut);
    void setMixTarget (double mixGain);

    // `mapped` holds the distances that the live tap parameters map to; they are
    // taken at the wrap after a change.
    void process (const ReverbBlock& block, const EarlyTapParameters& live, const EarlyTapSettings& mapped);

    EarlyTapSettings getTapSettings() const { return taps; }
    const TapTable& getTapTable() const { return tapTable; }

private:
    // Where each early tap reads, as offsets from the newest sample: negative
    // and pointer-wide, so that each of the 44 reads a sample makes is one
    // indexed load.
    struct TapReads
    {
        std::ptrdiff_t left, right, base, height;
    };

    using Ramp = BlockRamp;

    NetworkRamps<numCombs, 4> ramps() { return { lowGains, highGains, { &allPassGain, &mixGain, &toneCut, &tonePole } }; }

    // process() for a prepared network; non-finite input samples count as
    // silence, and only a block that may hold one pays for the guard; a block
    // whose ramps rest computes their values once.
    template <bool mayHoldNonFinite, bool rampsRest>
    void processBlock (const ReverbBlock& block, const EarlyTapParameters& live, const EarlyTapSettings& mapped);
    // The early reflections, left and right, of the sample whose newest line
    // entry is at `now`; earlyPair gives them for that sample and the next,
    // earlyQuad for that sample and the next three.
    void earlySample (const double* now, double& earlyL, double& earlyR) const noexcept;
    void earlyPair (const double* now, double* earlyL, double* earlyR) const noexcept;
    void earlyQuad (const double* now, double* earlyL, double* earlyR) const noexcept;
    void detectTapChanges (const EarlyTapParameters& live);
    void applyTapUpdates (const EarlyTapSettings& mapped);
    void rebuildTapTable();
    void rebuildTapReads();

    const EarlyLateReverbDesign& design;
    EarlyLateGeometry geometry;
    bool prepared = false;

    // The long line, stored twice in a row so that a read at any distance
    // from 0 to mainLength needs no wrap.
    std::vector<double> mainDelay;
    int mainLength = 0;
    int writePosition = 0;

    AllPassChain allPasses;
    DampedCombBank combs;
    FirstOrderHighPass inputHighPass;

    std::array<double, tapCount> tapWeights {};
    TapTable tapTable {};
    std::array<TapReads, tapCount> tapReads {};
    // Every tap reads at least two (four) samples back (see earlyPair, earlyQuad).
    bool tapsPairable = false, tapsQuadable = false;
    EarlyTapSettings taps;
    int preDelayRead = 0;

    SilentChangeGate gate;
    EarlyTapParameters previousLive { -1.0f, -1.0f, -1.0f, -1.0f };
    bool preDelayChanged = false, dimChanged = false, heightChanged = false, diffChanged = false;

    std::array<Ramp, numCombs> lowGains {}, highGains {};
    Ramp allPassGain, mixGain, toneCut, tonePole;

    double toneStateA = 0.0, toneStateB = 0.0;
    bool wasOn = false;
};

} // namespace corvela::reverb
