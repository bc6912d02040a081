#pragma once

// Golden outputs of the limiter and the compressor: a fixed three-second
// stereo programme (noise with a tone and a swell, DC, silence, loud sines,
// loud noise with a few Inf, NaN and +/-10 samples) runs through a plug-in
// library in blocks of changing lengths, with parameter changes at given
// frames, and every output sample's bits go into one FNV-1a hash. The hashes
// pin the exact results, so a faster form of the signal path has to compute
// the same numbers, not merely similar ones.
//
// The results go through libm's sin, cos, exp, tan, pow and log, and glibc
// picks one of two code paths for these by the processor: one using FMA
// instructions (processors with FMA and AVX2) and a plain SSE2 one (older
// processors and virtual machines that hide those features). The two round
// differently in rare cases, so each case records both hashes; with
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA any machine takes the plain path
// (ctest runs the golden tests that way too). Another libm may need both recorded afresh from a build known to be
// right. The output's RMS is recorded too: when only the hash fails, only
// last bits moved (an operation reordered, or another libm); when the RMS
// fails as well, the output itself changed.

#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace golden
{
    struct Change
    {
        double atSecond;    // applied before the first block that starts at or after it
        int index;
        float value;
    };

    struct Case
    {
        const char* name;
        double rate;
        std::vector<std::pair<int, float>> settings;
        std::vector<Change> changes;
        uint64_t expected;              // libm's FMA code paths
        uint64_t expectedWithoutFma;    // libm's plain SSE2 code paths
        double rms;                     // of every finite output sample, both channels
    };

    struct Result
    {
        uint64_t hash = 0;
        double rms = 0.0;
    };

    inline std::vector<std::vector<double>> programme (double rate)
    {
        using namespace plugin_test;
        const int frames = (int) (rate * 3.0);
        const auto at = [rate] (double seconds) { return (size_t) (seconds * rate); };

        auto left = whiteNoise (frames, 21, 0.3);
        auto right = whiteNoise (frames, 22, 0.3);
        const auto tone = sine (220.0, rate, frames, 0.4);
        const auto swell = sine (0.8, rate, frames, 1.0);
        const auto high = sine (3000.0, rate, frames, 1.5);
        const auto low = sine (60.0, rate, frames, 0.9);
        const auto loudLeft = whiteNoise (frames, 23, 2.0);
        const auto loudRight = whiteNoise (frames, 24, 2.0);

        for (size_t i = 0; i < (size_t) frames; ++i)
        {
            if (i < at (1.2))
            {
                const double gain = 0.6 + 0.5 * swell[i];
                left[i] = gain * (left[i] + tone[i]);
                right[i] = gain * (right[i] - tone[i]);
            }
            else if (i < at (1.6))
            {
                left[i] = 0.5;
                right[i] = -1.0;
            }
            else if (i < at (2.0))
            {
                left[i] = right[i] = 0.0;
            }
            else if (i < at (2.5))
            {
                left[i] = high[i];
                right[i] = low[i];
            }
            else
            {
                left[i] = loudLeft[i];
                right[i] = loudRight[i];
            }
        }

        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::pair<double, double> oddities[] = { { 2.6, inf }, { 2.65, -inf }, { 2.7, nan }, { 2.75, 10.0 }, { 2.8, -10.0 } };
        for (const auto& [seconds, value] : oddities)
        {
            left[at (seconds)] = value;
            right[at (seconds) + 7] = value;
        }

        return { left, right };
    }

    inline void hashInto (uint64_t& hash, double sample)
    {
        unsigned char bytes[sizeof (double)];
        std::memcpy (bytes, &sample, sizeof (bytes));
        for (const unsigned char b : bytes)
            hash = (hash ^ b) * 0x100000001b3ull;
    }

    // Runs the programme through one new instance and returns the hash and RMS of its output.
    inline Result run (const char* library, const Case& c)
    {
        using namespace plugin_test;
        PluginLibrary plugin (library);
        FakeHost host;
        EXPECT_TRUE (plugin.isLoaded()) << plugin.getError();
        PluginInstance instance (plugin, host);
        EXPECT_TRUE (instance.isValid());
        if (! instance.isValid())
            return {};

        instance.prepare ((float) c.rate, 1024);
        for (const auto& [index, value] : c.settings)
            instance.setParameter (index, value);

        auto buffer = programme (c.rate);
        const int frames = (int) buffer[0].size();
        // Lengths a host may mix, including a single frame (no ramp) and odd sizes.
        const int lengths[] = { 512, 512, 1, 37, 1024, 300 };
        size_t nextChange = 0, nextLength = 0;
        uint64_t hash = 0xcbf29ce484222325ull;
        double sumOfSquares = 0.0;
        size_t finiteCount = 0;

        for (int offset = 0; offset < frames;)
        {
            while (nextChange < c.changes.size() && offset >= (int) (c.changes[nextChange].atSecond * c.rate))
            {
                instance.setParameter (c.changes[nextChange].index, c.changes[nextChange].value);
                ++nextChange;
            }

            const int n = std::min (lengths[nextLength++ % std::size (lengths)], frames - offset);
            double* block[] = { buffer[0].data() + offset, buffer[1].data() + offset };
            instance.processDouble ({ block[0], block[1] }, { block[0], block[1] }, n);

            for (int i = 0; i < n; ++i)
            {
                for (const double sample : { block[0][i], block[1][i] })
                {
                    hashInto (hash, sample);
                    if (std::isfinite (sample))
                    {
                        sumOfSquares += sample * sample;
                        ++finiteCount;
                    }
                }
            }
            offset += n;
        }
        return { hash, finiteCount > 0 ? std::sqrt (sumOfSquares / (double) finiteCount) : 0.0 };
    }

    inline std::string hex (uint64_t hash)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "0x%016" PRIx64 "ull", hash);
        return text;
    }

    inline void expectGolden (const char* library, const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
        {
            const Result result = run (library, c);
            const bool rmsHolds = std::fabs (result.rms - c.rms) <= 1e-9 * c.rms;
            char rmsText[64];
            std::snprintf (rmsText, sizeof (rmsText), "%.12g, recorded %.12g", result.rms, c.rms);

            EXPECT_TRUE (result.hash == c.expected || result.hash == c.expectedWithoutFma)
                << c.name << ": output hash " << hex (result.hash) << ", recorded " << hex (c.expected)
                << " (libm with FMA) and " << hex (c.expectedWithoutFma) << " (without); "
                << (rmsHolds ? "the RMS holds, so only last bits moved: an operation reordered, or another libm"
                             : "the RMS moved too: the output itself changed");
            EXPECT_TRUE (rmsHolds) << c.name << ": output RMS " << rmsText;
        }
    }
}
