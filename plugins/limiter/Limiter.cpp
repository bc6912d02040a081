#include "limiter/Limiter.h"
#include "framework/ScopedFlushToZero.h"
#include "limiter/SoftClipTable.h"
#include "vst/VstText.h"

#include <algorithm>

namespace
{
    const EffectTexts texts { "Limiter", "A-FERN", "ARDVANE Corporation" };

    const ProgramParameterEffect<LimiterProgram>::ParameterTable parameters {{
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
    : ProgramParameterEffect (audioMaster, texts, parameters)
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
        ProgramParameterEffect::getParameterDisplay (index, text);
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
    if ((double) newRate == rate)
        return;

    rate = newRate;
    A_TypeBase::setSampleRate (newRate);

    previousThreshValue = previousLevelValue = previousRatioValue = previousReleaseValue = -1.0f;
    processor.prepare (rate);
    makeCurves (rate);

    // The table is the same at every rate; asking for it here builds it on the
    // message thread the first time, not inside a block.
    SoftClipTable::entries();

    fade.prepare (rate, liveValue (onOffIndex));
    fade.reserve (getBlockSize());

    resume();
}

void Limiter::setBlockSize (VstInt32 newSize)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    AudioEffectX::setBlockSize (newSize);
    fade.reserve (newSize);
}

void Limiter::resume()
{
    {
        // The detectors start again at rest: nothing heard before the host's
        // reset shapes the gain after it.
        const std::lock_guard<std::recursive_mutex> lock (instanceLock);
        if (rate > 0.0)
            processor.prepare (rate);
    }
    AudioEffectX::resume();
}

void Limiter::processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const int n = std::max ((int) sampleFrames, 0);

    if (! fade.isPrepared())
    {
        passThrough (inputs, outputs, n);
        return;
    }

    const ScopedFlushToZero flushToZero;

    const float thresh = liveValue (threshIndex);
    const float ratio = liveValue (ratioIndex);
    const float release = liveValue (releaseIndex);
    const float level = liveValue (levelIndex);
    const float onOff = liveValue (onOffIndex);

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

    forEachSlice<2, 2> (inputs, outputs, n, fade.capacity(), [&] (double** in, double** out, int length) {
        const auto block = fade.processUnlessSteadyOn (onOff, length);
        processor.process (in, out, length, block.gains, block.effectiveOn);
    });

    previousThreshValue = thresh;
    previousLevelValue = level;
    previousRatioValue = ratio;
    previousReleaseValue = release;
}
