#pragma once

#include "engine/FfmpegHandles.h"

#include <string>

/*  One stream's decoder with its own context, filled from the stream's
    parameters. Used by one thread at a time (the holder of the player's
    decoder lock).
*/
class StreamDecoder final
{
public:
    /** Opens a decoder for the stream; throws std::runtime_error with the given
        text when the stream has no usable decoder, or FFmpeg's text. */
    StreamDecoder (const AVStream& stream, int threadCount, const char* formatErrorText);

    enum class Feed { accepted, full, failed };

    /** Offers a packet, or null once at the end to drain. full: receive first
        and offer the same packet again. failed: the packet is unusable. */
    Feed send (const AVPacket* packet);

    /** True when a frame came out; false when more input is needed or the
        decoder is drained (see isDrained). */
    bool receive (AVFrame& frame);

    /** Forgets buffered input and the end-of-stream state (after a seek). */
    void flush();

    bool isDrained() const      { return drained; }
    bool isDraining() const     { return drainSent; }

    AVCodecContext& context() const   { return *codecContext; }
    std::string getLongName() const;

private:
    ffmpeg::CodecContextPtr codecContext;
    bool drainSent = false, drained = false;
};
