#pragma once

#include "compressor/CompressorProcessor.h"
#include "framework/A_TypeBase.h"
#include "framework/OnOffFader.h"
#include "framework/ProgramBank.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"

#include <atomic>
#include <memory>
#include <vector>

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
class Comp final : public A_TypeBase
{
public:
    explicit Comp (audioMasterCallback audioMaster);
    ~Comp() override = default;

    enum Parameter { onOffIndex = 0, threshIndex, ratioIndex, attackIndex, releaseIndex };

    void setSampleRate (float newRate) override;
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;
    void getParameterName (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* text) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    void displayForValue (VstInt32 index, float value, char* text) override;
    bool getParameterProperties (VstInt32 index, VstParameterProperties* properties) override;

    void setProgramName (char* name) override;
    void getProgramName (char* name) override;
    bool getProgramNameIndexed (VstInt32 category, VstInt32 index, char* text) override;

    bool getEffectName (char* name) override;
    bool getProductString (char* text) override;
    bool getVendorString (char* text) override;

    int getNumChannelsPerOutputBus() override           { return 2; }

    virtual void loadProgram (VstInt32 index);

private:
    std::atomic<float>* liveValue (VstInt32 index) noexcept;
    void makeTimeCurves (double sampleRate);

    std::unique_ptr<RangeCurve> threshCurve, ratioCurve, attackCurve, releaseCurve;
    ProgramBank<CompProgram> programs;

    std::unique_ptr<OnOffFader> fader;
    std::vector<double> fadeGains;
    bool faderSyncPending = true;

    std::atomic<float> threshValue { 1.0f };
    std::atomic<float> onOffValue { 1.0f };
    std::atomic<float> ratioValue { 1.0f };
    std::atomic<float> attackValue { 1.0f };
    std::atomic<float> releaseValue { 1.0f };

    float previousThreshValue = -1.0f;
    float previousRatioValue = -1.0f;
    float previousAttackValue = -1.0f;
    float previousReleaseValue = -1.0f;

    double rate = -1.0;

    CompressorProcessor processor;
};
