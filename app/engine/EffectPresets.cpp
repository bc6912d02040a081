/*
 * Defines the constant tables EffectHost writes: ranges per parameter for scaling reverb values,
 * five reverb rows, three mastering rows and two stereo rows, plus the normalise helper that
 * applies a range.
 */
#include "engine/EffectPresets.h"

namespace EffectPresets
{
    // Each entry's index matches the parameter index, so entry 1 is Time and entry 4 is Mix.
    const Range delayRanges[delayParameters] = {
        { 0.0f, 1.0f }, { 10.0f, 5000.0f }, { 0.0f, 10.0f }, { 0.0f, 10.0f }, { 0.0f, 10.0f }, { 0.0f, 1.0f }
    };

    const Range roomRanges[reverbParameters] = {
        { 0.0f, 1.0f }, { 0.2f, 10.0f }, { 0.0f, 50.0f }, { 0.0f, 10.0f }, { 0.0f, 10.0f }
    };

    // Hall and Plate share their minimums; only the PreDelay maximum differs.
    const Range hallPlateRanges[reverbParameters] = {
        { 0.0f, 1.0f }, { 0.0f, 10.0f }, { 10.5f, 90.5f }, { 0.0f, 10.0f }, { 0.0f, 10.0f }
    };

    const Range plateRanges[reverbParameters] = {
        { 0.0f, 1.0f }, { 0.0f, 10.0f }, { 10.5f, 100.0f }, { 0.0f, 10.0f }, { 0.0f, 10.0f }
    };

    // Rows follow EffectPresetId from room (1) to stadium (5), one below the id; each stage's
    // first value is its On/Off, so a stage given zeros is switched off.
    const ReverbRow reverbRows[numReverbPresets] = {
        // Room
        { { 1.0f, 0.068f, 0.68f, 0.0f, 6.2f, 1.0f },  { 1.0f, 0.0f, 2.0f, 5.47f, 1.61f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },            { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        // Jazz Club
        { { 1.0f, 0.072f, 0.81f, 0.0f, 3.67f, 1.0f }, { 1.0f, 3.27f, 27.89f, 5.0f, 7.39f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },            { 1.0f, 0.0f, 21.33f, 5.0f, 3.0f } },
        // Concert Hall
        { { 1.0f, 0.1f, 3.87f, 0.0f, 4.0f, 1.0f },    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 1.0f, 1.54f, 47.3f, 4.14f, 5.0f },         { 1.0f, 0.68f, 41.56f, 1.48f, 7.5f } },
        // Arena
        { { 1.0f, 0.163f, 0.0f, 0.0f, 2.0f, 0.0f },   { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 1.0f, 0.88f, 90.5f, 6.99f, 6.5f },         { 1.0f, 1.21f, 75.46f, 5.73f, 4.3f } },
        // Stadium
        { { 1.0f, 0.146f, 6.0f, 3.07f, 2.5f, 1.0f },  { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 1.0f, 1.88f, 90.5f, 8.0f, 6.0f },          { 1.0f, 1.5f, 100.0f, 8.32f, 5.0f } },
    };

    // No clamping: the Arena Hall PreDelay of 90.5 gives exactly 1, while the Room row's Hall
    // PreDelay of 0 gives (0 - 10.5) / 80, about -0.131.
    float normalise (float raw, Range range)
    {
        return (raw - range.minimum) / (range.maximum - range.minimum);
    }

    // Each row holds the low and high crossover, then four values per mixer pair; the row index is
    // the mastering preset's id minus 6.
    const MasteringRow masteringRows[3] = {
        { 0.03f, 0.373f, { 0.5f, 0.5f, 0.5f, 0.5f },  { 0.5f, 0.25f, 0.5f, 0.5f } },   // Maximize
        { 0.03f, 0.373f, { 0.5f, 0.5f, 0.5f, 0.5f },  { 0.88f, 0.5f, 0.5f, 0.5f } },   // Ultra Maximize
        { 0.06f, 0.45f,  { 0.33f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.18f, 0.5f, 0.5f } },   // Clear & Power
    };

    // Each row reads enabled, wide, gain, amount; Wide and Mono differ only in the wide flag and
    // the last value.
    const StereoRow stereoRows[2] = {
        { 1.0f, 1.0f, 0.5012f, 0.6f },   // Wide
        { 1.0f, 0.0f, 0.5012f, 1.0f },   // Mono
    };
}
