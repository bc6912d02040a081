#pragma once

#include "framework/IntRangeCurve.h"
#include "framework/ProgramParameterEffect.h"
#include "framework/ProgramRecord.h"

#include <atomic>
#include <memory>

/** The "Init" program: LEVEL A, LEVEL B, PAN A, PAN B, all at the centre. */
class MixerProgram final : public ProgramRecord<4, 24>
{
public:
    MixerProgram() : ProgramRecord ({ 0.5f, 0.5f, 0.5f, 0.5f }) {}
};

/**
    Two inputs (A and B) scaled by their levels and spread over two outputs by
    their pans; levels and pans move linearly across each block, so a change
    never clicks. Parameters 1 to 4 (index 0 is counted but not stored).
    At the defaults each output carries half of A plus half of B, which takes
    back the band splitter's factor of two in the host's band network.

    Threads: setParameter and processDoubleReplacing hold instanceLock; the
    live values are atomics read by the displays without it.
*/
class Mixer final : public ProgramParameterEffect<MixerProgram, 1>
{
public:
    explicit Mixer (audioMasterCallback audioMaster);
    ~Mixer() override = default;

    enum Parameter { levelAIndex = 1, levelBIndex, panAIndex, panBIndex };

    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void displayForValue (VstInt32 index, float value, char* text) override;

    int getNumInputBuses() override                     { return 2; }
    int getNumOutputBuses() override                    { return 1; }
    int getNumChannelsPerInputBus() override            { return 1; }
    int getNumChannelsPerOutputBus() override           { return 2; }
    int getInputBusOfChannel (int channel) override     { return channel; }
    int getOutputBusOfChannel (int channel) override    { return channel; }

private:
    void writePan (float value, char* text) const noexcept;

    std::unique_ptr<IntRangeCurve> panCurve;
    double previousGainA = 0.0;
    double previousGainB = 0.0;
    double previousPanA = 0.0;
    double previousPanB = 0.0;
};
