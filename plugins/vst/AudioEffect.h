#pragma once

#include "vst/VstInterface.h"

#include <atomic>

class AudioEffect;

/** Made by each plug-in library: its one effect class, created with new. The
    entry points (PluginEntry.cpp) own the call; the host owns the result. */
AudioEffect* createEffectInstance (audioMasterCallback audioMaster);

/**
    The base of every effect: the bridge between the host's AEffect record and
    a C++ object, and the VST 1 part of the opcode set.

    The AEffect record lives inside the object; its `object` field points back
    at it, and its function pointers are trampolines that catch every exception
    (nothing may unwind into the host). The record's resvd1, resvd2 and user
    fields belong to the host and are never touched.

    Threads: the host's message thread creates, configures and deletes the
    object (dispatcher, setParameter); its audio thread calls the process
    functions. Derived classes serialise the two with their own lock.
*/
class AudioEffect
{
public:
    AudioEffect (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect() = default;

    AudioEffect (const AudioEffect&) = delete;
    AudioEffect& operator= (const AudioEffect&) = delete;

    /** Answers one host request; 0 for any opcode the effect does not know.
        effClose deletes the object. */
    virtual VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    AEffect* getAeffect() noexcept                  { return &cEffect; }

    // Parameters
    virtual void setParameter (VstInt32 index, float value)    { (void) index; (void) value; }
    virtual float getParameter (VstInt32 index)                { (void) index; return 0.0f; }
    // The text queries leave the host's text untouched for an index the
    // effect does not know; the dispatcher never passes them a null text.
    virtual void getParameterLabel (VstInt32 index, char* label)    { (void) index; (void) label; }
    virtual void getParameterDisplay (VstInt32 index, char* text)   { (void) index; (void) text; }
    virtual void getParameterName (VstInt32 index, char* text)      { (void) index; (void) text; }

    // Programs
    /** Ignores indexes outside 0 .. numPrograms - 1, so the current program
        always names a record that exists. */
    virtual void setProgram (VstInt32 program);
    virtual VstInt32 getProgram()                   { return curProgram.load(); }
    virtual void setProgramName (char* name)        { (void) name; }
    virtual void getProgramName (char* name)        { *name = 0; }

    // State changes
    virtual void setSampleRate (float newRate)      { sampleRate = newRate; }
    virtual void setBlockSize (VstInt32 newSize)    { blockSize = newSize; }
    virtual void suspend()                          {}
    virtual void resume()                           {}
    virtual void open()                             {}
    virtual void close()                            {}
    virtual VstInt32 getChunk (void** data, bool isPreset)          { (void) data; (void) isPreset; return 0; }
    virtual VstInt32 setChunk (void* data, VstInt32 byteSize, bool isPreset) { (void) data; (void) byteSize; (void) isPreset; return 0; }

    // Audio
    virtual void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
    {
        (void) inputs; (void) outputs; (void) sampleFrames;
    }

    float getSampleRate() const noexcept            { return sampleRate; }
    VstInt32 getBlockSize() const noexcept          { return blockSize; }

    /** The rates a host may set: finite and within what an audio device can
        run. Others are ignored by the dispatcher, so no effect ever sizes its
        buffers from 0, a negative or an absurd rate. */
    static bool isUsableSampleRate (float rate) noexcept;

    // Set-up of the AEffect record, called from the constructors
    void setUniqueID (VstInt32 id)                  { cEffect.uniqueID = id; }
    void setNumInputs (VstInt32 inputs)             { cEffect.numInputs = inputs; }
    void setNumOutputs (VstInt32 outputs)           { cEffect.numOutputs = outputs; }
    void setInitialDelay (VstInt32 delay)           { cEffect.initialDelay = delay; }
    void canProcessReplacing (bool state = true)    { setFlag (effFlagsCanReplacing, state); }
    void canDoubleReplacing (bool state = true)     { setFlag (effFlagsCanDoubleReplacing, state); }
    void programsAreChunks (bool state = true)      { setFlag (effFlagsProgramChunks, state); }

    // Texts, in the formats hosts expect
    void float2string (float value, char* text, VstInt32 maxLen) const noexcept;
    void int2string (VstInt32 value, char* text, VstInt32 maxLen) const noexcept;
    void dB2string (float value, char* text, VstInt32 maxLen) const noexcept;
    /** A length in samples as milliseconds at this object's sampleRate. */
    void ms2string (float samples, char* text, VstInt32 maxLen) const noexcept;

protected:
    VstIntPtr callHost (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    audioMasterCallback audioMaster;
    AEffect cEffect {};
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    std::atomic<VstInt32> curProgram { 0 };

private:
    void setFlag (VstInt32 flag, bool state);
};
