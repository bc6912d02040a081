/*
 * A minimal VST 2 host used by the tests. PluginLibrary owns a dlopen handle and looks up entry
 * points. PluginInstance calls an entry point with FakeHost::callback, then drives the dispatcher,
 * parameters and double-precision processing of the effect it gets back. FakeHost answers the
 * plug-in's host queries from public fields that tests set, and counts each opcode it receives. A
 * few free helpers build test signals and measure RMS.
 */
#include "host/PluginTestHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace plugin_test
{
    namespace
    {
        // The host that callback() falls back on while an effect has no user pointer yet, such as
        // during the entry-point call.
        FakeHost* currentHost = nullptr;
    }

    std::string pluginFolder()
    {
        // The folder path comes from a build-time macro.
        return CORVELA_PLUGIN_DIR;
    }

    //==========================================================================
    PluginLibrary::PluginLibrary (const std::string& fileName)
        : PluginLibrary (FromPath {}, pluginFolder() + "/" + fileName + ".so")
    {
    }

    // The FromPath tag keeps this path overload apart from the file-name constructor, since both
    // take a single string.
    PluginLibrary PluginLibrary::fromPath (const std::string& path)
    {
        return PluginLibrary (FromPath {}, path);
    }

    PluginLibrary::PluginLibrary (FromPath, const std::string& path)
    {
        // RTLD_NOW resolves every symbol during the load, so an unresolved one fails here instead
        // of partway through a test. RTLD_LOCAL keeps this library's symbols out of the way of
        // later loads.
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        // If dlerror has no message, error stays empty and isLoaded() alone reports the failure.
        if (handle == nullptr)
            if (const char* message = dlerror())
                error = message;
    }

    PluginLibrary::PluginLibrary (PluginLibrary&& other) noexcept
        : handle (other.handle), error (std::move (other.error))
    {
        // Only one object may call dlclose on a handle, so the moved-from object gives up its
        // handle.
        other.handle = nullptr;
    }

    PluginLibrary::~PluginLibrary()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    PluginLibrary::EntryPoint PluginLibrary::getEntryPoint (const char* symbol) const
    {
        if (handle == nullptr)
            return nullptr;

        // dlsym returns null for a missing symbol, which the caller sees as no entry point.
        return reinterpret_cast<EntryPoint> (dlsym (handle, symbol));
    }

    //==========================================================================
    FakeHost::FakeHost()
    {
        timeInfo.sampleRate = sampleRate;
        timeInfo.tempo = 120.0;
        timeInfo.timeSigNumerator = 4;
        timeInfo.timeSigDenominator = 4;
        // Both flags mark the tempo and time signature as valid from the start. setTempo ORs its
        // flag in and keeps the others.
        timeInfo.flags = kVstTempoValid | kVstTimeSigValid;
    }

    void FakeHost::setTempo (double bpm)
    {
        timeInfo.tempo = bpm;
        timeInfo.flags |= kVstTempoValid;
    }

    void FakeHost::makeCurrent() noexcept
    {
        currentHost = this;
    }

    VstIntPtr FakeHost::callback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
    {
        // The version query comes before the effect exists; afterwards the
        // effect's user field (the host's to use) names its host.
        auto* host = effect != nullptr && effect->user != nullptr ? static_cast<FakeHost*> (effect->user) : currentHost;
        // With neither a user pointer nor a current host, every query gets 0.
        return host != nullptr ? host->answer (effect, opcode, index, value, ptr, opt) : 0;
    }

    VstIntPtr FakeHost::answer (AEffect*, int opcode, int, VstIntPtr value, void*, float)
    {
        // Every opcode is counted, including ones that fall through to the default answer of 0.
        ++requests[opcode];

        switch (opcode)
        {
            case audioMasterVersion:        return version;
            case audioMasterGetTime:
                // Records the flags mask the plug-in passed, so tests can check which time fields
                // it asked for.
                lastTimeFilter = (VstInt32) value;
                // Copied on each query so that a rate set later by prepare() shows up in the
                // record.
                timeInfo.sampleRate = sampleRate;
                // The pointer refers to this host's own member, so it stays valid for as long as
                // the FakeHost exists.
                return provideTimeInfo ? reinterpret_cast<VstIntPtr> (&timeInfo) : 0;
            // The cast truncates, so 44100.5 is reported as 44100.
            case audioMasterGetSampleRate:  return (VstIntPtr) sampleRate;
            case audioMasterGetBlockSize:   return blockSize;
            default:                        return 0;
        }
    }

    //==========================================================================
    PluginInstance::PluginInstance (const PluginLibrary& library, FakeHost& fakeHost, const char* entrySymbol)
        : host (fakeHost)
    {
        if (auto entry = library.getEntryPoint (entrySymbol))
        {
            // The plug-in may call back, for example with the version query, before effect->user
            // is set, so this host must already be the current one.
            host.makeCurrent();
            effect = entry (&FakeHost::callback);

            if (effect != nullptr)
            {
                // From here on, callbacks reach this host even if another FakeHost later becomes
                // current.
                effect->user = &host;
                // effOpen is sent only when an effect exists, matching the destructor, which sends
                // effClose only in that case.
                dispatch (effOpen);
            }
        }
    }

    PluginInstance::~PluginInstance()
    {
        if (effect != nullptr)
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
    }

    // The effect is dereferenced without a check, so callers must first confirm isValid().
    // setParameter and getParameter have the same requirement.
    VstIntPtr PluginInstance::dispatch (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void PluginInstance::prepare (float sampleRate, VstInt32 blockSize)
    {
        host.sampleRate = sampleRate;
        host.blockSize = blockSize;
        setSampleRate (sampleRate);
        setBlockSize (blockSize);
        resume();
    }

    void PluginInstance::setParameter (VstInt32 index, float value)
    {
        effect->setParameter (effect, index, value);
    }

    float PluginInstance::getParameter (VstInt32 index)
    {
        return effect->getParameter (effect, index);
    }

    std::string PluginInstance::readText (VstInt32 opcode, VstInt32 index, VstIntPtr value)
    {
        char buffer[textBufferSize];
        // The buffer is filled with the marker byte and the last byte is set to zero, so if the
        // plug-in writes nothing the result is exactly untouched(). If it does write, the string
        // ends at the plug-in's own terminator.
        std::memset (buffer, untouchedByte, sizeof (buffer));
        buffer[textBufferSize - 1] = 0;
        dispatch (opcode, index, value, buffer);
        return buffer;
    }

    std::string PluginInstance::parameterName (VstInt32 index)     { return readText (effGetParamName, index); }
    std::string PluginInstance::parameterLabel (VstInt32 index)    { return readText (effGetParamLabel, index); }
    std::string PluginInstance::parameterDisplay (VstInt32 index)  { return readText (effGetParamDisplay, index); }
    std::string PluginInstance::programName()                      { return readText (effGetProgramName, 0); }
    std::string PluginInstance::effectName()                       { return readText (effGetEffectName, 0); }
    std::string PluginInstance::vendorString()                     { return readText (effGetVendorString, 0); }
    std::string PluginInstance::productString()                    { return readText (effGetProductString, 0); }

    std::optional<std::string> PluginInstance::programNameIndexed (VstInt32 index)
    {
        char buffer[textBufferSize];
        std::memset (buffer, untouchedByte, sizeof (buffer));
        buffer[textBufferSize - 1] = 0;

        // A zero return gives no value at all, whatever the buffer now holds.
        if (dispatch (effGetProgramNameIndexed, index, 0, buffer) == 0)
            return std::nullopt;

        return std::string (buffer);
    }

    void PluginInstance::setProgramName (const std::string& name)
    {
        // Copied with a terminator because the dispatcher takes a writable pointer.
        std::vector<char> text (name.begin(), name.end());
        text.push_back (0);
        dispatch (effSetProgramName, 0, 0, text.data());
    }

    std::optional<VstParameterProperties> PluginInstance::parameterProperties (VstInt32 index)
    {
        VstParameterProperties properties;
        // A recognisable fill lets tests tell which fields the plug-in wrote and which it left
        // alone.
        std::memset (&properties, 0x5a, sizeof (properties));

        if (dispatch (effGetParameterProperties, index, 0, &properties) == 0)
            return std::nullopt;

        return properties;
    }

    void PluginInstance::processDouble (std::vector<double*> inputs, std::vector<double*> outputs, VstInt32 frames)
    {
        effect->processDoubleReplacing (effect, inputs.data(), outputs.data(), frames);
    }

    std::vector<std::vector<double>> PluginInstance::processDouble (const std::vector<std::vector<double>>& inputs)
    {
        const int frames = inputs.empty() ? 0 : (int) inputs.front().size();
        // An empty input still gives a block size of 1, so the loop below makes one zero-frame
        // call.
        return processDoubleInBlocks (inputs, std::max (frames, 1));
    }

    std::vector<std::vector<double>> PluginInstance::processDoubleInBlocks (const std::vector<std::vector<double>>& inputs,
                                                                            int blockSize)
    {
        const size_t frames = inputs.empty() ? 0 : inputs.front().size();
        std::vector<std::vector<double>> in (inputs);
        // Pads missing input channels with silent ones of the same length and drops any extras, so
        // a mono input to a stereo-in effect gets a zero second channel. Negative channel counts
        // are treated as zero.
        in.resize ((size_t) std::max (effect->numInputs, 0), std::vector<double> (frames, 0.0));
        std::vector<std::vector<double>> out ((size_t) std::max (effect->numOutputs, 0), std::vector<double> (frames, 0.0));

        std::vector<double*> inPointers (in.size()), outPointers (out.size());
        size_t start = 0;

        // Because this is a do-while, zero frames still makes one call with n = 0.
        do
        {
            // For example, 1000 frames with a block size of 512 gives blocks of 512 and then 488.
            const auto n = (VstInt32) std::min ((size_t) blockSize, frames - start);

            // The pointers are moved forward to each block's start, so every call writes into its
            // own slice of the whole output.
            for (size_t c = 0; c < in.size(); ++c)
                inPointers[c] = in[c].data() + start;

            for (size_t c = 0; c < out.size(); ++c)
                outPointers[c] = out[c].data() + start;

            processDouble (inPointers, outPointers, n);
            start += (size_t) n;
        }
        while (start < frames);

        return out;
    }

    //==========================================================================
    std::vector<double> sine (double frequency, double sampleRate, int frames, double amplitude)
    {
        std::vector<double> signal ((size_t) frames);

        // The phase is computed from the sample index each time, so no error builds up over long
        // signals.
        for (int i = 0; i < frames; ++i)
            signal[(size_t) i] = amplitude * std::sin (2.0 * M_PI * frequency * i / sampleRate);

        return signal;
    }

    std::vector<double> constant (double value, int frames)
    {
        return std::vector<double> ((size_t) frames, value);
    }

    std::vector<double> whiteNoise (int frames, unsigned seed, double amplitude)
    {
        // A fixed seed makes the noise the same on every run.
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> distribution (-amplitude, amplitude);
        std::vector<double> signal ((size_t) frames);

        for (auto& sample : signal)
            sample = distribution (generator);

        return signal;
    }

    double rms (const std::vector<double>& signal, size_t from, size_t to)
    {
        to = std::min (to, signal.size());

        // An empty or inverted range gives 0 and never divides by zero.
        if (from >= to)
            return 0.0;

        double sum = 0.0;

        for (size_t i = from; i < to; ++i)
            sum += signal[i] * signal[i];

        return std::sqrt (sum / (double) (to - from));
    }
}
