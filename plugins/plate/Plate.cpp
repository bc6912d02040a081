/*
 * Runs the plate reverb. setSampleRate prepares the network for the rate and, only if that works,
 * rebuilds the curves and the fade. Until then, processing passes the input through. Each block
 * pushes only the changed decay, tone and mix targets to the network. It then cuts the block into
 * slices no longer than the fade's reserved capacity, running each through the on/off fade and the
 * network.
 */
#include "Plate.h"

#include "framework/ScopedFlushToZero.h"
#include "reverb-effect/ReverbMapping.h"

#include <algorithm>
#include <mutex>

using namespace corvela::reverb;

namespace
{
    // Entries are in the order of Index below.
    const Plate::ParameterTable plateParameters {{
        Plate::parameter (0, "On/Off"),
        Plate::parameter (1, "Decay"),
        Plate::parameter (2, "PreDelay", "ms"),
        Plate::parameter (3, "Tone"),
        Plate::parameter (4, "Mix"),
        Plate::parameter (5, "D Mix"),
    }};

    enum Index
    {
        onOffIndex,
        decayIndex,
        preDelayIndex,
        toneIndex,
        mixIndex,
        dryIndex
    };
} // namespace

Plate::Plate (audioMasterCallback audioMaster)
    : ReverbEffectBase (audioMaster, "Plate", plateParameters)
{
    loadProgram (0);
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (0x48414C4C);
    canDoubleReplacing (true);
}

// The curves use the geometry of the network's prepared rate, so they are rebuilt after each
// successful prepare.
void Plate::buildCurves()
{
    const PlateGeometry& g = network.getGeometry();
    preDelayCurve = std::make_unique<IntRangeCurve> (g.preDelayMax, g.preDelayMin);
    decayCurves = makePlateDecayCurves();
    mixCurve = std::make_unique<RangeCurve> (1.0, 0.0, 1.0f, 0.0f, 1.4f);
    tonePoleCurve = std::make_unique<RangeCurve> (0.0, g.crossoverPole, 1.0f, 0.0f, 3.0f);
}

void Plate::setSampleRate (float newRate)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    // A repeat of the current rate keeps the network and its tail; rate starts at -1, so the first
    // real rate always prepares.
    if ((double) newRate == rate)
        return;

    rate = newRate;
    sampleRate = newRate;

    // On failure ready stays false and processing passes the input through.
    ready = network.prepare (rate);
    if (ready)
    {
        buildCurves();
        fade.prepare (rate, liveValue (onOffIndex));
        fade.reserve (getBlockSize());
    }

    // -1 makes the next block see every target as changed and send all three to the new network.
    previousMix = previousDecay = previousTone = -1.0f;
    resume();
}

// The base resume runs after the lock is released.
void Plate::resume()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (instanceLock);
        network.reset();
    }
    AudioEffectX::resume();
}

void Plate::setBlockSize (VstInt32 newSize)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    AudioEffectX::setBlockSize (newSize);
    fade.reserve (newSize);
}

// Builds the geometry for the current rate, or the host's rate before setSampleRate, so it needs
// no prepared curves.
int Plate::preDelaySamplesFor (float value) const
{
    const PlateGeometry g = PlateGeometry::at (rate > 0.0 ? rate : (double) getSampleRate());
    return mapDistance (IntRangeCurve (g.preDelayMax, g.preDelayMin), value);
}

void Plate::updateTargets (float decay, float tone, float mix)
{
    if (decay != previousDecay)
    {
        const DecayCurves::Gains gains = decayCurves->at (decay);
        network.setDecayTargets (gains.low, gains.high, gains.allPass);
    }
    if (tone != previousTone)
        network.setToneTarget (tonePoleCurve->map (tone));
    if (mix != previousMix)
        network.setMixTarget (mixCurve->map (mix));

    previousDecay = decay;
    previousTone = tone;
    previousMix = mix;
}

void Plate::processDoubleReplacing (double** inputs, double** outputs, VstInt32 numSamples)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const ScopedFlushToZero flushToZero;
    // A negative count is treated as 0.
    const int n = std::max (0, (int) numSamples);
    if (inputs == nullptr || outputs == nullptr)
        return;

    if (! ready)
    {
        passThrough (inputs, outputs, n);
        return;
    }

    const float onOff = liveValue (onOffIndex);
    updateTargets (liveValue (decayIndex), liveValue (toneIndex), liveValue (mixIndex));

    // Pre-delay is fixed for the whole block.
    const int preDelay = mapDistance (*preDelayCurve, liveValue (preDelayIndex));
    const double direct = liveValue (dryIndex);

    // Slices keep each fade call within the capacity reserved in setBlockSize and setSampleRate.
    forEachSlice<2, 2> (inputs, outputs, n, fade.capacity(), [&] (double** in, double** out, int length) {
        const auto fadeBlock = fade.processUnlessSteadyOn (onOff, length);
        network.process (ReverbBlock::of (in, out, length, direct, fadeBlock.gains, fadeBlock.effectiveOn), preDelay);
    });
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Plate (audioMaster);
}
