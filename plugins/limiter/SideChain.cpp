/*
 * Designs one channel's detector filters for a rate and runs each sample through them: two shelves
 * weight the input, a peak follower holds and decays the rectified value, and a smoother turns it
 * into the envelope. smoothGain runs a separate smoother over the effect's computed gain. prepare
 * must come first, since it creates the filters the other calls use.
 */
#include "SideChain.h"

#include <cmath>

namespace
{
std::unique_ptr<IIRFilter> makeFilter (int type, double frequency, double gain, double sampleRate)
{
    IIRFilterDesign design;
    design.type = type;
    design.frequency = frequency;
    design.gain = gain;
    design.sampleRate = sampleRate;
    return std::make_unique<IIRFilter> (&design);
}
} // namespace

void SideChain::prepare (double sampleRate)
{
    lowShelf = makeFilter (IIRFilter::lowShelf1, 100.0, -10.0, sampleRate);
    highShelf = makeFilter (IIRFilter::highShelf1, 800.0, 10.0, sampleRate);
    envelopeSmoother = makeFilter (IIRFilter::onePoleSmoother, 100.0, 0.0, sampleRate);
    gainSmoother = makeFilter (IIRFilter::onePoleSmoother, 2000.0, 0.0, sampleRate);

    // Raising the 44.1 kHz per-sample decay to 44100 / rate keeps the decay per second: at 88.2
    // kHz, 0.9998 becomes about 0.9999.
    peakDecay = std::pow (0.9998, 44100.0 / sampleRate);
    gainDecay = std::pow (0.99999, 44100.0 / sampleRate);
    active = false;
    gain = 0.0;
    peak = 0.0;
    releaseCount = 0.0;
    attackCount = 1.0;
}

double SideChain::detect (double x) noexcept
{
    // A non-finite sample would poison the filter states for good and leave the
    // effect silent or NaN until the next rate change; the detector ignores it.
    double weighted = std::isfinite (x) ? x : 0.0;
    lowShelf->processSample (&weighted);
    highShelf->processSample (&weighted);
    const double a = std::fabs (weighted);
    // A value at or above the held peak replaces it; otherwise the peak decays one step.
    peak = peak > a ? peak * peakDecay : a;
    double envelope = peak;
    envelopeSmoother->processSample (&envelope);
    return envelope;
}

double SideChain::smoothGain (double g) noexcept
{
    gainSmoother->processSample (&g);
    return g;
}
