#include "echolite/Echolite.h"
#include "echolite/SyncPattern.h"
#include "vst/VstText.h"

#include <algorithm>
#include <cmath>

namespace
{
    const EffectTexts texts { "Echolite", "Echolite", "ARDVANE Corp." };

    const Echolite::ParameterTable parameters {{
        { "On/Off",   "",   ParameterStyle::onOff() },
        { "Time",     "ms", ParameterStyle::stepped (0.01f) },
        { "Feedback", "",   ParameterStyle::stepped (0.01f) },
        { "HiDamp",   "",   ParameterStyle::stepped (0.01f) },
        { "Mix",      "",   ParameterStyle::stepped (0.01f) },
        { "PingPong", "",   ParameterStyle::onOff() },
        { "BPM Sync", "",   ParameterStyle::onOff() },
        { "SyncPtn",  "",   ParameterStyle::integers (0, SyncPattern::count - 1) },
        { "Muter",    "",   {} },
        { "Hold",     "",   {} },
    }};

    constexpr double defaultRate = 44100.0;
    constexpr int bufferSeconds = 5;
    constexpr double minDelaySeconds = 0.01;

    // The filter value of the time request: the tempo is the field wanted.
    constexpr VstInt32 tempoRequest = 4;
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Echolite (audioMaster);
}

Echolite::Echolite (audioMasterCallback audioMaster)
    : FadedEffect (audioMaster, texts, parameters)
{
    // Displays before the host sets a rate are shown for the default rate.
    makeTimeCurve (defaultRate);
    loadProgram (0);
    // The effect reads two input channels, so it asks for two.
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (CCONST ('E', 'C', 'L', 'T'));
    canDoubleReplacing (true);
}

void Echolite::makeTimeCurve (double sampleRate)
{
    const int intRate = (int) sampleRate;
    timeCurve = std::make_unique<IntRangeCurve> (CurveShape::power, bufferSeconds * intRate,
                                                 (int) (sampleRate * minDelaySeconds), 1.0f, 0.0f, 0.0f, 2.0f);
}

double Echolite::displayRate() const noexcept
{
    return getRate() > 0.0 ? getRate() : defaultRate;
}

int Echolite::delayForTime (float value) const noexcept
{
    // The curve rises with the square of the value: any value beyond +/-1 (or
    // NaN) would map past the end of the line, so it reads as the longest delay.
    if (! (std::fabs (value) <= 1.0f))
        value = 1.0f;
    return timeCurve->map (value);
}

void Echolite::getParameterDisplay (VstInt32 index, char* text)
{
    // Unlike displayForValue, PingPong reads as on/off here and Muter and Hold are shown.
    if (isStored (index))
        writeDisplay (index, liveValue (index), text);
}

void Echolite::displayForValue (VstInt32 index, float value, char* text)
{
    if (index == pingPongIndex)
        writeParameterText (value == 1.0f ? "PP" : "MONO", text);
    else if (index >= 0 && index <= syncPatternIndex)
        writeDisplay (index, value, text);
}

void Echolite::writeDisplay (VstInt32 index, float value, char* text) const noexcept
{
    switch (index)
    {
        case onOffIndex:
        case pingPongIndex:
        case bpmSyncIndex:
        case muterIndex:
        case holdIndex:
            writeOnOff (value, text);
            break;
        case timeIndex:
            writeTime (value, text);
            break;
        case feedbackIndex:
        case hiDampIndex:
        case mixIndex:
            writeTenths (value, text);
            break;
        case syncPatternIndex:
            writeParameterText (SyncPattern::name (SyncPattern::forValue (value)), text);
            break;
        default:
            break;
    }
}

void Echolite::writeTime (float value, char* text) const noexcept
{
    const float samplesTimesThousand = (float) delayForTime (value) * 1000.0f;
    const auto milliseconds = (VstInt32) ((double) samplesTimesThousand / displayRate() + 0.5);
    int2string (milliseconds, text, VstLimits::parameterText);
}

void Echolite::setTimeFromSeconds (float seconds)
{
    // Under the lock, unlike the other setters of its kind: it changes the
    // delay that a block running on the audio thread reads.
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const double longest = processor.getBufferLength();
    const double samples = std::clamp ((double) seconds * getRate(), (double) processor.getMinDelay(), longest);
    processor.setDelaySamples (std::isfinite (samples) ? (int) samples : (int) longest);
    setLiveValue (timeIndex, timeCurve->inverseMap (processor.getDelaySamples()));
}

double Echolite::hostTempo()
{
    // A host without time information, or with a tempo that is no number,
    // counts as a tempo of 0: the 120 BPM rule.
    const VstTimeInfo* info = getTimeInfo (tempoRequest);
    const double tempo = info != nullptr ? info->tempo : 0.0;
    return std::isfinite (tempo) ? tempo : 0.0;
}

double Echolite::syncedDelayTime (float patternValue)
{
    beatSamples = getRate() * SyncPattern::noteFactor (SyncPattern::forValue (patternValue));
    const double length = SyncPattern::lengthAtTempo (beatSamples, hostTempo(),
                                                      processor.getBufferLength(), processor.getMinDelay());
    processor.setDelaySamples ((int) length);
    return length;
}

void Echolite::prepareForRate (double newRate)
{
    smootherPending = true;
    processor.prepare (newRate);
    beatSamples = newRate * 60.0;
    previousTempo = 0.0;
    makeTimeCurve (newRate);

    previousTime = previousFeedback = previousHiDamp = previousBpmSync = previousSyncPattern = -1.0f;
    feedbackGain = 0.0;
    hiDampGain = 0.0;
}

void Echolite::restart()
{
    processor.reset();
}

void Echolite::beginBlock()
{
    const float liveTime = liveValue (timeIndex);
    const float liveFeedback = liveValue (feedbackIndex);
    const float liveHiDamp = liveValue (hiDampIndex);
    const float liveBpmSync = liveValue (bpmSyncIndex);
    const float livePattern = liveValue (syncPatternIndex);
    const bool synced = liveBpmSync == 1.0f;

    if (liveFeedback != previousFeedback)
        feedbackGain = feedbackCurve.map (liveFeedback);

    if (liveHiDamp != previousHiDamp)
        hiDampGain = hiDampCurve.map (liveHiDamp);

    if (liveBpmSync != previousBpmSync)
    {
        if (synced)
            syncedDelayTime (livePattern);
        else
            processor.setDelaySamples (delayForTime (liveTime));
    }

    if (livePattern != previousSyncPattern && synced)
        syncedDelayTime (livePattern);

    // A new Time wins over the synced length until sync, pattern or tempo change again.
    if (liveTime != previousTime)
        processor.setDelaySamples (delayForTime (liveTime));

    if (smootherPending)
    {
        processor.presetDelay (delayForTime (liveTime));
        smootherPending = false;
    }

    if (synced)
    {
        const double tempo = hostTempo();
        if (tempo != previousTempo)
            processor.setDelaySamples ((int) SyncPattern::lengthAtTempo (beatSamples, tempo, processor.getBufferLength(),
                                                                         processor.getMinDelay()));
        previousTempo = tempo;
    }

    blockSettings.feedbackGain = feedbackGain;
    blockSettings.hiDampGain = hiDampGain;
    blockSettings.mix = liveValue (mixIndex);
    blockSettings.pingPong = liveValue (pingPongIndex) == 1.0f;

    previousTime = liveTime;
    previousFeedback = liveFeedback;
    previousHiDamp = liveHiDamp;
    previousBpmSync = liveBpmSync;
    previousSyncPattern = livePattern;
}

void Echolite::processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock)
{
    processor.process (inputs[0], inputs[1], outputs[0], outputs[1], n, blockSettings,
                       fadeBlock.gains, fadeBlock.effectiveOn);
}
