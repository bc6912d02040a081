#include "limiter/Limiter.h"
#include "framework/ScopedFlushToZero.h"
#include "limiter/SoftClipTable.h"
#include "vst/VstText.h"

#include <algorithm>

namespace
{
    constexpr VstInt32 parameterCount = 5;
    constexpr VstInt32 lastParameter = parameterCount - 1;
    // Not the host's announced block size: an absurd one must not fail a rate change.
    constexpr size_t reservedBlockLength = 4096;
    const char* const parameterNames[] = { "On/Off", "Thresh", "Ratio", "Level", "Release" };
    const char* const parameterLabels[] = { "", "", " : 1", "", "ms" };

    // The float nearest 0.001: the release display adds a millisecond.
    constexpr float oneMillisecond = 0.001f;
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Limiter (audioMaster);
}

Limiter::Limiter (audioMasterCallback audioMaster)
    : A_TypeBase (audioMaster, ProgramBank<LimiterProgram>::size, parameterCount)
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

std::atomic<float>* Limiter::liveValue (VstInt32 index) noexcept
{
    switch (index)
    {
        case onOffIndex:    return &onOffValue;
        case threshIndex:   return &threshValue;
        case ratioIndex:    return &ratioValue;
        case levelIndex:    return &levelValue;
        case releaseIndex:  return &releaseValue;
        default:            return nullptr;
    }
}

void Limiter::loadProgram (VstInt32 index)
{
    if (! ProgramBank<LimiterProgram>::isValidIndex (index))
        return;

    setProgram (index);

    for (VstInt32 parameter = 0; parameter < parameterCount; ++parameter)
        setParameter (parameter, programs[index].values[parameter]);
}

void Limiter::setParameter (VstInt32 index, float value)
{
    auto* live = liveValue (index);

    if (live == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    programs[getProgram()].values[index] = value;
    live->store (value);
}

float Limiter::getParameter (VstInt32 index)
{
    auto* live = liveValue (index);
    return live != nullptr ? live->load() : 0.0f;
}

void Limiter::getParameterName (VstInt32 index, char* text)
{
    if (index >= 0 && index <= lastParameter)
        writeParameterText (parameterNames[index], text);
}

void Limiter::getParameterLabel (VstInt32 index, char* text)
{
    if (index >= 0 && index <= lastParameter)
        writeParameterText (parameterLabels[index], text);
}

void Limiter::getParameterDisplay (VstInt32 index, char* text)
{
    if (index == releaseIndex)
        writeRelease (releaseLength.load(), text);
    else if (auto* live = liveValue (index))
        displayForValue (index, live->load(), text);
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

bool Limiter::getParameterProperties (VstInt32 index, VstParameterProperties* properties)
{
    if (! clearPropertiesFor (index, lastParameter, properties))
        return false;

    return index == onOffIndex ? describeSwitch (index, *properties)
                               : describeFloatStep (index, *properties, 0.01f);
}

void Limiter::setProgramName (char* name)
{
    programs.setName (getProgram(), name);
}

void Limiter::getProgramName (char* name)
{
    programs.writeDisplayName (getProgram(), name);
}

bool Limiter::getProgramNameIndexed (VstInt32, VstInt32 index, char* text)
{
    return programs.copyName (index, text);
}

bool Limiter::getEffectName (char* name)
{
    vst_strncpy (name, "Limiter", VstLimits::effectName - 1);
    return true;
}

bool Limiter::getProductString (char* text)
{
    vst_strncpy (text, "A-FERN", VstLimits::productString - 1);
    return true;
}

bool Limiter::getVendorString (char* text)
{
    vst_strncpy (text, "ARDVANE Corporation", VstLimits::vendorString - 1);
    return true;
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

    // Room for the usual block lengths from the start, so that no block
    // allocates unless it is longer than any before.
    fadeGains.resize (std::max ((size_t) reservedBlockLength, fadeGains.size()));
    fader = std::make_unique<OnOffFader> (rate, onOffValue.load());
    fader->reserve ((int) fadeGains.size());

    resume();
}

void Limiter::processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const int n = std::max ((int) sampleFrames, 0);

    if (fader == nullptr)
    {
        // No rate yet, so no detector: silence rather than whatever the buffers held.
        for (int ch = 0; ch < LimiterProcessor::numChannels; ++ch)
            std::fill (outputs[ch], outputs[ch] + n, 0.0);

        return;
    }

    const ScopedFlushToZero flushToZero;

    const float thresh = threshValue.load();
    const float ratio = ratioValue.load();
    const float release = releaseValue.load();
    const float level = levelValue.load();
    const float onOff = onOffValue.load();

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

    if (faderSyncPending)
    {
        fader->lastValue = onOff;
        faderSyncPending = false;
    }

    // Grows only: a host that alternates block sizes must not make every block allocate.
    if ((size_t) n > fadeGains.size())
    {
        fadeGains.resize ((size_t) n);
        // The fader may sit out blocks (below) and meet this length only at
        // a later switch; it must find room for it then.
        fader->reserve (n);
    }

    // A fader at rest on "on" would fill the block with gains of 1 and "on"
    // states, which the processor need not read or apply; it is left at rest
    // (its next block with a change picks up from the same state).
    const bool steadyOn = fader->state == OnOffFader::idle && fader->lastValue == onOff
                          && onOff == 1.0f && fader->idleGain == 1.0;
    if (steadyOn)
    {
        processor.process (inputs, outputs, n, nullptr, nullptr);
    }
    else
    {
        fader->process (onOff, fadeGains.data(), n);
        processor.process (inputs, outputs, n, fadeGains.data(), fader->getEffectiveOn());
    }

    previousThreshValue = thresh;
    previousLevelValue = level;
    previousRatioValue = ratio;
    previousReleaseValue = release;
}
