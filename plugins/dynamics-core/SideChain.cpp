/*
 * Sets up one channel's detector filters. The constructor designs them for 44.1 kHz. prepare
 * redesigns them for the actual rate and puts the peak follower and the gain-computer state at
 * rest.
 */
#include "SideChain.h"

namespace
{
IIRFilter makeFilter (int type, double frequency, double gain, double sampleRate)
{
    IIRFilterDesign design;
    design.type = type;
    design.frequency = frequency;
    design.gain = gain;
    design.sampleRate = sampleRate;
    return IIRFilter (&design);
}
} // namespace

SideChain::SideChain()
    : lowShelf (makeFilter (IIRFilter::lowShelf1, 100.0, -10.0, 44100.0)),
      highShelf (makeFilter (IIRFilter::highShelf1, 800.0, 10.0, 44100.0)),
      envelopeSmoother (makeFilter (IIRFilter::onePoleSmoother, 100.0, 0.0, 44100.0)),
      gainSmoother (makeFilter (IIRFilter::onePoleSmoother, 2000.0, 0.0, 44100.0))
{
}

void SideChain::prepare (double sampleRate)
{
    lowShelf = makeFilter (IIRFilter::lowShelf1, 100.0, -10.0, sampleRate);
    highShelf = makeFilter (IIRFilter::highShelf1, 800.0, 10.0, sampleRate);
    envelopeSmoother = makeFilter (IIRFilter::onePoleSmoother, 100.0, 0.0, sampleRate);
    gainSmoother = makeFilter (IIRFilter::onePoleSmoother, 2000.0, 0.0, sampleRate);

    // Raising the decay to the power 44100 / rate keeps the decay per second the same: at 88.2 kHz
    // the exponent is 0.5, which makes peakDecay about 0.9999.
    peakDecay = std::pow (0.9998, 44100.0 / sampleRate);
    gainDecay = std::pow (0.99999, 44100.0 / sampleRate);
    active = false;
    gain = 0.0;
    peak = 0.0;
    releaseCount = 0.0;
    attackCount = 1.0;
}
