/*
 * Turns live parameter values into targets for the shared early/late network. prepare() builds the
 * network for a rate and, only on success, the curves and fade that process() relies on. Each
 * process() call sends only the targets whose values changed since the last block, remaps only the
 * changed tap distances, then cuts the block into slices no longer than the fade's capacity.
 */
#include "EarlyLateReverbProcessor.h"

#include "ReverbMapping.h"

#include <cmath>

using namespace corvela::reverb;

EarlyLateReverbProcessor::EarlyLateReverbProcessor (const Voicing& v)
    : voicing (v), network (v.design)
{
}

void EarlyLateReverbProcessor::prepare (double sampleRate, float onOff)
{
    // On failure the curves stay as they were and `ready` is false; the effect then never calls
    // process().
    ready = network.prepare (sampleRate);
    if (! ready)
        return;

    const EarlyLateGeometry& g = network.getGeometry();
    tapBaseCurve = std::make_unique<IntRangeCurve> (g.tapBaseMax, g.tapBaseMin);
    diffusionCurve = std::make_unique<IntRangeCurve> (g.diffusionMax, 0);
    heightCurve = std::make_unique<IntRangeCurve> (g.heightMax, g.heightMin);
    preDelayCurve = std::make_unique<IntRangeCurve> (g.preDelayMax, g.preDelayMin);

    decayCurves = voicing.makeDecayCurves();
    mixCurve = std::make_unique<RangeCurve> (1.0, 0.0, 1.0f, 0.0f, 1.4f);
    tonePoleCurve = std::make_unique<RangeCurve> (g.rateConstants.tonePoleMax, 0.0, -1.0f, 1.0f, 1.4f);
    toneCutCurve = std::make_unique<RangeCurve> (1.0, 0.0, 1.0f, 0.0f, 4.0f);

    // A stored value of -1 makes the first block after prepare send every target, unless a live
    // value is itself -1.
    previousDecay = previousTone = previousMix = -1.0f;
    // Forces mapTaps to recompute every distance on its next call.
    tapsMapped = false;

    fade.prepare (sampleRate, onOff);
}

void EarlyLateReverbProcessor::reset()
{
    network.reset();
}

int EarlyLateReverbProcessor::preDelaySamplesFor (float value, double sampleRate) const
{
    // The geometry is computed fresh for the given rate, so this works before prepare() and at a
    // rate other than the prepared one.
    const EarlyLateGeometry g = voicing.design.geometryAt (sampleRate);
    return mapDistance (IntRangeCurve (g.preDelayMax, g.preDelayMin), value);
}

void EarlyLateReverbProcessor::mapTaps (const LiveValues& live)
{
    // `mappedFor` records the inputs that `mapped` was computed from; only a field whose input
    // moved is remapped.
    const bool first = ! tapsMapped;
    tapsMapped = true;

    if (first || live.preDelay != mappedFor.preDelay)
    {
        mapped.tapBase = mapDistance (*tapBaseCurve, live.preDelay);
        mapped.preDelayLength = mapDistance (*preDelayCurve, live.preDelay);
    }
    if (first || live.dim != mappedFor.dim)
        mapped.dimOffset = (int) std::trunc (network.getGeometry().dimRange * (double) boundedForDistance (live.dim));
    if (first || live.height != mappedFor.height)
        mapped.heightOffset = mapDistance (*heightCurve, live.height);
    if (first || live.diffusion != mappedFor.diffusion)
        mapped.diffusionDelay = mapDistance (*diffusionCurve, live.diffusion);

    mappedFor = { live.preDelay, live.dim, live.height, live.diffusion };
}

void EarlyLateReverbProcessor::process (double** inputs, double** outputs, int n, const LiveValues& live)
{
    if (live.decay != previousDecay)
    {
        const DecayCurves::Gains gains = decayCurves->at (live.decay);
        // A changed Decay resets all ten comb gains and the all-pass gain together.
        network.setDecayTargets (gains.low, gains.high, gains.allPass);
    }
    if (live.tone != previousTone)
        network.setToneTargets (tonePoleCurve->map (live.tone), toneCutCurve->map (live.tone));
    if (live.mix != previousMix)
        network.setMixTarget (mixCurve->map (live.mix));

    mapTaps (live);

    // Slices cap each fade block at its reserved capacity; the same live tap values and mapped
    // distances go to every slice.
    forEachSlice<2, 2> (inputs, outputs, n, fade.capacity(), [&] (double** in, double** out, int length) {
        const auto fadeBlock = fade.processUnlessSteadyOn (live.onOff, length);
        network.process (ReverbBlock::of (in, out, length, live.direct, fadeBlock.gains, fadeBlock.effectiveOn),
                         { live.preDelay, live.dim, live.height, live.diffusion }, mapped);
    });

    // Updated only after the whole block, so a value changed mid-call is seen by the next call.
    previousDecay = live.decay;
    previousTone = live.tone;
    previousMix = live.mix;
}
