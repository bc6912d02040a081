#pragma once

#include "framework/IIRFilter.h"

#include <cmath>

// One channel's level detector, shared by the limiter and the compressor.
// The input is weighted by two shelves (lows down 10 dB below 100 Hz, highs up
// 10 dB above 800 Hz) so that bright peaks trigger earlier than bass, then runs
// through a peak follower and an envelope smoother. The gain that the effect
// computes from the envelope passes a second smoother before it is applied.
//
// It holds one channel's states between blocks. The effects process both
// channels at once through StereoSideChain, which must give exactly what
// detect() and smoothGain() give here, channel by channel.
//
// Thread contract: owned by one effect instance; prepare() runs while no block
// is processed, everything else on the processing thread.
class SideChain final
{
public:
    SideChain();

    // Designs the filters for the rate and puts the detector at rest.
    void prepare (double sampleRate);

    // Feeds one input sample and returns the smoothed envelope (not clamped).
    double detect (double x) noexcept
    {
        // A non-finite sample would poison the filter states for good and leave
        // the effect silent or NaN until the next rate change; it is ignored.
        double weighted = std::isfinite (x) ? x : 0.0;
        lowShelf.processSample (&weighted);
        highShelf.processSample (&weighted);
        const double a = std::fabs (weighted);
        peak = peak > a ? peak * peakDecay : a;
        double envelope = peak;
        envelopeSmoother.processSample (&envelope);
        return envelope;
    }

    // Passes the computed gain through the gain smoother.
    double smoothGain (double g) noexcept
    {
        gainSmoother.processSample (&g);
        return g;
    }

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
    // The processors run both channels at once through StereoSideChain, which
    // repeats processSample's arithmetic for these forms: the shelves first
    // order, the smoothers one-pole.
    friend class StereoSideChain;

    IIRFilter lowShelf, highShelf, envelopeSmoother, gainSmoother;
};
