#pragma once

#include "engine/Vst2Interface.h"
#include "engine/Vst2Library.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/*  One effect of a VST 2 library, presented as a framework plug-in instance.
    Only double-precision effects are hosted: processing goes through
    processDoubleReplacing, in place on the caller's buffer.

    Threads: creation, prepareToPlay, releaseResources, parameter writes and
    destruction on the message thread (or the worker that renders a save while
    the device leaves the effects alone); processBlock on the one thread that
    processes audio. The effect guards its own parameter writes against its
    processing; this class adds no lock.

    Parameters are the library's indexed parameters as hosted parameters (index
    order); an index the effect does not have is simply absent.
*/
class Vst2PluginInstance final : public juce::AudioPluginInstance
{
public:
    /** Loads the library, creates one effect, opens it and sets its rate and
        block size. Null with a reason when the library does not load, is no
        VST 2 effect (or a shell), or cannot process double precision. */
    static std::unique_ptr<Vst2PluginInstance> create (const juce::File& library, double sampleRate,
                                                       int blockSize, juce::String& errorText);

    ~Vst2PluginInstance() override;

    const juce::String getName() const override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override   { return true; }

    double getTailLengthSeconds() const override   { return 0.0; }
    bool acceptsMidi() const override              { return false; }
    bool producesMidi() const override             { return false; }
    bool hasEditor() const override                { return false; }
    juce::AudioProcessorEditor* createEditor() override   { return nullptr; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock&) override   {}
    void setStateInformation (const void*, int) override      {}

    /** The hosted effect (for diagnostics and tests); valid while this lives. */
    AEffect* getAEffect() const noexcept   { return effect; }

    /** The answer to every host request an effect may make. */
    static VstIntPtr VSTCALLBACK hostCallback (AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float opt);

private:
    class Parameter;

    Vst2PluginInstance (std::unique_ptr<Vst2Library>, AEffect*);

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) const;
    juce::String getEffectText (int opcode, int index = 0) const;
    void setRateAndBlockSize (double sampleRate, int blockSize);
    void suspend();

    // Channels the effect asks for beyond those of the caller's buffer read
    // silence and write into scratch memory sized in prepareToPlay.
    static constexpr int maxChannels = 32;
    void processChunk (juce::AudioBuffer<double>&, int start, int numSamples);

    std::unique_ptr<Vst2Library> library;
    AEffect* effect = nullptr;
    VstTimeInfo timeInfo {};
    bool resumed = false;

    juce::AudioBuffer<double> silentInputs, discardedOutputs;
    std::array<double*, maxChannels> inputPointers {}, outputPointers {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst2PluginInstance)
};
