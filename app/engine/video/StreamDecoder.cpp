/*
 * Wraps one FFmpeg decoder in its send and receive cycle. send offers packets, or null once to
 * drain; receive pulls frames until more input is needed or the end is reached; flush clears both
 * end flags after a seek. drainSent records that the drain was accepted, so it is sent only once.
 */
#include "engine/video/StreamDecoder.h"

#include "engine/video/MediaLimits.h"

StreamDecoder::StreamDecoder (const AVStream& stream, int threadCount, const char* formatErrorText)
{
    const AVCodec* codec = avcodec_find_decoder (stream.codecpar->codec_id);
    if (codec == nullptr)
        throw std::runtime_error (formatErrorText);

    codecContext.reset (avcodec_alloc_context3 (codec));
    if (codecContext == nullptr)
        throw std::runtime_error ("Unable to open video. Out of memory.");

    if (const int r = avcodec_parameters_to_context (codecContext.get(), stream.codecpar); r < 0)
        ffmpeg::throwError (r);

    codecContext->pkt_timebase = stream.time_base;
    codecContext->thread_count = threadCount;
    // A picture that grows past the container's size mid-stream is refused too.
    codecContext->max_pixels = MediaLimits::maxPicturePixels;

    if (const int r = avcodec_open2 (codecContext.get(), codec, nullptr); r < 0)
        ffmpeg::throwError (r);
}

StreamDecoder::Feed StreamDecoder::send (const AVPacket* packet)
{
    if (packet == nullptr)
    {
        if (drainSent)
            return Feed::accepted;
        drainSent = true;
    }

    const int r = avcodec_send_packet (codecContext.get(), packet);
    // A refused drain is not counted as sent, so the next null packet tries again.
    if (r == AVERROR (EAGAIN))
    {
        if (packet == nullptr)
            drainSent = false;
        return Feed::full;
    }
    // After a drain, EOF means the drain is already in. For a real packet, it means the decoder
    // takes no more input.
    if (r == AVERROR_EOF)
        return packet == nullptr ? Feed::accepted : Feed::failed;
    return r < 0 ? Feed::failed : Feed::accepted;
}

bool StreamDecoder::receive (AVFrame& frame)
{
    for (;;)
    {
        const int r = avcodec_receive_frame (codecContext.get(), &frame);
        if (r >= 0)
            return true;
        if (r == AVERROR_EOF)
        {
            drained = true;
            return false;
        }
        if (r == AVERROR (EAGAIN))
            return false;
        // A damaged picture: the decoder goes on with the next one, as the
        // older decode calls did.
        av_frame_unref (&frame);
        // Mid-stream, the error returns so the caller can feed more packets. While draining, the
        // loop keeps pulling the frames that remain.
        if (drainSent)
            continue;
        return false;
    }
}

void StreamDecoder::flush()
{
    avcodec_flush_buffers (codecContext.get());
    drainSent = drained = false;
}

std::string StreamDecoder::getLongName() const
{
    const AVCodec* codec = codecContext->codec;
    return codec != nullptr && codec->long_name != nullptr ? codec->long_name : "";
}
