// Room, Hall and Plate beside sox's reverb and the free LADSPA reverbs that
// Debian installs (swh-plugins, tap-plugins, caps), on the same input, in one run.
//
// Each reverb processes 60 s of 44.1 kHz stereo in 512-frame blocks on this
// thread; sox runs its reverb over the same samples written to a float WAV,
// timed once with the reverb and once without to take out its file handling.
// Targets: every reverb at least 200x realtime and no slower per frame than
// sox's reverb. Exit status 1 when a target is missed or a tool fails.
//
// Given a folder of reference libraries (EFX8.so, EFX3.so, EFX7.so from
// another build, say of an earlier commit) as its argument, it times those
// beside ours, runs taken in turn, and adds the target of being no slower
// than the reference.

#include "../BenchSupport.h"
#include "LadspaPeer.h"
#include "host/PluginTestHost.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace bench_support;
using namespace plugin_test;

constexpr double rate = 44100.0;
constexpr int seconds = 60;
constexpr int frames = (int) rate * seconds;
constexpr int blockSize = 512;

std::vector<std::vector<double>> makeInput()
{
    auto left = whiteNoise (frames, 1, 0.25);
    auto right = whiteNoise (frames, 2, 0.25);
    const auto tone = sine (440.0, rate, frames, 0.25);
    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        left[i] += tone[i];
        right[i] -= tone[i];
    }
    return { left, right };
}

// Seconds one instance of the plug-in needs for the whole input; the library
// from the build's own folder, or from `folder` when one is given.
double timeReverb (const char* fileName, const std::vector<std::vector<double>>& input, const std::string& folder = {})
{
    const PluginLibrary library = folder.empty() ? PluginLibrary (fileName)
                                                 : PluginLibrary::fromPath (folder + "/" + fileName + ".so");
    if (! library.isLoaded())
    {
        std::fprintf (stderr, "%s: %s\n", fileName, library.getError().c_str());
        return -1.0;
    }
    FakeHost host;
    PluginInstance reverb (library, host);
    if (! reverb.isValid())
        return -1.0;
    reverb.prepare ((float) rate, blockSize);

    std::vector<std::vector<double>> buffer (input);
    const auto start = Clock::now();
    for (int offset = 0; offset < frames; offset += blockSize)
    {
        const int n = std::min (blockSize, frames - offset);
        std::vector<double*> channels { buffer[0].data() + offset, buffer[1].data() + offset };
        reverb.processDouble (channels, channels, n);
    }
    return secondsSince (start);
}
} // namespace

int main (int argc, char** argv)
{
    const std::string referenceFolder = argc > 1 ? argv[1] : "";
    const auto input = makeInput();
    char folder[] = "/tmp/corvela-reverb-bench-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 1;
    const std::string raw = std::string (folder) + "/input.f32";
    if (! writeRawFloats (raw, input, (size_t) frames))
        return 1;

    const std::vector<std::string> source { "sox", "-q", "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "44100", "-c", "2", raw, "-n" };
    auto withReverb = source;
    withReverb.push_back ("reverb");
    const double soxReverb = best (3, [&] { return timeCommand (withReverb); });
    const double soxPlain = best (3, [&] { return timeCommand (source); });
    std::remove (raw.c_str());
    rmdir (folder);
    if (soxReverb < 0.0 || soxPlain < 0.0)
    {
        std::fprintf (stderr, "sox failed\n");
        return 1;
    }
    const double soxEffect = std::max (soxReverb - soxPlain, 1e-9);
    const double nsPerFrame = 1e9 / frames;

    std::printf ("%d s of 44.1 kHz stereo, %d-frame blocks, best of 3\n\n", seconds, blockSize);
    std::printf ("%-22s %10s %12s %12s\n", "", "seconds", "x realtime", "ns / frame");
    std::printf ("%-22s %10.3f %12.0f %12.1f\n", "sox reverb (whole run)", soxReverb, seconds / soxReverb, soxReverb * nsPerFrame);
    std::printf ("%-22s %10.3f %12.0f %12.1f\n", "sox reverb (effect)", soxEffect, seconds / soxEffect, soxEffect * nsPerFrame);

    bool met = true;
    struct Plugin
    {
        const char* name;
        const char* file;
    };
    for (const Plugin& p : { Plugin { "Room (EFX8)", "EFX8" }, Plugin { "Hall (EFX3)", "EFX3" }, Plugin { "Plate (EFX7)", "EFX7" } })
    {
        double t = -1.0, reference = -1.0;
        for (int run = 0; run < 3; ++run)
        {
            const double ours = timeReverb (p.file, input);
            if (ours < 0.0)
                return 1;
            t = t < 0.0 ? ours : std::min (t, ours);

            if (! referenceFolder.empty())
            {
                const double theirs = timeReverb (p.file, input, referenceFolder);
                if (theirs < 0.0)
                    return 1;
                reference = reference < 0.0 ? theirs : std::min (reference, theirs);
            }
        }
        const bool fastEnough = seconds / t >= 200.0;
        const bool notSlowerThanSox = t <= soxEffect;
        met = met && fastEnough && notSlowerThanSox;
        std::printf ("%-22s %10.3f %12.0f %12.1f  %s, %s\n", p.name, t, seconds / t, t * nsPerFrame,
                     fastEnough ? ">= 200x" : "BELOW 200x", notSlowerThanSox ? "not slower than sox" : "SLOWER than sox");
        if (reference >= 0.0)
        {
            const bool notSlowerThanReference = t <= reference;
            met = met && notSlowerThanReference;
            std::printf ("%-22s %10.3f %12.0f %12.1f  ours / reference %.3f, %s\n", "  reference", reference,
                         seconds / reference, reference * nsPerFrame, t / reference,
                         notSlowerThanReference ? "not slower" : "SLOWER than the reference");
        }
    }

    std::printf ("\nFree LADSPA reverbs from Debian, their defaults, 32-bit float, same blocks:\n");
    for (const LadspaPeer& peer : { LadspaPeer { "swh GVerb", "gverb_1216.so", "gverb" },
                                    LadspaPeer { "swh Plate reverb", "plate_1423.so", "plate" },
                                    LadspaPeer { "TAP Reverberator", "tap_reverb.so", "tap_reverb" },
                                    LadspaPeer { "CAPS PlateX2", "caps.so", "PlateX2" } })
    {
        std::string error;
        const double t = best (3, [&] { return timeLadspaPeer (peer, input, rate, blockSize, error); });
        if (t < 0.0)
            std::printf ("%-22s %s\n", peer.name, error.c_str());
        else
            std::printf ("%-22s %10.3f %12.0f %12.1f\n", peer.name, t, seconds / t, t * nsPerFrame);
    }

    std::printf ("\n%s\n", met ? "targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
