// Every built plug-in through the test host's dlopen path, in the host's
// shape: 512-frame double blocks, processed in place, on 60 s of stereo noise
// followed by 30 s of silence at 44.1 kHz. Prints ns per stereo frame for the
// noise and for the silence, the realtime factor, and the same figures for a
// comparable ffmpeg or sox filter run over the same samples (its decode-only
// run subtracted). Silence must not cost more than 1.5x the noise: a slower
// silence means denormals are being processed. Exit status 1 when it does or
// when a tool fails.
//
// Adding an effect: one row in `effects` below: its name, its file, the
// parameters to set after preparing (index, normalised value), and a peer
// command line ("{in}" is the WAV file of the same samples).

#include "../BenchSupport.h"
#include "host/PluginTestHost.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace bench_support;
    using namespace plugin_test;

    struct Peer
    {
        std::string label;                  // what the peer does, for the table
        std::vector<std::string> command;   // argument vector; "{in}" is the input WAV
    };

    struct Effect
    {
        std::string name;
        std::string file;                                // EFX<n>, looked up in the Plugins folder
        std::vector<std::pair<VstInt32, float>> parameters;
        Peer peer;
    };

    const std::vector<Effect> effects = {
        { "Mixer", "EFX6", {},
          { "ffmpeg pan (both inputs halved into each output)",
            { "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", "{in}",
              "-af", "pan=stereo|c0=0.5*c0+0.5*c1|c1=0.5*c0+0.5*c1", "-f", "null", "-" } } },
        { "Isolator", "EFX4", { { 1, 0.194094f } },
          { "ffmpeg acrossover 1500 Hz, 2nd order",
            { "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", "{in}",
              "-filter_complex", "[0:a]acrossover=split=1500:order=2nd[lo][hi]",
              "-map", "[lo]", "-f", "null", "-", "-map", "[hi]", "-f", "null", "-" } } },
        { "Room", "EFX8", {}, { "sox reverb (its defaults)", { "sox", "-V1", "{in}", "-n", "reverb" } } },
        { "Hall", "EFX3", {}, { "sox reverb (its defaults)", { "sox", "-V1", "{in}", "-n", "reverb" } } },
        { "Plate", "EFX7", {}, { "sox reverb (its defaults)", { "sox", "-V1", "{in}", "-n", "reverb" } } },
        { "Echolite", "EFX1", {},
          { "ffmpeg aecho 350 ms, decay 0.5",
            { "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", "{in}",
              "-af", "aecho=0.8:0.9:350:0.5", "-f", "null", "-" } } },
    };

    // What each tool costs without a filter: reading and decoding the file.
    const std::vector<std::pair<std::string, std::vector<std::string>>> baselines = {
        { "ffmpeg", { "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", "{in}", "-f", "null", "-" } },
        { "sox", { "sox", "-V1", "{in}", "-n" } },
    };

    constexpr double rate = 44100.0;
    constexpr int signalFrames = 60 * 44100;
    constexpr int silenceFrames = 30 * 44100;
    constexpr int totalFrames = signalFrames + silenceFrames;
    constexpr int blockSize = 512;

    std::vector<std::vector<double>> makeInput()
    {
        std::vector<std::vector<double>> input { whiteNoise (signalFrames, 1, 0.5), whiteNoise (signalFrames, 2, 0.5) };

        for (auto& channel : input)
            channel.resize ((size_t) totalFrames, 0.0);

        return input;
    }

    bool writeFloatWav (const std::string& path, const std::vector<std::vector<double>>& input)
    {
        std::ofstream out (path, std::ios::binary);
        const auto put32 = [&] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
        const auto put16 = [&] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
        const uint32_t dataBytes = (uint32_t) totalFrames * 2 * 4;

        out.write ("RIFF", 4); put32 (36 + dataBytes); out.write ("WAVE", 4);
        out.write ("fmt ", 4); put32 (16); put16 (3); put16 (2); put32 ((uint32_t) rate);
        put32 ((uint32_t) rate * 8); put16 (8); put16 (32);
        out.write ("data", 4); put32 (dataBytes);

        const auto interleaved = interleaveStereo (input, (size_t) totalFrames);
        out.write (reinterpret_cast<const char*> (interleaved.data()), (std::streamsize) dataBytes);
        return (bool) out;
    }

    /** The instances one stereo stream needs: one per channel for a one-input effect. */
    struct StereoChain
    {
        std::vector<std::unique_ptr<PluginInstance>> instances;
        std::vector<std::vector<double*>> inputs, outputs;
        std::vector<std::vector<double>> scratch;
    };

    bool buildChain (StereoChain& chain, const PluginLibrary& library, FakeHost& host, const Effect& effect,
                     std::vector<std::vector<double>>& work)
    {
        auto first = std::make_unique<PluginInstance> (library, host);

        if (! first->isValid() || first->get()->numInputs < 1 || first->get()->numInputs > 2)
            return false;

        const int perInstance = first->get()->numInputs;
        const int outputs = first->get()->numOutputs;
        chain.instances.push_back (std::move (first));

        while ((int) chain.instances.size() * perInstance < 2)
            chain.instances.push_back (std::make_unique<PluginInstance> (library, host));

        chain.scratch.assign ((size_t) (2 * outputs), std::vector<double> ((size_t) blockSize));
        size_t nextScratch = 0;

        for (size_t k = 0; k < chain.instances.size(); ++k)
        {
            auto& instance = *chain.instances[k];
            instance.prepare ((float) rate, blockSize);

            for (const auto& [index, value] : effect.parameters)
                instance.setParameter (index, value);

            // In place like the host: the instance's channels are its inputs
            // and its first outputs; any further outputs go to scratch.
            std::vector<double*> in, out;

            for (int c = 0; c < perInstance; ++c)
                in.push_back (work[k * (size_t) perInstance + (size_t) c].data());

            for (int c = 0; c < outputs; ++c)
                out.push_back (c < perInstance ? in[(size_t) c] : chain.scratch[nextScratch++].data());

            chain.inputs.push_back (in);
            chain.outputs.push_back (out);
        }

        return true;
    }

    struct Timing
    {
        double signalSeconds = 0.0;
        double silenceSeconds = 0.0;
    };

    Timing run (StereoChain& chain, const std::vector<std::vector<double>>& input, std::vector<std::vector<double>>& work)
    {
        Timing timing;

        for (int start = 0; start < totalFrames; start += blockSize)
        {
            const int n = std::min (blockSize, totalFrames - start);

            for (size_t c = 0; c < 2; ++c)
                std::copy_n (input[c].begin() + start, n, work[c].begin());

            const auto before = Clock::now();

            for (size_t k = 0; k < chain.instances.size(); ++k)
            {
                AEffect* e = chain.instances[k]->get();
                e->processDoubleReplacing (e, chain.inputs[k].data(), chain.outputs[k].data(), n);
            }

            const double elapsed = secondsSince (before);
            (start < signalFrames ? timing.signalSeconds : timing.silenceSeconds) += elapsed;
        }

        return timing;
    }

    std::string temporaryFolder()
    {
        char pattern[] = "/tmp/corvela-bench-XXXXXX";
        const char* folder = mkdtemp (pattern);
        return folder != nullptr ? folder : "";
    }
}

int main()
{
    const auto input = makeInput();
    const std::string folder = temporaryFolder();
    const std::string wavPath = folder + "/noise-then-silence.wav";

    if (folder.empty() || ! writeFloatWav (wavPath, input))
    {
        std::fprintf (stderr, "cannot write the input file\n");
        return 1;
    }

    bool ok = true;
    std::vector<std::pair<std::string, double>> baselineSeconds;

    for (const auto& [tool, command] : baselines)
        baselineSeconds.emplace_back (tool, timeCommand (command, wavPath));

    std::printf ("%d s of stereo noise then %d s of silence, %.0f Hz, %d-frame double blocks, in place\n\n",
                 signalFrames / 44100, silenceFrames / 44100, rate, blockSize);
    std::printf ("%-10s %-5s %14s %15s %10s %16s\n", "effect", "file", "noise ns/frame", "silence ns/frame",
                 "realtime x", "silence / noise");

    for (const auto& effect : effects)
    {
        PluginLibrary library (effect.file);
        FakeHost host;
        std::vector<std::vector<double>> work (2, std::vector<double> ((size_t) blockSize));
        StereoChain chain;

        if (! library.isLoaded() || ! buildChain (chain, library, host, effect, work))
        {
            std::printf ("%-10s %-5s not built or not loadable: %s\n", effect.name.c_str(), effect.file.c_str(),
                         library.getError().c_str());
            ok = false;
            continue;
        }

        const auto timing = run (chain, input, work);
        const double noiseNs = timing.signalSeconds * 1.0e9 / signalFrames;
        const double silenceNs = timing.silenceSeconds * 1.0e9 / silenceFrames;
        const double realtime = (totalFrames / rate) / (timing.signalSeconds + timing.silenceSeconds);
        const double ratio = silenceNs / noiseNs;
        const bool denormalSafe = ratio <= 1.5;
        ok = ok && denormalSafe;

        std::printf ("%-10s %-5s %14.2f %15.2f %10.0f %12.2f %s\n", effect.name.c_str(), effect.file.c_str(),
                     noiseNs, silenceNs, realtime, ratio, denormalSafe ? "ok" : "SLOW");

        const auto& tool = effect.peer.command.front();
        const double peerSeconds = timeCommand (effect.peer.command, wavPath);
        double baseline = 0.0;

        for (const auto& [name, seconds] : baselineSeconds)
            if (name == tool)
                baseline = std::max (seconds, 0.0);

        if (peerSeconds < 0.0)
        {
            std::printf ("  peer %s: failed\n", effect.peer.label.c_str());
            ok = false;
            continue;
        }

        const double peerNet = std::max (peerSeconds - baseline, 0.0);
        std::printf ("  peer %s: %.2f ns/frame (%.2f with decoding), realtime x %.0f\n", effect.peer.label.c_str(),
                     peerNet * 1.0e9 / totalFrames, peerSeconds * 1.0e9 / totalFrames,
                     peerNet > 0.0 ? (totalFrames / rate) / peerNet : 0.0);
    }

    std::remove (wavPath.c_str());
    rmdir (folder.c_str());
    return ok ? 0 : 1;
}
