#pragma once

#include "framework/IIRFilter.h"
#include "framework/ProgramParameterEffect.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"

#include <atomic>
#include <memory>

/** The "Init" program: Freq 0.194094 (a 1500 Hz crossover at 44.1 kHz). */
class IsolatorProgram final : public ProgramRecord<1, 28>
{
public:
    IsolatorProgram() : ProgramRecord ({ 0.194094f }) {}
};

/**
    A one-input band splitter: the band above the crossover on output 0, the
    band below it (through a 3 Hz high-pass) on output 1, each at twice the
    input's level in its pass band. The two one-pole filters share one pole,
    so without the high-pass the bands add up to exactly twice the input.
    One working parameter, "Freq" (index 1; index 0 is counted but not stored).

    Threads: setParameter and processDoubleReplacing hold instanceLock;
    displays read the live value (an atomic) without it; setSampleRate runs
    while no block is being processed.
*/
class Isolator final : public ProgramParameterEffect<IsolatorProgram, 1>
{
public:
    explicit Isolator (audioMasterCallback audioMaster);
    ~Isolator() override = default;

    enum Parameter { freqIndex = 1 };

    void setSampleRate (float newRate) override;
    void resume() override;
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void displayForValue (VstInt32 index, float value, char* text) override;

    int getNumInputBuses() override                     { return 1; }
    int getNumOutputBuses() override                    { return 2; }
    int getNumChannelsPerInputBus() override            { return 1; }
    int getNumChannelsPerOutputBus() override           { return 1; }
    int getInputBusOfChannel (int) override             { return 0; }
    int getOutputBusOfChannel (int channel) override    { return channel; }

    /** The filter coefficient at value 1 for a rate: the one for 48 kHz at
        exactly 48000, the one for 44.1 kHz at every other rate. */
    static double rateConstant (int32_t intRate) noexcept;

private:
    void writeCrossover (float value, char* text) const noexcept;

    std::unique_ptr<IIRFilter> lowBandHighPass;
    std::unique_ptr<RangeCurve> freqCurve;
    double rate = -1.0;
    int32_t intRate = 0;
    float previousFreq = -1.0f;
    double targetCoefficient = 0.0;
    double lowState = 0.0;
    double highState = 0.0;
    double previousCoefficient = 0.0;
};
