/*
 * Wraps FFmpeg's free functions in unique_ptr deleters and adds helpers that turn error codes and
 * failed allocations into std::runtime_error. A throw partway through a sequence of allocations
 * then releases every handle already held.
 */
#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <stdexcept>
#include <string>

/*  Owning handles for the FFmpeg objects the players use, so that every error
    path frees what was allocated before it. Each deleter accepts null.
*/
namespace ffmpeg
{
    /* The free calls that take a pointer to the pointer also null it; here that is only the
       deleter's local copy, which the unique_ptr no longer uses. */
    struct FormatContextDeleter  { void operator() (AVFormatContext* c) const  { avformat_close_input (&c); } };
    struct CodecContextDeleter   { void operator() (AVCodecContext* c) const   { avcodec_free_context (&c); } };
    struct FrameDeleter          { void operator() (AVFrame* f) const          { av_frame_free (&f); } };
    struct PacketDeleter         { void operator() (AVPacket* p) const         { av_packet_free (&p); } };
    /* sws_freeContext takes the pointer itself, unlike the others. */
    struct ScalerDeleter         { void operator() (SwsContext* s) const       { sws_freeContext (s); } };
    struct ResamplerDeleter      { void operator() (SwrContext* s) const       { swr_free (&s); } };

    using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
    using CodecContextPtr  = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
    using FramePtr         = std::unique_ptr<AVFrame, FrameDeleter>;
    using PacketPtr        = std::unique_ptr<AVPacket, PacketDeleter>;
    using ScalerPtr        = std::unique_ptr<SwsContext, ScalerDeleter>;
    using ResamplerPtr     = std::unique_ptr<SwrContext, ResamplerDeleter>;

    /** FFmpeg's own text for an error code. */
    inline std::string errorText (int code)
    {
        char buffer[512] = {};
        /* A negative result means FFmpeg has no text for the code, so the number itself is
           reported. */
        if (av_strerror (code, buffer, sizeof (buffer)) < 0)
            return "Unknown FFmpeg error " + std::to_string (code);
        return buffer;
    }

    [[noreturn]] inline void throwError (int code)
    {
        throw std::runtime_error (errorText (code));
    }

    inline FramePtr makeFrame()
    {
        /* A failed allocation becomes an exception, so callers never hold a null frame or packet
           from these helpers. */
        FramePtr frame (av_frame_alloc());
        if (frame == nullptr)
            throw std::runtime_error ("Unable to open video. Out of memory.");
        return frame;
    }

    inline PacketPtr makePacket()
    {
        PacketPtr packet (av_packet_alloc());
        if (packet == nullptr)
            throw std::runtime_error ("Unable to open video. Out of memory.");
        return packet;
    }
}
