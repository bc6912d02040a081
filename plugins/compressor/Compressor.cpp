/*
 * Connects the compressor to the host through FadedEffect. Normalized parameter values go through
 * curves to a threshold, a ratio and attack and release lengths in samples, and each slice of
 * audio is handed to CompressorProcessor together with the fader's gains. beginBlock sends a
 * setting to the processor only when its live value differs from the one stored at the previous
 * block. The attack and release curves depend on the rate, so makeTimeCurves rebuilds them on each
 * rate change.
 */
#include "compressor/Compressor.h"
#include "vst/VstText.h"

#include <algorithm>

namespace
{
    const EffectTexts texts { "Comp", "A-FERN", "ARDVANE Corporation" };

    const Comp::ParameterTable parameters {{
        { "On/Off",  "",     ParameterStyle::onOff() },
        { "Thresh",  "",     ParameterStyle::stepped (1.0f) },
        { "Ratio",   " : 1", ParameterStyle::stepped (1.0f) },
        { "Attack",  "ms",   ParameterStyle::stepped (1.0f) },
        { "Release", "ms",   ParameterStyle::stepped (1.0f) },
    }};

    constexpr double thresholdFloor = 0.0316227766;     // -30 dB
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Comp (audioMaster);
}

Comp::Comp (audioMasterCallback audioMaster)
    : FadedEffect (audioMaster, texts, parameters),
      threshCurve (std::make_unique<RangeCurve> (thresholdFloor, 1.0, 1.0f, 0.0f, 3.0f)),
      ratioCurve (std::make_unique<RangeCurve> (20.0, 1.0, 1.0f, 0.0f, 2.0f))
{
    // Displays before the host sets a rate are shown for the default rate.
    makeTimeCurves (getSampleRate());
    loadProgram (0);
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (CCONST ('C', 'O', 'M', 'P'));
    canDoubleReplacing (true);
}

void Comp::makeTimeCurves (double sampleRate)
{
    // Both ends scale with the rate, so a length in samples keeps its duration: at 44.1 kHz the
    // attack curve's ends are 4365.9 and 4.41 samples.
    attackCurve = std::make_unique<RangeCurve> (sampleRate * 0.099, sampleRate * 0.0001, 1.0f, 0.0f, 1.0f);
    releaseCurve = std::make_unique<RangeCurve> (sampleRate * 0.999, sampleRate * 0.0001, 1.0f, 0.0f, 1.0f);
}

void Comp::displayForValue (VstInt32 index, float value, char* text)
{
    switch (index)
    {
        case onOffIndex:
            writeOnOff (value, text);
            break;
        case threshIndex:
            writeTenths (value, text);
            break;
        case ratioIndex:
            // The display goes through the same curve that beginBlock uses, so the text shows the
            // ratio the processor receives.
            float2string ((float) ratioCurve->map (value), text, VstLimits::parameterText);
            break;
        case attackIndex:
            ms2string ((float) attackCurve->map (value), text, VstLimits::parameterText);
            break;
        case releaseIndex:
            // The shortest release still lasts 0.1 ms; a value of exactly 0 reads as 0.
            ms2string (value == 0.0f ? 0.0f : (float) releaseCurve->map (value), text, VstLimits::parameterText);
            break;
        default:
            break;
    }
}

void Comp::prepareForRate (double newRate)
{
    A_TypeBase::setSampleRate ((float) newRate);

    // After a rate change every setting must be sent again, because processor.prepare resets the
    // detectors and the time curves are rebuilt. Setting the stored values to -1 makes the next
    // beginBlock see each live value as changed.
    previousThreshValue = previousRatioValue = previousAttackValue = previousReleaseValue = -1.0f;
    processor.prepare (newRate);
    makeTimeCurves (newRate);
}

void Comp::restart()
{
    // The detectors start again at rest: nothing heard before the host's
    // reset shapes the gain after it.
    processor.prepare (getRate());
}

void Comp::beginBlock()
{
    const float thresh = liveValue (threshIndex);
    const float ratio = liveValue (ratioIndex);
    const float attack = liveValue (attackIndex);
    const float release = liveValue (releaseIndex);

    // Each setter runs only on a change: setThreshold and setRatio recompute the gain curve with
    // log calls, and setRatio and setAttackLength recompute the attack slope.
    if (thresh != previousThreshValue)
        processor.setThreshold (threshCurve->map (thresh));

    if (ratio != previousRatioValue)
        processor.setRatio (ratioCurve->map (ratio));

    if (attack != previousAttackValue)
        processor.setAttackLength (attackCurve->map (attack));

    if (release != previousReleaseValue)
        processor.setReleaseLength (releaseCurve->map (release));

    previousThreshValue = thresh;
    previousRatioValue = ratio;
    previousAttackValue = attack;
    previousReleaseValue = release;
}

void Comp::processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock)
{
    // The fader's gains and on states for each frame pass through unchanged, and the processor
    // blends between dry and compressed output with them.
    processor.process (inputs, outputs, n, fadeBlock.gains, fadeBlock.effectiveOn);
}
