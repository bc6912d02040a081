#pragma once

// A small VST 2 host for tests and benchmarks: loads a built plug-in library
// (EFX<n>.so from the staged Plugins folder) with dlopen, creates instances
// through its entry point with a fake host callback, and drives the
// dispatcher and the double-precision process call directly. Needs nothing
// but the VST 2 C interface; no JUCE.

#include "vst/VstInterface.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plugin_test
{
    /** The staged plug-in folder of this build. */
    std::string pluginFolder();

    /** Owns one dlopen handle. */
    class PluginLibrary
    {
    public:
        /** Loads <pluginFolder>/<fileName>.so, e.g. PluginLibrary ("EFX6"). */
        explicit PluginLibrary (const std::string& fileName);
        /** Loads a library by full path. */
        static PluginLibrary fromPath (const std::string& path);
        ~PluginLibrary();

        PluginLibrary (PluginLibrary&& other) noexcept;
        PluginLibrary& operator= (PluginLibrary&&) = delete;
        PluginLibrary (const PluginLibrary&) = delete;

        bool isLoaded() const noexcept              { return handle != nullptr; }
        const std::string& getError() const         { return error; }

        using EntryPoint = AEffect* (*) (audioMasterCallback);
        /** The exported entry point ("VSTPluginMain" or "main"); null when absent. */
        EntryPoint getEntryPoint (const char* symbol = "VSTPluginMain") const;

    private:
        struct FromPath {};
        PluginLibrary (FromPath, const std::string& path);

        void* handle = nullptr;
        std::string error;
    };

    /**
        The host side of the callback. Answers audioMasterVersion with
        `version` (2400 unless changed), audioMasterGetTime with `timeInfo`
        (or null when `provideTimeInfo` is false), the sample rate and block
        size with `sampleRate` and `blockSize`; counts every opcode it is asked.
    */
    class FakeHost
    {
    public:
        FakeHost();

        VstIntPtr version = 2400;
        bool provideTimeInfo = true;
        VstTimeInfo timeInfo {};
        double sampleRate = 44100.0;
        VstIntPtr blockSize = 512;
        std::map<int, int> requests;        // opcode -> count
        VstInt32 lastTimeFilter = 0;

        void setTempo (double bpm);

        /** The audioMasterCallback to hand to an entry point. The host
            reached is the one most recently made current (create does it). */
        static VstIntPtr callback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
        void makeCurrent() noexcept;

    private:
        VstIntPtr answer (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    };

    /** One plug-in instance; closes it (effClose) when destroyed. */
    class PluginInstance
    {
    public:
        /** Creates an instance through the library's entry point; check isValid(). */
        PluginInstance (const PluginLibrary& library, FakeHost& host, const char* entrySymbol = "VSTPluginMain");
        ~PluginInstance();

        PluginInstance (const PluginInstance&) = delete;
        PluginInstance& operator= (const PluginInstance&) = delete;

        bool isValid() const noexcept               { return effect != nullptr; }
        AEffect* get() const noexcept               { return effect; }

        VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

        // The usual host sequence: rate, block size, resume.
        void prepare (float sampleRate, VstInt32 blockSize = 512);
        void setSampleRate (float rate)             { dispatch (effSetSampleRate, 0, 0, nullptr, rate); }
        void setBlockSize (VstInt32 size)           { dispatch (effSetBlockSize, 0, size); }
        void resume()                               { dispatch (effMainsChanged, 0, 1); }
        void suspend()                              { dispatch (effMainsChanged, 0, 0); }

        void setParameter (VstInt32 index, float value);
        float getParameter (VstInt32 index);

        // Texts; each starts from a buffer filled with '#' so an untouched
        // text comes back as "#" * n (see untouched()).
        std::string parameterName (VstInt32 index);
        std::string parameterLabel (VstInt32 index);
        std::string parameterDisplay (VstInt32 index);
        std::string programName();
        std::optional<std::string> programNameIndexed (VstInt32 index);
        void setProgramName (const std::string& name);
        void setProgram (VstInt32 index)            { dispatch (effSetProgram, 0, index); }
        VstInt32 getProgram()                       { return (VstInt32) dispatch (effGetProgram); }
        std::string effectName();
        std::string vendorString();
        std::string productString();

        /** The record from effGetParameterProperties, or nothing when it answers false. */
        std::optional<VstParameterProperties> parameterProperties (VstInt32 index);

        /** Runs processDoubleReplacing on the given channel arrays (all of
            one length); the arrays may be the same for input and output. */
        void processDouble (std::vector<double*> inputs, std::vector<double*> outputs, VstInt32 frames);
        /** Runs processDoubleReplacing on separate buffers; returns the outputs. */
        std::vector<std::vector<double>> processDouble (const std::vector<std::vector<double>>& inputs);
        /** Runs the inputs through in blocks of blockSize frames. */
        std::vector<std::vector<double>> processDoubleInBlocks (const std::vector<std::vector<double>>& inputs, int blockSize);

        static constexpr char untouchedByte = '#';
        static constexpr size_t textBufferSize = 256;
        /** What a text query returns when the plug-in wrote nothing. */
        static std::string untouched()              { return std::string (textBufferSize - 1, untouchedByte); }

    private:
        std::string readText (VstInt32 opcode, VstInt32 index, VstIntPtr value = 0);

        FakeHost& host;
        AEffect* effect = nullptr;
    };

    // Signals made in the test.
    std::vector<double> sine (double frequency, double sampleRate, int frames, double amplitude = 1.0);
    std::vector<double> constant (double value, int frames);
    std::vector<double> whiteNoise (int frames, unsigned seed, double amplitude = 1.0);
    /** Root mean square of samples [from, to). */
    double rms (const std::vector<double>& signal, size_t from = 0, size_t to = SIZE_MAX);
}
