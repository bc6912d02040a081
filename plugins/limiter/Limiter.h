#pragma once

#include "framework/FadedEffect.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"
#include "limiter/LimiterProcessor.h"

#include <atomic>
#include <memory>

/** The "Init" program: on, Thresh 0.3, Ratio 0.5, Level 0.4, Release 0. */
class LimiterProgram final : public ProgramRecord<5, 28>
{
public:
    LimiterProgram() : ProgramRecord ({ 1.0f, 0.3f, 0.5f, 0.4f, 0.0f }) {}
};

/**
    The stereo peak limiter (EFX5): each channel's detected level sets a gain
    with immediate attack and counted release; the gained signal is driven
    into a tanh soft clipper, then made up and levelled. Its output may exceed
    full scale: with the host's preset the ceiling is about +3.3 dBFS.

    Threads: setParameter and processDoubleReplacing hold instanceLock; the
    live values are atomics read by the displays without it; setSampleRate
    runs while no block is processed.
*/
class Limiter final : public FadedEffect<LimiterProgram>
{
public:
    explicit Limiter (audioMasterCallback audioMaster);
    ~Limiter() override = default;

    enum Parameter { onOffIndex = 0, threshIndex, ratioIndex, levelIndex, releaseIndex };

    void setSampleRate (float newRate) override;

    void getParameterDisplay (VstInt32 index, char* text) override;
    void displayForValue (VstInt32 index, float value, char* text) override;

private:
    void prepareForRate (double newRate) override;
    void restart() override;
    void beginBlock() override;
    void processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock) override;

    void makeCurves (double sampleRate);
    void writeRatio (float value, char* text) const noexcept;
    void writeRelease (double releaseSamples, char* text) const noexcept;

    std::unique_ptr<RangeCurve> threshCurve, levelCurve, ratioCurve, releaseCurve;

    float previousThreshValue = -1.0f;
    float previousLevelValue = -1.0f;
    float previousRatioValue = -1.0f;
    float previousReleaseValue = -1.0f;

    // The release length of the last block, for the display on the message thread.
    std::atomic<double> releaseLength { 0.0 };

    LimiterProcessor processor;
};
