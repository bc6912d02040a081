#pragma once

#include "dynamics-core/StereoSideChain.h"
#include "limiter/SteadyOutputStage.h"

// The limiter's signal path for two channels: per channel a detector, a gain
// computer with immediate attack and counted release, and the smoothed gain
// applied with a drive factor before a soft clipper, make-up gain and level.
// The effect maps its parameters through its curves and hands over the derived
// quantities; the make-up gain, the drive and the level glide linearly across
// each block from where the previous block left them.
//
// Thread contract: prepare() and the setters run under the owning effect's
// lock or while no block runs; process() runs on the audio thread and never
// allocates.
class LimiterProcessor final
{
public:
    static constexpr int numChannels = 2;

    // Clears every detector and glide; the next block fades in from silence.
    void prepare (double sampleRate);

    // Threshold T as a linear amplitude; below 1 it reshapes the gain curve.
    void setThreshold (double newThreshold) noexcept;
    // Ratio amount R: 1 leaves levels above T alone, 0 brings them down to T.
    void setRatioAmount (double newRatioAmount) noexcept;
    void setReleaseLength (double samples) noexcept { releaseLength = samples; }
    void setLevel (double newLevel) noexcept { levelTarget = newLevel; }

    // Processes n samples of both channels; inputs and outputs may be the same
    // buffers. Where effectiveOn[i] is not 1 the sample passes dry; either way
    // it is scaled by fadeGains[i]. Null fadeGains stand for a fader at rest
    // with the effect on: every gain 1, every frame on.
    void process (const double* const* inputs, double* const* outputs, int n,
                  const double* fadeGains, const float* effectiveOn) noexcept;

    double getThreshold() const noexcept { return threshold; }
    double getRatioAmount() const noexcept { return ratioAmount; }
    double getKneeGain() const noexcept { return kneeGain; }
    double getCurveExponent() const noexcept { return curveExponent; }
    double getMakeupTarget() const noexcept { return makeupTarget; }
    double getDriveTarget() const noexcept { return driveTarget; }
    double getLevel() const noexcept { return levelTarget; }
    double getReleaseLength() const noexcept { return releaseLength; }
    const SideChain& getChannel (int index) const noexcept { return channels[index]; }

private:
    // process() as compiled for processors with AVX2 and for others.
    inline void processFrames (const double* const* inputs, double* const* outputs, int n,
                               const double* fadeGains, const float* effectiveOn) noexcept;
    void processWithAvx2 (const double* const* inputs, double* const* outputs, int n,
                          const double* fadeGains, const float* effectiveOn) noexcept;
    void processPlain (const double* const* inputs, double* const* outputs, int n,
                       const double* fadeGains, const float* effectiveOn) noexcept;

    void updateKnee() noexcept;
    void updateGainCurve() noexcept;
    // The gain computer for one channel and frame, from its envelope.
    inline double computeGain (StereoSideChain::GainState& channel, double envelope) const noexcept;

    // Frames per pass (see process()). Only a block's first stretch runs its
    // detector alone and only its last runs its gain computer alone; the
    // others run each beside the other, which costs less than the two apart.
    // At 64 frames seven eighths of a 512-frame block are paired; at 32 the
    // passes' own costs outweigh the eighth more.
    static constexpr int stretchLength = 64;

    SideChain channels[numChannels];

    double threshold = 1.0;
    double ratioAmount = 0.5;
    double kneeGain = 1.0;
    double curveExponent = 1.0;
    double releaseLength = 0.0;
    double levelTarget = 0.0;
    double makeupTarget = 1.0;
    double driveTarget = 1.0;

    // The instruction sets that process() takes, set by prepare(); until
    // then those that every processor runs.
    bool withAvx2 = false;
    SteadyOutputStage::Width outputWidth = SteadyOutputStage::Width::twoLanes;

    double previousThreshold = -1.0;
    double previousRatioAmount = -1.0;
    double previousLevelTarget = 0.0;
    double previousMakeup = 0.0;
    double previousDrive = 0.0;
};
