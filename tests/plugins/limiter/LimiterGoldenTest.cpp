#include "limiter/GoldenOutput.h"

// Parameters: 0 On/Off, 1 Thresh, 2 Ratio, 3 Level, 4 Release. The host's
// output limiter preset is Thresh 0.015, Ratio 0.9, Level 0.63 with the
// Init program's Release 0.
TEST (LimiterGolden, OutputStaysBitExact)
{
    const std::vector<std::pair<int, float>> hostPreset { { 0, 1.0f }, { 1, 0.015f }, { 2, 0.9f }, { 3, 0.63f } };
    auto withRelease = hostPreset;
    withRelease.push_back ({ 4, 0.2f });

    golden::expectGolden ("EFX5", {
        // Each: hash with libm's FMA paths, hash without them, output RMS.
        { "host preset, 44.1 kHz", 44100.0, hostPreset, {},
          0xd369c2ff7d726c5bull, 0xc1f5ddb9da3fd72dull, 0.806614816412 },
        { "host preset, 48 kHz", 48000.0, hostPreset, {},
          0x647db9219e131703ull, 0x6eec6a17f1927e28ull, 0.808569956564 },
        { "host preset with a release, switched off and on, 44.1 kHz", 44100.0, withRelease,
          { { 0.7, 0, 0.0f }, { 1.9, 0, 1.0f }, { 2.2, 1, 0.3f } },
          0xa7af757922bcb668ull, 0xba9d35b091b988f9ull, 0.602722564051 },
        // Init: Thresh 0.3, Ratio 0.5, Level 0.4; then an infinite ratio, then a threshold of 1.
        { "Init program, ratio and threshold moved, 48 kHz", 48000.0, {},
          { { 1.0, 2, 1.0f }, { 2.2, 1, 0.0f }, { 2.7, 2, 0.0f } },
          0x7690268021e95a9cull, 0x309ceec63854075full, 0.102926320323 },
    });
}
