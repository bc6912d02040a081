#pragma once

#include "dynamics-core/StereoSideChain.h"

// The compressor's signal path for two channels, each detected and compressed
// on its own: the limiter's detector, a gain curve set by threshold and ratio
// whose ratio grows from 1 to the set value over the attack length after each
// crossing of the threshold, a counted release, and a make-up gain of 1 / k
// (the inverse of the curve's gain at full scale) that glides across a block.
//
// Thread contract: prepare() and the setters run under the owning effect's
// lock or while no block runs; process() runs on the audio thread and never
// allocates.
class CompressorProcessor final
{
public:
    static constexpr int numChannels = 2;

    // Clears the detectors; the next block fades the make-up gain in from 0.
    void prepare (double sampleRate);

    void setThreshold (double newThreshold) noexcept;
    void setRatio (double newRatio) noexcept;
    void setAttackLength (double samples) noexcept;
    void setReleaseLength (double samples) noexcept { releaseLength = samples; }

    // Processes n samples of both channels; inputs and outputs may be the same
    // buffers. Where effectiveOn[i] is not 1 the sample passes dry; either way
    // it is scaled by fadeGains[i]. Null fadeGains stand for a fader at rest
    // with the effect on: every gain 1, every frame on.
    void process (const double* const* inputs, double* const* outputs, int n,
                  const double* fadeGains, const float* effectiveOn) noexcept;

    double getThreshold() const noexcept { return threshold; }
    double getRatio() const noexcept { return ratio; }
    double getKneeGain() const noexcept { return kneeGain; }
    double getCurveExponent() const noexcept { return curveExponent; }
    double getMakeupTarget() const noexcept { return makeupTarget; }
    double getAttackLength() const noexcept { return attackLength; }
    double getReleaseLength() const noexcept { return releaseLength; }
    const SideChain& getChannel (int index) const noexcept { return channels[index]; }

private:
    void updateCurve() noexcept;
    // The gain computer for one channel over a stretch: levels[i][channel]
    // holds the envelope and receives the gain.
    void computeGains (StereoSideChain::GainState& state, Double2* levels, int channel, int n) const noexcept;

    // Frames per pass of the detector, the gain computer and the output stage.
    static constexpr int stretchLength = 256;

    SideChain channels[numChannels];

    // Neutral values until the effect's first block sets them: the setters
    // read each other's values, so none may be left unset.
    double threshold = 1.0;
    double ratio = 1.0;
    double kneeGain = 1.0;
    double curveExponent = 0.0;
    double makeupTarget = 1.0;
    double attackLength = 1.0;
    double attackSlope = 0.0;
    double releaseLength = 0.0;
    double previousMakeup = 0.0;
};
