#pragma once

#include "echolite/EcholiteProcessor.h"
#include "framework/FadedEffect.h"
#include "framework/IntRangeCurve.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"

#include <atomic>
#include <memory>
#include <vector>

/** The "Init" program: on, 350 ms, Feedback 0.55, HiDamp 0.8, Mix 0.7, mono,
    no sync, pattern "4" (exactly 6/27), Muter and Hold off. */
class EcholiteProgram final : public ProgramRecord<10, 24>
{
public:
    EcholiteProgram()
        : ProgramRecord ({ 1.0f, 0.2610304f, 0.5477226f, 0.8f, 0.7f, 0.0f, 0.0f, (float) (6.0 / 27.0), 0.0f, 0.0f })
    {
    }
};

/**
    The delay (EFX1): both inputs mixed to mono into a filtered feedback line
    of up to five seconds, the echo added to each dry channel, the right one
    optionally from half the time (ping-pong). The time is set in
    milliseconds or, with BPM sync on, as a note value at the host's tempo.

    Threads: setParameter, setTimeFromSeconds and processDoubleReplacing hold
    instanceLock (the block asks the host for its tempo inside it); the live
    values are atomics read by the displays without it; setSampleRate runs
    while no block is processed.
*/
class Echolite final : public FadedEffect<EcholiteProgram>
{
public:
    explicit Echolite (audioMasterCallback audioMaster);
    ~Echolite() override = default;

    enum Parameter
    {
        onOffIndex = 0, timeIndex, feedbackIndex, hiDampIndex, mixIndex,
        pingPongIndex, bpmSyncIndex, syncPatternIndex, muterIndex, holdIndex
    };

    void getParameterDisplay (VstInt32 index, char* text) override;
    void displayForValue (VstInt32 index, float value, char* text) override;

    /** Sets the delay to a length in seconds (kept within 10 ms .. 5 s) and
        "Time" to the value that gives it. */
    void setTimeFromSeconds (float seconds) override;

private:
    void prepareForRate (double newRate) override;
    void restart() override;
    void beginBlock() override;
    void processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock) override;

    void makeTimeCurve (double sampleRate);
    double displayRate() const noexcept;
    int delayForTime (float value) const noexcept;
    double syncedDelayTime (float patternValue);
    double hostTempo();
    void writeTime (float value, char* text) const noexcept;
    void writeDisplay (VstInt32 index, float value, char* text) const noexcept;

    std::unique_ptr<IntRangeCurve> timeCurve;
    const RangeCurve feedbackCurve { 0.95, 0.0, 1.0f, 0.0f, 1.0f };
    const RangeCurve hiDampCurve { 0.95, 0.0, 1.0f, 0.0f, 1.0f };
    double feedbackGain = 0.0;
    double hiDampGain = 0.0;

    float previousTime = -1.0f, previousFeedback = -1.0f, previousHiDamp = -1.0f,
          previousBpmSync = -1.0f, previousSyncPattern = -1.0f;

    double beatSamples = 0.0;
    double previousTempo = 0.0;
    bool smootherPending = true;
    EcholiteProcessor::BlockSettings blockSettings;

    EcholiteProcessor processor;
};
