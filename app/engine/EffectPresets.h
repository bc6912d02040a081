#pragma once

#include <cstdint>

/** The effect choices of the editor; also the item ids of its three boxes. */
enum class EffectPresetId : int32_t
{
    room = 1,
    jazzClub = 2,
    concertHall = 3,
    arena = 4,
    stadium = 5,
    maximize = 6,
    ultraMaximize = 7,
    clearAndPower = 8,
    wide = 9,
    mono = 10,
    off = 1000
};

/** The three boxes, each switched off as a whole by EffectHost::resetGroup. */
enum class EffectGroup : int32_t
{
    reverb = 0,
    mastering = 1,
    stereo = 2
};

/*  The constant values the presets write. Reverb values are stored raw with a
    range per parameter and written normalised ((raw - min) / (max - min), the
    delay's Time excepted, which is written as stored); mastering and stereo
    values are written as they are. Values outside 0..1 are intended: the
    plug-ins receive them unclamped.
*/
namespace EffectPresets
{
    constexpr int numReverbPresets = 5;
    constexpr int delayParameters = 6;    // On/Off, Time, Feedback, HiDamp, Mix, PingPong
    constexpr int reverbParameters = 5;   // On/Off, Decay, PreDelay, Tone, Mix
    constexpr int delayTimeIndex = 1;

    struct Range { float minimum, maximum; };

    extern const Range delayRanges[delayParameters];
    extern const Range roomRanges[reverbParameters];
    extern const Range hallPlateRanges[reverbParameters];   // Hall's maximums
    extern const Range plateRanges[reverbParameters];       // Plate's maximums

    struct ReverbRow
    {
        float delay[delayParameters];
        float room[reverbParameters];
        float hall[reverbParameters];
        float plate[reverbParameters];
    };
    extern const ReverbRow reverbRows[numReverbPresets];

    /** (raw - minimum) / (maximum - minimum) in single precision. */
    float normalise (float raw, Range range);

    struct MasteringRow
    {
        float lowCrossover, highCrossover;
        float upperMixer[4];    // LEVEL A, LEVEL B, PAN A, PAN B
        float outputMixer[4];
    };
    extern const MasteringRow masteringRows[3];

    constexpr double ultraRatio = 0.65;
    constexpr double normalRatio = 0.325;
    constexpr float compressorOn = 1.0f, compressorThresh = 1.0f, compressorAttack = 0.0f, compressorRelease = 0.5f;

    struct StereoRow { float enabled, wide, gain, amount; };
    extern const StereoRow stereoRows[2];

    /** What every mastering and stereo preset writes into the output limiter. */
    constexpr float limiterValues[4] = { 1.0f, 0.015f, 0.9f, 0.63f };
}
