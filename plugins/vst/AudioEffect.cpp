/*
 * The host-facing side of an effect: the constructor fills the C record the host calls through and
 * points its `object` field back at this instance. Each C entry recovers the instance from that
 * field and forwards the call inside a try block, so no exception reaches the host. Audio entries
 * run only when every declared channel pointer is present, and a negative length becomes zero.
 * dispatcher() turns opcodes into virtual calls, guards text pointers and program and rate ranges,
 * and deletes the instance on close. The text helpers delegate to VstText, with milliseconds using
 * the stored sampleRate.
 */
#include "vst/AudioEffect.h"
#include "vst/VstText.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Reads the pointer the constructor stored; a null record gives null.
    AudioEffect* effectOf (AEffect* effect) noexcept
    {
        return effect != nullptr ? static_cast<AudioEffect*> (effect->object) : nullptr;
    }

    // The C entries of the record. Nothing may unwind into the host, and a
    // negative block length from a confused host counts as an empty block.
    VstIntPtr dispatchTrampoline (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt) noexcept
    {
        try
        {
            if (auto* self = effectOf (effect))
                return self->dispatcher (opcode, index, value, ptr, opt);
        }
        catch (...)
        {
        }

        // Also the answer when the record carries no instance.
        return 0;
    }

    void setParameterTrampoline (AEffect* effect, int index, float value) noexcept
    {
        try
        {
            if (auto* self = effectOf (effect))
                self->setParameter (index, value);
        }
        catch (...)
        {
        }
    }

    float getParameterTrampoline (AEffect* effect, int index) noexcept
    {
        try
        {
            if (auto* self = effectOf (effect))
                return self->getParameter (index);
        }
        catch (...)
        {
        }

        // Returned for a null record or a thrown exception.
        return 0.0f;
    }

    // The accumulating process call of VST 1; nothing here supports it.
    void processTrampoline (AEffect*, float**, float**, int) noexcept
    {
    }

    // A host that hands over no channel arrays has nothing to be processed;
    // no effect has to guard its channel reads against that.
    template <typename Sample>
    bool hasChannels (const AEffect* effect, Sample** inputs, Sample** outputs) noexcept
    {
        if (inputs == nullptr || outputs == nullptr)
            return false;

        // Only the first numInputs and numOutputs pointers are checked, so the record's channel
        // counts decide how many are read.
        for (int c = 0; c < effect->numInputs; ++c)
            if (inputs[c] == nullptr)
                return false;

        for (int c = 0; c < effect->numOutputs; ++c)
            if (outputs[c] == nullptr)
                return false;

        return true;
    }

    void processReplacingTrampoline (AEffect* effect, float** inputs, float** outputs, int sampleFrames) noexcept
    {
        try
        {
            // Negative lengths become 0: a host's -5 gives an empty block.
            if (auto* self = effectOf (effect); self != nullptr && hasChannels (effect, inputs, outputs))
                self->processReplacing (inputs, outputs, std::max (sampleFrames, 0));
        }
        catch (...)
        {
        }
    }

    void processDoubleReplacingTrampoline (AEffect* effect, double** inputs, double** outputs, int sampleFrames) noexcept
    {
        try
        {
            if (auto* self = effectOf (effect); self != nullptr && hasChannels (effect, inputs, outputs))
                self->processDoubleReplacing (inputs, outputs, std::max (sampleFrames, 0));
        }
        catch (...)
        {
        }
    }
}

AudioEffect::AudioEffect (audioMasterCallback master, VstInt32 programCount, VstInt32 parameterCount)
    : audioMaster (master),
      numPrograms (programCount),
      numParams (parameterCount)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchTrampoline;
    cEffect.process = processTrampoline;
    cEffect.setParameter = setParameterTrampoline;
    cEffect.getParameter = getParameterTrampoline;
    cEffect.numPrograms = programCount;
    cEffect.numParams = parameterCount;
    // Defaults that an effect can change after construction.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.float1 = 1.0f;     // I/O ratio
    // The link that effectOf follows in every trampoline.
    cEffect.object = this;
    cEffect.uniqueID = CCONST ('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingTrampoline;
    cEffect.processDoubleReplacing = processDoubleReplacingTrampoline;

    canProcessReplacing();
}

VstIntPtr AudioEffect::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Only the text opcodes read this, each after a null check.
    auto* text = static_cast<char*> (ptr);

    switch (opcode)
    {
        case effOpen:               open(); return 0;
        // The instance is gone after this line, so nothing may follow that touches it.
        case effClose:              close(); delete this; return 1;
        // An out-of-range index is ignored, and so is every index when numPrograms is 0.
        case effSetProgram:         if (value >= 0 && value < numPrograms) setProgram ((VstInt32) value); return 0;
        case effGetProgram:         return getProgram();
        case effSetProgramName:     if (text != nullptr) setProgramName (text); return 0;
        case effGetProgramName:     if (text != nullptr) getProgramName (text); return 0;
        case effGetParamLabel:      if (text != nullptr) getParameterLabel (index, text); return 0;
        case effGetParamDisplay:    if (text != nullptr) getParameterDisplay (index, text); return 0;
        case effGetParamName:       if (text != nullptr) getParameterName (index, text); return 0;
        // A zero, negative, NaN or oversized rate never reaches setSampleRate.
        case effSetSampleRate:      if (isUsableSampleRate (opt)) setSampleRate (opt); return 0;
        case effSetBlockSize:       setBlockSize ((VstInt32) value); return 0;
        // Zero suspends; any other value resumes.
        case effMainsChanged:       if (value == 0) suspend(); else resume(); return 0;
        // A null destination yields a zero-length chunk.
        case effGetChunk:           return ptr != nullptr ? getChunk (static_cast<void**> (ptr), index != 0) : 0;
        case effSetChunk:           return setChunk (ptr, (VstInt32) value, index != 0);
        default:                    return 0;
    }
}

void AudioEffect::setProgram (VstInt32 program)
{
    if (program >= 0 && program < numPrograms)
        curProgram = program;
}

bool AudioEffect::isUsableSampleRate (float rate) noexcept
{
    // From 1 kHz (below any audio device) to 768 kHz (the highest rate
    // interfaces offer); anything else is a broken host value.
    return std::isfinite (rate) && rate >= 1000.0f && rate <= 768000.0f;
}

VstIntPtr AudioEffect::callHost (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a host callback every query answers 0.
    return audioMaster != nullptr ? audioMaster (&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag (VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~(VstIntPtr) flag;
}

void AudioEffect::float2string (float value, char* text, VstInt32 maxLen) const noexcept
{
    VstText::float2string (value, text, maxLen);
}

void AudioEffect::int2string (VstInt32 value, char* text, VstInt32 maxLen) const noexcept
{
    VstText::int2string (value, text, maxLen);
}

void AudioEffect::dB2string (float value, char* text, VstInt32 maxLen) const noexcept
{
    VstText::dB2string (value, text, maxLen);
}

void AudioEffect::ms2string (float samples, char* text, VstInt32 maxLen) const noexcept
{
    // The count is turned into milliseconds at the stored rate.
    VstText::ms2string (samples, sampleRate, text, maxLen);
}
