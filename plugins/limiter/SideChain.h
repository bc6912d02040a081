#pragma once

#include "framework/IIRFilter.h"

#include <memory>

// One channel's level detector, shared by the limiter and the compressor.
// The input is weighted by two shelves (lows down 10 dB below 100 Hz, highs up
// 10 dB above 800 Hz) so that bright peaks trigger earlier than bass, then runs
// through a peak follower and an envelope smoother. The gain that the effect
// computes from the envelope passes a second smoother before it is applied.
//
// Thread contract: owned by one effect instance; prepare() runs while no block
// is processed, everything else on the processing thread.
class SideChain final
{
public:
    // Designs the filters for the rate and puts the detector at rest.
    void prepare (double sampleRate);

    // Feeds one input sample and returns the smoothed envelope (not clamped).
    double detect (double x) noexcept;

    // Passes the computed gain through the gain smoother.
    double smoothGain (double g) noexcept;

    // The gain outside attack and release: a gain left above 1 by a release
    // decays back towards 1, otherwise it is exactly 1.
    double idleGain() const noexcept { return gain > 1.0 ? gain * gainDecay : 1.0; }

    // Gain-computer state of this channel, read and written by the effect.
    bool active = false;
    double gain = 0.0;
    double releaseCount = 0.0;
    double attackCount = 1.0;
    double peak = 0.0;

    // Both decays are tuned at 44.1 kHz and scaled to the rate.
    double peakDecay = 0.9998;
    double gainDecay = 0.99999;

private:
    std::unique_ptr<IIRFilter> lowShelf, highShelf, envelopeSmoother, gainSmoother;
};
