/*
 * Gives tests a view of an EffectHost's internals and a controlled setting for it.
 * EffectHostInspector lists the host's sixteen plug-in instances by Slot and reads or writes their
 * hosted parameters, so tests can look at one instance by name. InstallFolder writes a registry
 * file naming a temporary install folder and points the environment at it for its own lifetime,
 * then copies the probe effect into its Plugins folder. logOf reaches a probe instance's own log
 * through a vendor request, HeldLibrary keeps the probe library open to read its counters, and
 * fillTestBlock makes a known stereo input.
 */
#pragma once

#include "engine/EffectHost.h"
#include "engine/Vst2PluginInstance.h"
#include "engine/probe/ProbeLog.h"
#include "support/TestEnvironment.h"

#include <array>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

/** Looks inside an EffectHost: its sixteen instances in declaration order and
    its stereo stage. */
class EffectHostInspector
{
public:
    /* The order of these names must match the order of the array built by instances(), since a
       Slot is used directly as an index into it; numSlots is the count, 16. */
    enum Slot
    {
        upperSplitterL, upperSplitterR, lowSplitterL, lowSplitterR,
        lowCompressor, midCompressor, highCompressor,
        upperMixerL, upperMixerR, outputMixerL, outputMixerR,
        outputLimiter, delay, room, hall, plate,
        numSlots
    };

    /* Raw pointers into the host's own unique_ptrs; an entry is null where the host holds no
       instance in that member. */
    static std::array<juce::AudioPluginInstance*, numSlots> instances (EffectHost& host)
    {
        return { host.upperSplitter[0].get(), host.upperSplitter[1].get(),
                 host.lowSplitter[0].get(), host.lowSplitter[1].get(),
                 host.lowCompressor.get(), host.midCompressor.get(), host.highCompressor.get(),
                 host.upperMixer[0].get(), host.upperMixer[1].get(),
                 host.outputMixer[0].get(), host.outputMixer[1].get(),
                 host.outputLimiter.get(), host.delay.get(), host.room.get(), host.hall.get(), host.plate.get() };
    }

    static juce::AudioPluginInstance& instance (EffectHost& host, Slot slot)
    {
        /* Dereferences the pointer unchecked, so the host must hold that instance, as after a
           successful load. */
        return *instances (host)[(size_t) slot];
    }

    static StereoWidener& stereo (EffectHost& host)   { return host.stereo; }
    static int numKnownTypes (EffectHost& host)       { return host.knownTypes.size(); }
    static juce::String knownTypeName (EffectHost& host, int i)   { return host.knownTypes[i]->name; }

    /* Reads a hosted parameter's value, or 0 when the instance has no hosted parameter at that
       index, so a snapshot over a fixed index range needs no bounds check. */
    static float parameter (EffectHost& host, Slot slot, int index)
    {
        if (auto* p = instance (host, slot).getHostedParameter (index))
            return p->getValue();
        return 0.0f;
    }

    static void setParameter (EffectHost& host, Slot slot, int index, float value)
    {
        /* An index with no hosted parameter is ignored without any sign. */
        if (auto* p = instance (host, slot).getHostedParameter (index))
            p->setValue (value);
    }
};

namespace effect_host_testing
{
    constexpr double rate = 48000.0;

    /** The probe's record of what its host did, through its vendor request. */
    inline probe::Log& logOf (juce::AudioPluginInstance& instance)
    {
        /* The instance must really be a Vst2PluginInstance, as the static_cast does no check. */
        auto* effect = static_cast<Vst2PluginInstance&> (instance).getAEffect();
        /* The dispatcher's return value is taken as the address of the probe's log, so the log
           lives inside the loaded plug-in and is read in place. */
        return *reinterpret_cast<probe::Log*> (effect->dispatcher (effect, effVendorSpecific, probe::logRequest,
                                                                   0, nullptr, 0.0f));
    }

    /** An install folder with a "Plugins" folder, made the program's install
        path through the machine registry file for the scope. */
    class InstallFolder
    {
    public:
        InstallFolder()
        {
            /* The registry file is written before the environment variable is set, so the path
               always names a complete file. */
            registryFile().replaceWithText ("InstallPath=" + folder.get().getFullPathName() + "\n");
            /* Members are built in declaration order, so the folder exists before this body runs
               and is destroyed only after the environment holder. */
            registry = std::make_unique<testing_support::ScopedEnvironment> (
                "CORVELA_REGISTRY_FILE", registryFile().getFullPathName().toStdString());
        }

        juce::File plugins() const   { return folder.child ("Plugins"); }

        /** Copies the probe effect into Plugins under the names "EFX<n>.so". */
        void installProbes (std::initializer_list<int> numbers) const
        {
            /* Creates Plugins on demand, so probes can be installed into a fresh folder; the same
               number given twice copies onto the same file. */
            plugins().createDirectory();
            for (int n : numbers)
                juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (plugins().getChildFile ("EFX" + juce::String (n) + ".so"));
        }

        void installAllProbes() const   { installProbes ({ 1, 2, 3, 4, 5, 6, 7, 8 }); }

    private:
        juce::File registryFile() const   { return folder.child ("registry.conf"); }

        testing_support::TempFolder folder;
        std::unique_ptr<testing_support::ScopedEnvironment> registry;
    };

    /** Keeps a library loaded for the scope, so that its process-wide counters
        outlive the host's own loading and unloading. */
    class HeldLibrary
    {
    public:
        /* A null handle means the open failed; the counters then report -1. */
        explicit HeldLibrary (const juce::File& file)
            : handle (::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) {}
        ~HeldLibrary()   { if (handle != nullptr) ::dlclose (handle); }

        /* Read straight from the library's exported functions, so the counts span every load the
           host makes while this object holds the library. */
        int instancesCreated() const   { return call ("probeInstancesCreated"); }
        int instancesAlive() const     { return call ("probeInstancesAlive"); }

    private:
        int call (const char* name) const
        {
            auto function = reinterpret_cast<int (*)()> (::dlsym (handle, name));
            /* -1 means the symbol was not found, which tests can tell apart from a real count of
               zero. */
            return function != nullptr ? function() : -1;
        }

        void* handle;
    };

    /** A stereo test block: a tone on the left, a quieter one on the right. */
    inline void fillTestBlock (juce::AudioBuffer<float>& buffer, int offset, double sampleRate)
    {
        /* The buffer needs at least two channels; offset continues the tones' phase from a
           previous block, so consecutive blocks form one unbroken signal. */
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (offset + i) / sampleRate;
            /* 440 Hz at amplitude 0.5 on the left, 660 Hz at 0.25 on the right, so a swap or mix
               of the channels changes the output. */
            buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)));
            buffer.setSample (1, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t)));
        }
    }
}
