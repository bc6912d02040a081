/*
 * A stereo effect template that Room and Hall share: it owns an EarlyLateReverbProcessor and gives
 * it the host's rate, block size, resets and audio. Every call that touches the processor holds
 * the base's recursive instanceLock, so a rate change cannot land mid-block. Each block reads the
 * nine live parameter values in index order and passes them on with the channel arrays. A new rate
 * prepares the processor, reserves room for the current block size, then resets through resume().
 */
#pragma once

#include "EarlyLateReverbProcessor.h"
#include "ReverbEffectBase.h"
#include "framework/ScopedFlushToZero.h"

#include <algorithm>
#include <mutex>

// Room and Hall: the same effect over the shared network, each with its
// program record, names, unique ID and Voicing.

template <class Program>
class EarlyLateReverbEffect : public ReverbEffectBase<Program>
{
public:
    using Base = ReverbEffectBase<Program>;

    // Everything that tells Room from Hall; the processor keeps `voicing` by reference, so it must
    // outlive the effect.
    struct Identity
    {
        const char* effectName;
        VstInt32 uniqueId;
        const typename Base::ParameterTable& parameters;
        const EarlyLateReverbProcessor::Voicing& voicing;
        bool resumeAsksHost; // Room goes on to the SDK's resume, Hall only clears
    };

    EarlyLateReverbEffect (audioMasterCallback master, const Identity& identity)
        : Base (master, identity.effectName, identity.parameters),
          processor (identity.voicing),
          resumeAsksHost (identity.resumeAsksHost)
    {
        // Runs after the processor is constructed, since members are built before this body.
        this->loadProgram (0);
        this->setNumInputs (2);
        this->setNumOutputs (2);
        this->setUniqueID (identity.uniqueId);
        this->canDoubleReplacing (true);
    }

    void setSampleRate (float newRate) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        // `rate` starts at -1, so the first usable rate always prepares; repeating the current
        // rate skips a rebuild and the tail reset that resume() would cause.
        if ((double) newRate == rate)
            return;

        rate = newRate;
        this->sampleRate = newRate;
        // Index 0 is On/Off, so the fade starts in the effect's current on or off state.
        processor.prepare (rate, this->liveValue (0));
        processor.reserve (this->getBlockSize());
        // resume() takes instanceLock again, which works only because the mutex is recursive.
        this->resume();
    }

    void resume() override
    {
        {
            const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
            // The lock is released before the SDK's resume is called.
            processor.reset();
        }
        if (resumeAsksHost)
            AudioEffectX::resume();
    }

    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 numSamples) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        const ScopedFlushToZero flushToZero;

        // Braced in LiveValues order: onOff, decay, preDelay, tone, mix, dim, height, diffusion,
        // direct.
        const EarlyLateReverbProcessor::LiveValues live {
            this->liveValue (0), this->liveValue (1), this->liveValue (2),
            this->liveValue (3), this->liveValue (4), this->liveValue (5),
            this->liveValue (6), this->liveValue (7), this->liveValue (8)
        };
        // A negative count from the host becomes an empty block.
        const int n = std::max (0, (int) numSamples);
        // When not ready the input is copied through; when ready but an array is null, the outputs
        // are left as they were.
        if (! processor.isReady())
            this->passThrough (inputs, outputs, n);
        else if (inputs != nullptr && outputs != nullptr)
            processor.process (inputs, outputs, n, live);
    }

    void setBlockSize (VstInt32 newSize) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        AudioEffectX::setBlockSize (newSize);
        processor.reserve (newSize);
    }

protected:
    int preDelaySamplesFor (float value) const override
    {
        // Before any rate has been set, `rate` is still -1, so the display falls back to the
        // base's sampleRate.
        return processor.preDelaySamplesFor (value, rate > 0.0 ? rate : (double) this->getSampleRate());
    }

private:
    EarlyLateReverbProcessor processor;
    const bool resumeAsksHost;
    double rate = -1.0;
};

// The parameters Room and Hall share; only the dry gain's name differs.
template <class Program>
constexpr typename ReverbEffectBase<Program>::ParameterTable earlyLateParameters (const char* directName)
{
    using Effect = ReverbEffectBase<Program>;
    // Rows 0 to 4 follow the common layout; 5 to 8 are the early-reflection controls, and only row
    // 8's name is passed in.
    return {{ Effect::parameter (0, "On/Off"), Effect::parameter (1, "Decay"), Effect::parameter (2, "PreDelay", "ms"),
              Effect::parameter (3, "Tone"), Effect::parameter (4, "Mix"), Effect::parameter (5, "Dim"),
              Effect::parameter (6, "Height"), Effect::parameter (7, "Diff"), Effect::parameter (8, directName) }};
}
