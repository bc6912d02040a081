#include "limiter/Limiter.h"
#include "limiter/SoftClipTable.h"
#include "vst/VstText.h"

#include <algorithm>

namespace
{
    const EffectTexts texts { "Limiter", "A-FERN", "ARDVANE Corporation" };

    const Limiter::ParameterTable parameters {{
        { "On/Off",  "",     ParameterStyle::onOff() },
        { "Thresh",  "",     ParameterStyle::stepped (0.01f) },
        { "Ratio",   " : 1", ParameterStyle::stepped (0.01f) },
        { "Level",   "",     ParameterStyle::stepped (0.01f) },
        { "Release", "ms",   ParameterStyle::stepped (0.01f) },
    }};

    // The float nearest 0.001: the release display adds a millisecond.
    constexpr float oneMillisecond = 0.001f;
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Limiter (audioMaster);
}

Limiter::Limiter (audioMasterCallback audioMaster)
    : FadedEffect (audioMaster, texts, parameters)
{
    // Displays before the host sets a rate are shown for the default rate.
    makeCurves (getSampleRate());
    loadProgram (0);
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (CCONST ('L', 'M', 'T', 'R'));
    canDoubleReplacing (true);
}

void Limiter::makeCurves (double sampleRate)
{
    threshCurve = std::make_unique<RangeCurve> (0.1, 1.0, 1.0f, 0.0f, 3.0f);
    levelCurve = std::make_unique<RangeCurve> (19.999, 0.001, 1.0f, 0.0f, 4.0f);
    ratioCurve = std::make_unique<RangeCurve> (0.0, 1.0, 1.0f, 0.0f, 2.0f);
    releaseCurve = std::make_unique<RangeCurve> (sampleRate * 0.999, sampleRate * 0.0, 1.0f, 0.0f, 1.0f);
}

void Limiter::getParameterDisplay (VstInt32 index, char* text)
{
    if (index == releaseIndex)
        writeRelease (releaseLength.load(), text);
    else
        FadedEffect::getParameterDisplay (index, text);
}

void Limiter::displayForValue (VstInt32 index, float value, char* text)
{
    switch (index)
    {
        case onOffIndex:    writeOnOff (value, text); break;
        case threshIndex:
        case levelIndex:    writeTenths (value, text); break;
        case ratioIndex:    writeRatio (value, text); break;
        case releaseIndex:  writeRelease (releaseCurve->map (value), text); break;
        default:            break;
    }
}

void Limiter::writeRatio (float value, char* text) const noexcept
{
    // The ratio amount R shrinks towards 0 as the ratio grows; 1 / R reads as "n : 1".
    if (value == 1.0f)
        writeParameterText ("Inf", text);
    else
        float2string ((float) (1.0 / ratioCurve->map (value)), text, VstLimits::parameterText);
}

void Limiter::writeRelease (double releaseSamples, char* text) const noexcept
{
    ms2string ((float) (releaseSamples + (double) oneMillisecond * getSampleRate()), text, VstLimits::parameterText);
}

void Limiter::setSampleRate (float newRate)
{
    if ((double) newRate == getRate())
        return;

    FadedEffect::setSampleRate (newRate);
    // The SDK's resume follows every rate change of this effect.
    resume();
}

void Limiter::prepareForRate (double newRate)
{
    A_TypeBase::setSampleRate ((float) newRate);

    previousThreshValue = previousLevelValue = previousRatioValue = previousReleaseValue = -1.0f;
    processor.prepare (newRate);
    makeCurves (newRate);

    // The table is the same at every rate; asking for it here builds it on the
    // message thread the first time, not inside a block.
    SoftClipTable::entries();
}

void Limiter::restart()
{
    // The detectors start again at rest: nothing heard before the host's
    // reset shapes the gain after it.
    processor.prepare (getRate());
}

void Limiter::beginBlock()
{
    const float thresh = liveValue (threshIndex);
    const float ratio = liveValue (ratioIndex);
    const float release = liveValue (releaseIndex);
    const float level = liveValue (levelIndex);

    if (thresh != previousThreshValue)
        processor.setThreshold (threshCurve->map (thresh));

    if (ratio != previousRatioValue)
        processor.setRatioAmount (ratioCurve->map (ratio));

    if (release != previousReleaseValue)
    {
        processor.setReleaseLength (releaseCurve->map (release));
        releaseLength.store (processor.getReleaseLength());
    }

    if (level != previousLevelValue)
        processor.setLevel (levelCurve->map (level));

    previousThreshValue = thresh;
    previousLevelValue = level;
    previousRatioValue = ratio;
    previousReleaseValue = release;
}

void Limiter::processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock)
{
    processor.process (inputs, outputs, n, fadeBlock.gains, fadeBlock.effectiveOn);
}
