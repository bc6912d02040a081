/*
 * Declares the plate's default program and the Plate effect, whose network, curves, fade and ready
 * flag are rebuilt per sample rate. It also keeps the last pushed targets, so unchanged values are
 * not sent again.
 */
#pragma once

#include "PlateReverbNetwork.h"
#include "framework/IntRangeCurve.h"
#include "framework/OnOffFade.h"
#include "framework/ProgramRecord.h"
#include "framework/RangeCurve.h"
#include "reverb-effect/DecayCurves.h"
#include "reverb-effect/ReverbEffectBase.h"

#include <array>
#include <memory>
#include <vector>

// The plate reverb (EFX7). It shares the Hall's unique ID.

class PlateProgram final : public ProgramRecord<6, 24>
{
public:
    // Defaults in table order: On/Off 1, Decay 0.7, PreDelay 0.5, Tone 0.5, Mix 0.5, D Mix 1.
    PlateProgram() : ProgramRecord ({ 1.0f, 0.7f, 0.5f, 0.5f, 0.5f, 1.0f }) {}
};

class Plate final : public ReverbEffectBase<PlateProgram>
{
public:
    explicit Plate (audioMasterCallback audioMaster);

    void setSampleRate (float newRate) override;
    void resume() override;
    void setBlockSize (VstInt32 newSize) override;
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 numSamples) override;

protected:
    int preDelaySamplesFor (float value) const override;

private:
    void buildCurves();
    void updateTargets (float decay, float tone, float mix);

    corvela::reverb::PlateReverbNetwork network;
    // -1 until a rate has been set.
    double rate = -1.0;

    std::unique_ptr<IntRangeCurve> preDelayCurve;
    std::unique_ptr<DecayCurves> decayCurves;
    std::unique_ptr<RangeCurve> tonePoleCurve, mixCurve;
    OnOffFade fade;
    bool ready = false;   // the network runs at the rate

    // -1 so the first block pushes all three targets.
    float previousMix = -1.0f, previousDecay = -1.0f, previousTone = -1.0f;
};
