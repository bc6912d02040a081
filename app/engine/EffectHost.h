#pragma once

#include "engine/EffectPresets.h"
#include "engine/StereoWidener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/*  The effect chain: the stereo stage, a three-band network of band splitters
    ("EFX4"), compressors ("EFX2") and mixers ("EFX6"), then the output limiter
    ("EFX5"), the delay ("EFX1") and the reverbs Room ("EFX8"), Hall ("EFX3") and
    Plate ("EFX7"), each stage running only while its parameter 0 says so.

    Threads: construction, selectPreset and resetGroup on the message thread;
    prepareToPlay and release on whichever thread starts or stops the pulling
    (the device's restarts, a save handing the device back), one at a time;
    processBlock and anyActive on the one thread that processes audio.
    Writers and the audio thread meet only in the plug-ins, which guard each
    parameter write and each block with a lock of their own, and in the
    atomics of `loaded` and the stereo stage. The owner destroys the host
    after the audio thread has stopped calling it.

    A save never runs this chain: it renders through a copy of its own
    (makeIndependentCopy), so that nothing the device or the window does to
    the playing chain reaches the saved sound.
*/
class EffectHost final
{
public:
    EffectHost();
    ~EffectHost();

    /** A chain of its own with this one's settings: sixteen new instances of
        the same plug-ins, every parameter and the stereo stage as they are
        here, prepared for the rate and block size. Null while this chain is
        not loaded or when an instance cannot be made. The settings must not
        change while it is made (a save's window is modal). The thread that
        will run the copy. */
    std::unique_ptr<EffectHost> makeIndependentCopy (double sampleRate, int blockSize);

    /** Creates the sixteen instances until all exist, then prepares them. */
    void prepareToPlay (double sampleRate, int blockSize);
    void release();

    /** Runs the chain in place on a two-channel block; only while loaded.
        Allocates nothing: a block longer than the prepared size runs in
        slices of that size. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** True when loaded and any stage would change the sound. */
    bool anyActive();

    void selectPreset (EffectPresetId id);
    void resetGroup (EffectGroup group);

    /** All sixteen instances exist; set once, never reset. Read by the callers. */
    std::atomic<bool> loaded { false };

private:
    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    struct CopyOf { const EffectHost& original; };
    explicit EffectHost (CopyOf);
    void copySettingsFrom (EffectHost& original);
    std::array<Instance*, 16> allInstances();

    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::String& name);
    bool createAllInstances();
    void prepareInstances (double sampleRate, int blockSize);
    void processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void runBandNetwork (juce::MidiBuffer& midi, int numSamples);
    void runIfOn (juce::AudioPluginInstance& stage, juce::MidiBuffer& midi);

    void selectReverb (int row);
    void selectMastering (int row);
    void selectStereo (int row);
    void writeLimiterPreset();

    static float getParameter (juce::AudioPluginInstance& instance, int index);
    static void setParameter (juce::AudioPluginInstance& instance, int index, float value);

    template <typename Function>
    void forEachInstance (Function&& function);

    juce::OwnedArray<juce::PluginDescription> knownTypes;
    StereoWidener stereo;
    Instance upperSplitter[2];
    Instance lowSplitter[2];
    Instance lowCompressor, midCompressor, highCompressor;
    Instance upperMixer[2];
    Instance outputMixer[2];
    Instance outputLimiter;
    Instance delay, room, hall, plate;
    // The block in double precision, converted once on the way in and once on
    // the way out; every stage after the stereo stage runs on it in place.
    juce::AudioBuffer<double> chainBuffer;
    int preparedBlockSize = 0;   // the longest block the buffers and plug-ins are ready for
    std::mutex preparing;        // prepareToPlay and release, from the device's thread or a save's

    // What the band network puts aside while it works on chainBuffer: the low
    // and the mid band, channel 0 left and 1 right.
    juce::AudioBuffer<double> lowBands, midBands;

    friend class EffectHostInspector;   // tests look at the instances

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectHost)
};
