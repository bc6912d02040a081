#pragma once

#include "compressor/CompressorProcessor.h"
#include "framework/FadedEffect.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"

#include <atomic>
#include <memory>

/** The "Init" program: on, Thresh 0.5, ratio 1.84, Attack 0.1, Release 0.1. */
class CompProgram final : public ProgramRecord<5, 28>
{
public:
    CompProgram() : ProgramRecord ({ 1.0f, 0.5f, 0.210263f, 0.1f, 0.1f }) {}
};

/**
    The stereo compressor (EFX2): each channel is detected and compressed on
    its own with a threshold, a ratio from 1:1 to 20:1, an attack over which
    the ratio grows, a counted release and an automatic make-up gain.

    Threads: setParameter and processDoubleReplacing hold instanceLock; the
    live values are atomics read by the displays without it; setSampleRate
    runs while no block is processed.
*/
class Comp final : public FadedEffect<CompProgram>
{
public:
    explicit Comp (audioMasterCallback audioMaster);
    ~Comp() override = default;

    enum Parameter { onOffIndex = 0, threshIndex, ratioIndex, attackIndex, releaseIndex };

    void displayForValue (VstInt32 index, float value, char* text) override;

private:
    void prepareForRate (double newRate) override;
    void restart() override;
    void beginBlock() override;
    void processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock) override;

    void makeTimeCurves (double sampleRate);

    std::unique_ptr<RangeCurve> threshCurve, ratioCurve, attackCurve, releaseCurve;

    float previousThreshValue = -1.0f;
    float previousRatioValue = -1.0f;
    float previousAttackValue = -1.0f;
    float previousReleaseValue = -1.0f;

    CompressorProcessor processor;
};
