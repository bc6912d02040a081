#pragma once

#include "engine/FfmpegHandles.h"

/*  Converts decoded pictures to BGRA at the output size with point sampling,
    which keeps conversion cheap at any size. Used by one thread at a time
    (the holder of the player's decoder lock).
*/
class PictureScaler final
{
public:
    /** Sets up (or reuses) the conversion; false when FFmpeg refuses it. */
    bool configure (int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                    int outputWidth, int outputHeight);

    bool isReady() const   { return context != nullptr; }

    /** Writes the whole picture into rows of outputWidth * 4 bytes. */
    void scale (const AVFrame& picture, uint8_t* destination);

    void reset()   { context.reset(); }

private:
    ffmpeg::ScalerPtr context;
    int outputWidth = 0;
};
