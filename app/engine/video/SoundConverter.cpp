#include "engine/video/SoundConverter.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

SoundConverter::SoundConverter (const AVCodecContext& decoder, int rate)
    : outputRate (rate)
{
    // A stream that names no layout gets the usual one for its channel count,
    // so mono lands on both speakers rather than on the left one only.
    AVChannelLayout inputLayout {};
    if (decoder.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder.ch_layout.nb_channels <= 0)
        av_channel_layout_default (&inputLayout, decoder.ch_layout.nb_channels > 0 ? decoder.ch_layout.nb_channels : 2);
    else if (av_channel_layout_copy (&inputLayout, &decoder.ch_layout) < 0)
        throw std::runtime_error ("Error: unable to initialize audio processor.");

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    const int r = swr_alloc_set_opts2 (&raw, &stereo, AV_SAMPLE_FMT_FLTP, outputRate,
                                       &inputLayout, decoder.sample_fmt, decoder.sample_rate, 0, nullptr);
    av_channel_layout_uninit (&inputLayout);
    context.reset (raw);
    if (r < 0 || context == nullptr)
        throw std::runtime_error ("Error: unable to initialize audio processor.");

    if (const int e = swr_init (context.get()); e < 0)
        ffmpeg::throwError (e);
}

int SoundConverter::convert (float* left, float* right, int capacity, const AVFrame& input)
{
    uint8_t* out[2] = { reinterpret_cast<uint8_t*> (left), reinterpret_cast<uint8_t*> (right) };
    const int n = swr_convert (context.get(), out, capacity,
                               const_cast<const uint8_t**> (input.extended_data), input.nb_samples);
    if (n < 0)
        ffmpeg::throwError (n);
    return n;
}

void SoundConverter::keep (const AVFrame& input)
{
    // No room for output: the resampler buffers the whole input.
    float dummy[2] = {};
    uint8_t* out[2] = { reinterpret_cast<uint8_t*> (&dummy[0]), reinterpret_cast<uint8_t*> (&dummy[1]) };
    const int n = swr_convert (context.get(), out, 0, const_cast<const uint8_t**> (input.extended_data), input.nb_samples);
    if (n < 0)
        ffmpeg::throwError (n);
}

int SoundConverter::takeBuffered (float* left, float* right, int capacity, bool finish)
{
    // A null input flushes the resampler for good, so mid-stream an empty but
    // non-null input only collects what is already buffered.
    float dummy = 0.0f;
    const uint8_t* noInput[2] = { reinterpret_cast<const uint8_t*> (&dummy),
                                  reinterpret_cast<const uint8_t*> (&dummy) };

    uint8_t* out[2] = { reinterpret_cast<uint8_t*> (left), reinterpret_cast<uint8_t*> (right) };
    const int n = swr_convert (context.get(), out, capacity, finish ? nullptr : noInput, 0);
    if (n < 0)
        ffmpeg::throwError (n);
    return n;
}

void SoundConverter::reset()
{
    swr_close (context.get());
    if (const int e = swr_init (context.get()); e < 0)
        ffmpeg::throwError (e);
}
