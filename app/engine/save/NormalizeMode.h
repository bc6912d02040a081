#pragma once

/** What a save does to the level of the rendered sound. The save dialog's
    "Normalize:" box lists them in this order, with item id = mode + 1. */
enum class NormalizeMode : int
{
    off = 0,        // written as it comes
    fullScale = 1,  // peak at 0 dB
    broadcast = 2,  // peak at -3 dB
    halfScale = 3,  // peak at -6 dB
    mute = 4        // silence in place of the sound
};

/** The peak level of a normalising mode in dB; 0 for off and mute. */
inline float normalizeLevelDb (NormalizeMode mode)
{
    switch (mode)
    {
        case NormalizeMode::broadcast:  return -3.0f;
        case NormalizeMode::halfScale:  return -6.0f;
        default:                        return 0.0f;
    }
}

inline bool normalizes (NormalizeMode mode)
{
    return mode == NormalizeMode::fullScale || mode == NormalizeMode::broadcast || mode == NormalizeMode::halfScale;
}
