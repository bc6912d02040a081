// The whole effect chain beside a sox chain of the same kinds of stages, in one run.
//
// The host loads the eight plug-ins of the staged install folder (or of the
// install folder given as the argument, to time another build's plug-ins),
// every stage is switched on (stereo stage, band network, limiter, delay,
// Room, Hall, Plate) and 60 s of 48 kHz stereo run through it in 512-sample
// blocks on this thread. sox runs a comparable chain (compand, echo, three
// reverbs) over the same samples, timed once with the chain and once without
// to take out its file handling. Both sides are timed in CPU time, the best of
// three, runs taken in turn, so that load elsewhere on the machine weighs on
// both alike. Targets: at least 50x realtime for our chain, and no more time
// than sox's chain takes. Exit status 1 when a target is missed or something
// fails to load.

#include "../BenchSupport.h"
#include "engine/EffectHost.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

/** The bench switches on the one stage that no preset combination leaves on
    together with the others (Room beside Hall). */
class EffectHostInspector
{
public:
    static void switchOnRoom (EffectHost& host)
    {
        if (auto* p = host.room->getHostedParameter (0))
            p->setValue (1.0f);
    }
};

namespace
{
using namespace bench_support;

constexpr double rate = 48000.0;
constexpr int seconds = 60;
constexpr int frames = (int) rate * seconds;
constexpr int blockSize = 512;

std::vector<std::vector<float>> makeInput()
{
    std::vector<std::vector<float>> input (2, std::vector<float> ((size_t) frames));
    uint32_t seed = 12345;
    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
        const float tone = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 440.0 * (double) i / rate));
        input[0][i] = tone + 0.1f * noise;
        input[1][i] = 0.5f * tone - 0.1f * noise;
    }
    return input;
}

/** Points the program's install path at the install folder for this process. */
bool useInstall (const std::string& folder, const std::string& installFolder)
{
    const std::string registry = folder + "/registry.conf";
    std::ofstream out (registry);
    out << "InstallPath=" << installFolder << "\n";
    out.close();
    return out && ::setenv ("CORVELA_REGISTRY_FILE", registry.c_str(), 1) == 0;
}

double timeChain (EffectHost& host, const std::vector<std::vector<float>>& input)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const double start = threadCpuSeconds();
    for (int offset = 0; offset < frames; offset += blockSize)
    {
        const int n = std::min (blockSize, frames - offset);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        block.copyFrom (0, 0, input[0].data() + offset, n);
        block.copyFrom (1, 0, input[1].data() + offset, n);
        host.processBlock (block, midi);
    }
    return threadCpuSeconds() - start;
}
} // namespace

int main (int argc, char** argv)
{
    // Another install folder (with its own Plugins folder) may be named, to
    // time another build's plug-ins through this host.
    const std::string installFolder = argc > 1 ? argv[1] : CORVELA_STAGE_DIR;
    char folder[] = "/tmp/corvela-chain-bench-XXXXXX";
    if (mkdtemp (folder) == nullptr || ! useInstall (folder, installFolder))
        return 1;

    EffectHost host;
    host.prepareToPlay (rate, blockSize);
    if (! host.loaded)
    {
        std::fprintf (stderr, "the eight plug-ins did not load from %s/Plugins\n", installFolder.c_str());
        return 1;
    }
    host.selectPreset (EffectPresetId::stadium);   // delay, Hall, Plate
    host.selectPreset (EffectPresetId::ultraMaximize);   // band network, limiter
    host.selectPreset (EffectPresetId::wide);      // stereo stage
    EffectHostInspector::switchOnRoom (host);

    const auto input = makeInput();
    const std::string raw = std::string (folder) + "/input.f32";
    bool notSlowerThanSox = false;
    const bool soxInput = writeRawFloats (raw, input, (size_t) frames);
    const std::vector<std::string> source { "sox", "-q", "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "48000", "-c", "2", raw, "-n" };
    auto withChain = source;
    for (const char* effect : { "compand", "0.01,0.5", "-30,-30,0,-10", "0", "-6", "0.1",
                                "echo", "0.8", "0.7", "146", "0.25",
                                "reverb", "30", "reverb", "60", "reverb", "90" })
        withChain.push_back (effect);

    BestTime ours, soxWithChain, soxAlone;
    for (int run = 0; run < 3; ++run)
    {
        ours.add (timeChain (host, input));
        soxWithChain.add (soxInput ? toolCpuSeconds (withChain) : -1.0);
        soxAlone.add (soxInput ? toolCpuSeconds (source) : -1.0);
    }
    const double chain = ours.seconds, soxChain = soxWithChain.seconds, soxPlain = soxAlone.seconds;
    std::remove (raw.c_str());
    std::remove ((std::string (folder) + "/registry.conf").c_str());
    rmdir (folder);

    const int blocks = (frames + blockSize - 1) / blockSize;
    const double realtime = seconds / chain;
    std::printf ("effect chain, every stage on, %d s at 48 kHz in %d-sample blocks\n", seconds, blockSize);
    std::printf ("  ours: %.2f us per block, %.1fx realtime (target 50x)\n", chain * 1e6 / blocks, realtime);
    if (soxChain >= 0.0 && soxPlain >= 0.0)
    {
        const double soxWork = std::max (soxChain - soxPlain, 1e-6);
        std::printf ("  sox compand+echo+3 reverbs: %.2f us per block, %.1fx realtime\n",
                     soxWork * 1e6 / blocks, seconds / soxWork);
        notSlowerThanSox = chain <= soxWork;
        std::printf ("  ours / sox: %.2f (target <= 1.0) %s\n", chain / soxWork, notSlowerThanSox ? "ok" : "MISSED");
    }
    else
    {
        std::printf ("  sox: not available\n");
    }

    return realtime >= 50.0 && notSlowerThanSox ? 0 : 1;
}
