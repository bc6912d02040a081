#pragma once

#include "EarlyLateReverb.h"
#include "framework/IntRangeCurve.h"
#include "framework/OnOffFade.h"
#include "framework/RangeCurve.h"
#include "reverb-effect/DecayCurves.h"

#include <array>
#include <memory>
#include <vector>

// Room's and Hall's processing on top of the shared network: the curves that
// turn the live parameter values into the network's targets, the On/Off fade
// and the block frame. What differs between the two is their Voicing.
//
// Threads: prepare() allocates and is called with no block running; process()
// runs under the effect's lock and allocates only for a block longer than any
// before.

class EarlyLateReverbProcessor final
{
public:
    struct Voicing
    {
        const corvela::reverb::EarlyLateReverbDesign& design;
        std::unique_ptr<DecayCurves> (*makeDecayCurves)();
    };

    // The live parameter values, in parameter-index order.
    struct LiveValues
    {
        float onOff, decay, preDelay, tone, mix, dim, height, diffusion, direct;
    };

    explicit EarlyLateReverbProcessor (const Voicing& voicing);

    // Builds the network for the rate; false (and not ready) at a rate it cannot run at.
    void prepare (double sampleRate, float onOff);
    bool isReady() const noexcept { return ready; }
    // Makes room for blocks of up to length samples without slicing.
    void reserve (int length) { fade.reserve (length); }
    // Silences the lines and filter states (the host's resume).
    void reset();
    // Only when ready.
    void process (double** inputs, double** outputs, int numSamples, const LiveValues& live);

    // The pre-delay in samples for a PreDelay value at a rate (for its display).
    int preDelaySamplesFor (float value, double sampleRate) const;

private:
    void mapTaps (const LiveValues& live);

    const Voicing& voicing;
    corvela::reverb::EarlyLateReverb network;

    std::unique_ptr<IntRangeCurve> tapBaseCurve, diffusionCurve, heightCurve, preDelayCurve;
    std::unique_ptr<DecayCurves> decayCurves;
    std::unique_ptr<RangeCurve> tonePoleCurve, toneCutCurve, mixCurve;
    OnOffFade fade;
    bool ready = false;

    float previousDecay = -1.0f, previousTone = -1.0f, previousMix = -1.0f;

    corvela::reverb::EarlyTapParameters mappedFor {};
    corvela::reverb::EarlyTapSettings mapped {};
    bool tapsMapped = false;
};
