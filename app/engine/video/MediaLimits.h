#pragma once

#include "engine/FfmpegHandles.h"

#include <cstdint>
#include <string>

/*  What the players accept from a file before they spend memory on it. Every
    number read from a container is checked here before it is cast or used
    for a size; a file outside these bounds is refused with a clear error
    (std::runtime_error), never half-played.
*/
namespace MediaLimits
{
    /** The demuxers probed: the camera's QuickTime and MPEG-4 family only. */
    constexpr const char* demuxers = "mov,mp4,m4a,3gp,3g2,mj2";

    /** Streams a camera clip has, with room to spare. */
    constexpr unsigned maxStreams = 64;

    /** 8K UHD. */
    constexpr int64_t maxPicturePixels = 7680ll * 4320ll;
    constexpr int maxPictureSide = 16384;

    /** Pictures between 1000 per second and one every ten seconds. */
    constexpr int64_t minFrameDurationUs = 1000;
    constexpr int64_t maxFrameDurationUs = 10000000;

    /** Two days of media at most. */
    constexpr int64_t maxDurationUs = 48ll * 3600 * 1000000;

    /** Bytes the decoder's own picture buffers may take, which bounds its threads. */
    constexpr int64_t decoderBufferBudget = 256ll * 1024 * 1024;

    /** Throws unless the path names an existing regular file. */
    void requireRegularFile (const std::string& path);

    /** Opens a local file of the demuxers above and reads its stream facts,
        with interrupt on every blocking read and the picture bound applied to
        the decoders that probing runs. Throws a clear error for anything else
        (formatErrorText for a stream count out of bounds). Without
        probeStreams only the container's own facts are read (a QuickTime
        file states them all but the container's start): no picture is
        decoded to open it. */
    ffmpeg::FormatContextPtr openContainer (const std::string& path, AVIOInterruptCB interrupt,
                                            const char* formatErrorText, bool probeStreams = true);

    void requirePictureSize (int width, int height);
    bool isPictureSizeAllowed (int width, int height);

    /** A time base whose tick lies between a nanosecond and a second. */
    void requireTimeBase (AVRational timeBase);

    /** The stream's duration in microseconds (the container's when the stream
        gives none); throws when it is missing, negative or over the bound. */
    int64_t durationMicroseconds (int64_t streamDuration, AVRational timeBase, int64_t containerDurationUs);

    /** One picture's time for a frame rate; throws outside the bounds. */
    int64_t frameDurationMicroseconds (AVRational frameRate);

    /** Sample rate and channel count of a sound stream within reason. */
    void requireSound (const AVCodecParameters& sound);

    /** Decoder threads for a picture size: the machine's threads, fewer for
        big pictures (each thread holds picture buffers of its own). */
    int decoderThreadsFor (int width, int height);
}
