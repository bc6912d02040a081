#pragma once

#include "engine/FfmpegHandles.h"

/*  Converts decoded sound to two-channel planar float at the device rate.
    Used by one thread at a time (the holder of the player's decoder lock).
*/
class SoundConverter final
{
public:
    /** Throws std::runtime_error when the converter cannot be set up. */
    SoundConverter (const AVCodecContext& decoder, int outputRate);

    /** Converts the frame into at most capacity samples per channel; returns
        the samples written. The rest stays buffered for takeBuffered. */
    int convert (float* left, float* right, int capacity, const AVFrame& input);
    /** Takes the frame in without giving anything out: all of it waits in
        the converter, behind what waits there already, for takeBuffered. */
    void keep (const AVFrame& input);
    /** Samples still buffered from earlier input; at the end of the stream
        (finish) also the resampler's tail. */
    int takeBuffered (float* left, float* right, int capacity, bool finish);
    /** Forgets buffered samples (after a seek). */
    void reset();

    int getOutputRate() const   { return outputRate; }
    /** Output samples still held inside the converter. */
    int64_t getBufferedSamples() const   { return swr_get_delay (context.get(), outputRate); }

private:
    ffmpeg::ResamplerPtr context;
    int outputRate;
};
