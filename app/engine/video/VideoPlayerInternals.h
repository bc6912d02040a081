#pragma once

#include "engine/FfmpegHandles.h"

#include <chrono>
#include <thread>

/** Small helpers shared by the video player's source files. */
namespace VideoPlayerInternals
{
    /** Read errors that say "try again" are retried this often, 10 ms apart. */
    constexpr int maxReadRetries = 50;

    /** Sound frames queued at which reading pauses once the pictures are all
        decoded, and in sound-only mode. */
    constexpr int soundStopCount = 496;
    constexpr int soundFillLimit = 256;
    constexpr int soundStepLimit = 480;
    /** Decoded sound that finds the ring full waits in the converter, up to
        this many frames' worth: reading on to pictures past a sound packet
        of many seconds needs room for about one more such packet, while a
        file whose sound lies far ahead of its pictures must not pile all of
        it up there. */
    constexpr int soundHeldBackLimit = 512;
    constexpr int pictureFillLimit = 128;
    /** Pictures decoded ahead of the one on screen stay within this many bytes,
        but never fewer than minimumPicturesAhead: a few pictures absorb the
        decoder's unevenness, more only cost memory (a 4K picture is 32 MiB,
        and the decoder's threads hold pictures of their own). */
    constexpr int64_t pictureAheadBytes = 64ll * 1024 * 1024;
    constexpr int minimumPicturesAhead = 2;
    constexpr int pictureStepLimit = 248;
    /** Pictures lent outside the queue: the one on screen, the view's copy,
        one being decoded and a few held by step callbacks. */
    constexpr int picturesOutsideQueue = 8;

    /** Reads one packet with read() (an av_read_frame result). True: a packet;
        false: the end of the file (the result or atEnd() says so). A source
        that says "try again" is retried, pause apart, at most maxReadRetries
        times and only while keepTrying() holds, so a broken file can never
        keep a reader (and the close waiting for it) busy; any other error
        throws FFmpeg's text. */
    template <typename Read, typename AtEnd, typename KeepTrying>
    bool readWithRetry (Read&& read, AtEnd&& atEnd, KeepTrying&& keepTrying,
                        std::chrono::milliseconds pause = std::chrono::milliseconds (10))
    {
        for (int attempt = 0;; ++attempt)
        {
            const int r = read();
            if (r >= 0)
                return true;
            if (r == AVERROR_EOF || atEnd())
                return false;
            if (r != AVERROR (EAGAIN) || attempt >= maxReadRetries || ! keepTrying())
                ffmpeg::throwError (r);
            std::this_thread::sleep_for (pause);
        }
    }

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
