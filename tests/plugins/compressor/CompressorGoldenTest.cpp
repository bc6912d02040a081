#include "limiter/GoldenOutput.h"

// Parameters: 0 On/Off, 1 Thresh, 2 Ratio, 3 Attack, 4 Release. The host's
// band compressors use Thresh 1.0, Attack 0, Release 0.5 with Ratio 0.325
// ("Maximize") or 0.65 ("Ultra Maximize").
TEST (CompressorGolden, OutputStaysBitExact)
{
    const auto preset = [] (float ratio) {
        return std::vector<std::pair<int, float>> { { 0, 1.0f }, { 1, 1.0f }, { 2, ratio }, { 3, 0.0f }, { 4, 0.5f } };
    };

    golden::expectGolden ("EFX2", {
        // Each: hash with libm's FMA paths, hash without them, output RMS.
        { "Maximize, 44.1 kHz", 44100.0, preset (0.325f), {},
          0xf1272bca0fa02a7cull, 0xfb9854f38f2373c5ull, 0.541219327153 },
        { "Ultra Maximize, 48 kHz", 48000.0, preset (0.65f), {},
          0x3445b57546618cebull, 0x49ae1ead87d84fbfull, 0.588605660592 },
        // Init: Thresh 0.5, ratio 1.84, a 10 ms attack (an attack in progress at
        // every crossing) and a 100 ms release; switched off and on.
        { "Init program, switched off and on, 44.1 kHz", 44100.0, {},
          { { 0.7, 0, 0.0f }, { 1.9, 0, 1.0f } },
          0x094cc1ea4fdf45f3ull, 0x74391e51693f45f3ull, 0.512677027623 },
        // Then a threshold of 1 (no curve) and a ratio of 1 (no compression).
        { "Maximize, threshold and ratio moved, 48 kHz", 48000.0, preset (0.325f),
          { { 1.0, 1, 0.0f }, { 2.2, 2, 0.0f }, { 2.7, 1, 0.6f } },
          0xb0782881c502557dull, 0x3b636956a997acc1ull, 0.672976142616 },
    });
}
