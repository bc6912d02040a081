#include "Plate.h"

#include "framework/ScopedFlushToZero.h"
#include "reverb-effect/ReverbMapping.h"

#include <algorithm>
#include <mutex>

using namespace corvela::reverb;

namespace
{
    const Plate::ParameterTable plateParameters {{
        Plate::parameter (0, "On/Off"),
        Plate::parameter (1, "Decay"),
        Plate::parameter (2, "PreDelay", "ms"),
        Plate::parameter (3, "Tone"),
        Plate::parameter (4, "Mix"),
        Plate::parameter (5, "D Mix"),
    }};

    // A plate rings longer above the comb band split than below it.
    constexpr float lowGainPolynomials[5][6] = {
        { 3.7061f, -11.269f, 13.252f, -7.7171f, 2.4423f, 0.5254f },
        { 3.7927f, -11.63f, 13.858f, -8.25f, 2.7154f, 0.4366f },
        { 3.7255f, -11.492f, 13.819f, -8.3549f, 2.8246f, 0.3885f },
        { 3.4788f, -10.85f, 13.271f, -8.2469f, 2.9177f, 0.324f },
        { 3.3804f, -10.583f, 13.018f, -8.163f, 2.9304f, 0.3069f },
    };

    constexpr float highGainPolynomials[5][6] = {
        { 2.7026f, -8.1207f, 9.3714f, -5.2831f, 1.5742f, 0.7257f },
        { 3.1272f, -9.4247f, 10.929f, -6.2132f, 1.8812f, 0.6622f },
        { 3.3325f, -10.064f, 11.707f, -6.693f, 2.0478f, 0.6251f },
        { 3.5647f, -10.803f, 12.636f, -7.291f, 2.2692f, 0.5717f },
        { 3.6213f, -10.983f, 12.865f, -7.4429f, 2.3279f, 0.5567f },
    };

    constexpr float allPassGainPolynomial[3] = { -0.1528f, 0.2758f, 0.5789f };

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

void Plate::buildCurves()
{
    const PlateGeometry& g = network.getGeometry();
    preDelayCurve = std::make_unique<IntRangeCurve> (g.preDelayMax, g.preDelayMin);
    for (size_t k = 0; k < 5; ++k)
    {
        lowGainCurves[k] = std::make_unique<RangeCurve> (lowGainPolynomials[k], 6);
        highGainCurves[k] = std::make_unique<RangeCurve> (highGainPolynomials[k], 6);
    }
    allPassGainCurve = std::make_unique<RangeCurve> (allPassGainPolynomial, 3);
    mixCurve = std::make_unique<RangeCurve> (1.0, 0.0, 1.0f, 0.0f, 1.4f);
    tonePoleCurve = std::make_unique<RangeCurve> (0.0, g.crossoverPole, 1.0f, 0.0f, 3.0f);
}

void Plate::setSampleRate (float newRate)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    if ((double) newRate == rate)
        return;

    rate = newRate;
    sampleRate = newRate;

    ready = network.prepare (rate);
    if (ready)
    {
        buildCurves();
        fade.prepare (rate, liveValue (onOffIndex));
        fade.reserve (getBlockSize());
    }

    previousMix = previousDecay = previousTone = -1.0f;
    resume();
}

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

int Plate::preDelaySamplesFor (float value) const
{
    const PlateGeometry g = PlateGeometry::at (rate > 0.0 ? rate : (double) getSampleRate());
    return mapDistance (IntRangeCurve (g.preDelayMax, g.preDelayMin), value);
}

void Plate::updateTargets (float decay, float tone, float mix)
{
    if (decay != previousDecay)
    {
        PlateReverbNetwork::GainSet low {}, high {};
        for (size_t k = 0; k < 5; ++k)
        {
            low[k] = lowGainCurves[k]->map (decay);
            high[k] = highGainCurves[k]->map (decay);
        }
        network.setDecayTargets (low, high, allPassGainCurve->map (decay));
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

    const int preDelay = mapDistance (*preDelayCurve, liveValue (preDelayIndex));
    const double direct = liveValue (dryIndex);

    forEachSlice<2, 2> (inputs, outputs, n, fade.capacity(), [&] (double** in, double** out, int length) {
        const auto fadeBlock = fade.process (onOff, length);
        network.process (ReverbBlock::of (in, out, length, direct, fadeBlock.gains, fadeBlock.effectiveOn), preDelay);
    });
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Plate (audioMaster);
}
