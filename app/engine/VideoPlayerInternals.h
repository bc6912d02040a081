#pragma once

#include "engine/FfmpegHandles.h"

/** Small helpers shared by the video player's source files. */
namespace VideoPlayerInternals
{
    /** Read errors that say "try again" are retried this often, 10 ms apart. */
    constexpr int maxReadRetries = 50;

    /** Sound frames queued at which picture decoding pauses for the consumer. */
    constexpr int soundStopCount = 496;
    constexpr int soundFillLimit = 256;
    constexpr int soundStepLimit = 480;
    constexpr int pictureFillLimit = 128;
    constexpr int pictureStepLimit = 248;
    /** Pictures lent outside the queue: the one on screen, the view's copy,
        one being decoded and a few held by step callbacks. */
    constexpr int picturesOutsideQueue = 8;

    /** Unreferences a packet at scope exit (the packet object is reused). */
    struct ScopedPacket
    {
        explicit ScopedPacket (AVPacket& p) : packet (p) {}
        ~ScopedPacket()   { av_packet_unref (&packet); }
        AVPacket& packet;
    };

    /** Unreferences a decoded frame at scope exit (the frame object is reused). */
    struct ScopedFrame
    {
        explicit ScopedFrame (AVFrame& f) : frame (f) {}
        ~ScopedFrame()   { av_frame_unref (&frame); }
        const AVFrame* operator->() const   { return &frame; }
        const AVFrame& operator*() const    { return frame; }
        AVFrame& frame;
    };
}
