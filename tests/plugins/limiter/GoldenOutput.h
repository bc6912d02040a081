#pragma once

// Golden outputs of the limiter and the compressor: a fixed three-second
// stereo programme (noise with a tone and a swell, DC, silence, loud sines,
// loud noise with a few Inf, NaN and +/-10 samples) runs through a plug-in
// library in blocks of changing lengths, with parameter changes at given
// frames, and every output sample's bits go into one FNV-1a hash. The hashes
// pin the exact results, so a faster form of the signal path has to compute
// the same numbers, not merely similar ones. They hold for this platform's
// libm (sin, exp, tan, pow and log go into them); another libm may need them
// recorded afresh from a build known to be right (a failure prints them).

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
        uint64_t expected;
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

    // Runs the programme through one new instance and returns the hash of its output.
    inline uint64_t run (const char* library, const Case& c)
    {
        using namespace plugin_test;
        PluginLibrary plugin (library);
        FakeHost host;
        EXPECT_TRUE (plugin.isLoaded()) << plugin.getError();
        PluginInstance instance (plugin, host);
        EXPECT_TRUE (instance.isValid());
        if (! instance.isValid())
            return 0;

        instance.prepare ((float) c.rate, 1024);
        for (const auto& [index, value] : c.settings)
            instance.setParameter (index, value);

        auto buffer = programme (c.rate);
        const int frames = (int) buffer[0].size();
        // Lengths a host may mix, including a single frame (no ramp) and odd sizes.
        const int lengths[] = { 512, 512, 1, 37, 1024, 300 };
        size_t nextChange = 0, nextLength = 0;
        uint64_t hash = 0xcbf29ce484222325ull;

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
                hashInto (hash, block[0][i]);
                hashInto (hash, block[1][i]);
            }
            offset += n;
        }
        return hash;
    }

    inline void expectGolden (const char* library, const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
        {
            const uint64_t hash = run (library, c);
            char text[32];
            std::snprintf (text, sizeof (text), "0x%016" PRIx64 "ull", hash);
            EXPECT_EQ (hash, c.expected) << c.name << ": output hash " << text;
        }
    }
}
