#pragma once

#include "compressor/CompressorProcessor.h"
#include "framework/ProgramParameterEffect.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"
#include "framework/OnOffFade.h"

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
class Comp final : public ProgramParameterEffect<CompProgram>
{
public:
    explicit Comp (audioMasterCallback audioMaster);
    ~Comp() override = default;

    enum Parameter { onOffIndex = 0, threshIndex, ratioIndex, attackIndex, releaseIndex };

    void setSampleRate (float newRate) override;
    void resume() override;
    void setBlockSize (VstInt32 newSize) override;
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void displayForValue (VstInt32 index, float value, char* text) override;

    int getNumChannelsPerOutputBus() override           { return 2; }

private:
    void makeTimeCurves (double sampleRate);

    std::unique_ptr<RangeCurve> threshCurve, ratioCurve, attackCurve, releaseCurve;

    OnOffFade fade;

    float previousThreshValue = -1.0f;
    float previousRatioValue = -1.0f;
    float previousAttackValue = -1.0f;
    float previousReleaseValue = -1.0f;

    double rate = -1.0;

    CompressorProcessor processor;
};
