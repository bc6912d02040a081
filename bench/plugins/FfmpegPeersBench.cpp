// The limiter, the compressor and Echolite beside their peers among the ffmpeg
// tool's filters (alimiter, acompressor, aecho) on the same input, in one run.
//
// Each plug-in processes 60 s of 44.1 kHz stereo in 512-frame blocks on this
// thread, timed in CPU time. The blocks come from a staging buffer small
// enough to stay in the cache, filled untimed before each stretch of blocks:
// a host hands over buffers it has just written, and ffmpeg's filters work on
// frames its reader has just filled, so neither side should pay for streaming
// the whole input from memory. ffmpeg filters the same samples from a raw
// double-precision file; its "-benchmark" user time with the filter, minus
// the best of the same run through "anull", is the filter's own time. The
// filter runs ten times in a chain and its time is divided by ten: one pass
// is too short to stand out of ffmpeg's reading and writing. Every timing is
// the best of five, ours and ffmpeg's taken in turn. Targets per frame: the
// limiter within 1.2x of its peer, the compressor and Echolite within 1.5x.
// Exit status 1 when a target is missed or a tool fails.

#include "../BenchSupport.h"
#include "host/PluginTestHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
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
constexpr int repeats = 5;
constexpr int chainLength = 10;

std::vector<std::vector<double>> makeInput()
{
    // Noise with a tone and a slow swell, so dynamics cross their thresholds.
    auto left = whiteNoise (frames, 11, 0.3);
    auto right = whiteNoise (frames, 12, 0.3);
    const auto tone = sine (220.0, rate, frames, 0.4);
    const auto swell = sine (0.5, rate, frames, 1.0);
    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        const double gain = 0.6 + 0.5 * swell[i];
        left[i] = gain * (left[i] + tone[i]);
        right[i] = gain * (right[i] - tone[i]);
    }
    return { left, right };
}

bool writeRaw (const std::string& path, const std::vector<std::vector<double>>& input)
{
    std::ofstream out (path, std::ios::binary);
    for (size_t i = 0; i < (size_t) frames; ++i)
        for (const auto& channel : input)
            out.write (reinterpret_cast<const char*> (&channel[i]), sizeof (double));
    return (bool) out;
}

// ffmpeg's own user time for filtering the raw input with `filter`, or a
// negative value when it fails.
double ffmpegUserSeconds (const std::string& rawPath, const std::string& filter, const std::string& logPath)
{
    std::vector<std::string> args { "ffmpeg", "-hide_banner", "-nostdin", "-benchmark",
                                    "-f", "f64le", "-ar", "44100", "-ac", "2", "-i", rawPath,
                                    "-af", filter, "-f", "null", "-" };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ran = runTool (std::move (args), &actions);
    posix_spawn_file_actions_destroy (&actions);
    if (! ran)
        return -1.0;

    std::ifstream log (logPath);
    std::string line;
    while (std::getline (log, line))
    {
        const auto at = line.find ("utime=");
        if (line.rfind ("bench:", 0) == 0 && at != std::string::npos)
            return std::atof (line.c_str() + at + 6);
    }
    return -1.0;
}

// CPU seconds one new instance needs for the whole input, or a negative value
// when it cannot run.
double timePluginOnce (const PluginLibrary& library, FakeHost& host,
                       const std::vector<std::pair<int, float>>& parameters,
                       const std::vector<std::vector<double>>& input)
{
    PluginInstance instance (library, host);
    if (! instance.isValid())
        return -1.0;
    instance.prepare ((float) rate, blockSize);
    for (const auto& [index, value] : parameters)
        instance.setParameter (index, value);

    // 256 KB for both channels: it stays in the cache from its filling to its processing.
    constexpr int stageFrames = 32 * blockSize;
    std::vector<double> stage[2] { std::vector<double> (stageFrames), std::vector<double> (stageFrames) };
    AEffect* effect = instance.get();
    double* block[2] {};
    double seconds = 0.0;

    for (int stretch = 0; stretch < frames; stretch += stageFrames)
    {
        const int count = std::min (stageFrames, frames - stretch);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (input[(size_t) ch].begin() + stretch, count, stage[ch].begin());

        // Only the process calls are timed: no channel-pointer vectors built per block.
        const double start = threadCpuSeconds();
        for (int offset = 0; offset < count; offset += blockSize)
        {
            block[0] = stage[0].data() + offset;
            block[1] = stage[1].data() + offset;
            effect->processDoubleReplacing (effect, block, block, std::min (blockSize, count - offset));
        }
        seconds += threadCpuSeconds() - start;
    }
    return seconds;
}

struct Pair
{
    const char* name;
    const char* fileName;
    std::vector<std::pair<int, float>> parameters;
    const char* ffmpegFilter;
    double target;      // the largest ratio allowed; 0 for none
};
} // namespace

int main()
{
    const auto input = makeInput();
    char folder[] = "/tmp/corvela-bench-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 1;
    const std::string rawPath = std::string (folder) + "/input.f64";
    const std::string logPath = std::string (folder) + "/ffmpeg.log";
    if (! writeRaw (rawPath, input))
        return 1;

    const double baseline = best (repeats, [&] { return ffmpegUserSeconds (rawPath, "anull", logPath); });

    // The host's settings: its output limiter and a "Maximize" band compressor.
    const std::vector<Pair> pairs {
        { "limiter", "EFX5", { { 0, 1.0f }, { 1, 0.015f }, { 2, 0.9f }, { 3, 0.63f } }, "alimiter", 1.2 },
        { "compressor", "EFX2", { { 0, 1.0f }, { 1, 1.0f }, { 2, 0.325f }, { 3, 0.0f }, { 4, 0.5f } }, "acompressor", 1.5 },
        // Its "Init" program: a 350 ms echo with feedback; aecho with one 350 ms tap.
        { "echolite", "EFX1", {}, "aecho=0.8:0.9:350:0.5", 1.5 },
    };

    bool ok = baseline >= 0.0;
    std::printf ("%d s of 44.1 kHz stereo, best of %d; ffmpeg anull %.3f s\n", seconds, repeats, baseline);

    for (const auto& pair : pairs)
    {
        PluginLibrary library (pair.fileName);
        FakeHost host;
        if (! library.isLoaded())
            std::fprintf (stderr, "%s: %s\n", pair.fileName, library.getError().c_str());

        std::string chain = pair.ffmpegFilter;
        for (int i = 1; i < chainLength; ++i)
            chain += std::string (",") + pair.ffmpegFilter;

        // Our runs and ffmpeg's alternate, so that a burst of load elsewhere on
        // the machine weighs on both sides alike rather than on one of them.
        BestTime oursBest, peerBest;
        for (int r = 0; r < repeats; ++r)
        {
            oursBest.add (library.isLoaded() ? timePluginOnce (library, host, pair.parameters, input) : -1.0);
            peerBest.add (ffmpegUserSeconds (rawPath, chain, logPath));
        }
        const double ours = oursBest.seconds, peer = peerBest.seconds;
        const double peerFilter = std::max (peer - baseline, 1e-3) / chainLength;
        const double ratio = ours / peerFilter;
        const bool ran = ours >= 0.0 && peer >= 0.0;
        const bool met = ran && (pair.target <= 0.0 || ratio <= pair.target);
        ok = ok && met;
        char targetText[32] = "no target";
        if (pair.target > 0.0)
            std::snprintf (targetText, sizeof (targetText), "target <= %.1f", pair.target);
        std::printf ("%-11s %.3f s (%.0fx realtime)   ffmpeg %s %.3f s   ratio %.2f (%s) %s\n",
                     pair.name, ours, seconds / ours, pair.ffmpegFilter, peerFilter, ratio, targetText,
                     ! ran ? "FAILED" : (met ? "ok" : "MISSED"));
    }

    std::remove (rawPath.c_str());
    std::remove (logPath.c_str());
    rmdir (folder);
    return ok ? 0 : 1;
}
