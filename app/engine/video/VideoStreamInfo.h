#pragma once

#include <cstdint>
#include <string>

/** Facts of the open clip for the view and for callers. */
struct VideoStreamInfo
{
    int width = 0, height = 0;
    bool frameRateSet = false;
    int frameRateNum = 0, frameRateDen = 0;
    int64_t frameDurationUs = 0;
    int durationMs = 0;
    int rotation = 0;   // degrees clockwise, 0 when the stream is upright
    std::string path, title, videoCodecName, formatName;
};
