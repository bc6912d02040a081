#pragma once

#include "platform/FileIdentity.h"

#include <juce_core/juce_core.h>

/** What a player has opened: audio 1, video 2; 0 before anything was opened. */
namespace MediaType
{
    enum : int
    {
        none  = 0,
        audio = 1,
        video = 2
    };
}

/** Facts of the opened file. For audio, width and height carry bits per
    sample and sample rate, so one view can print either pair. */
struct MediaInfo
{
    juce::String path;
    int type = MediaType::none;
    double length = 0.0;
    double width = 0.0;
    double height = 0.0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    int numChannels = 0;
    /** The file as it was when it was opened: a save reads only that file. */
    FileIdentity sourceIdentity;
};
