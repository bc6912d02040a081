/*
 * Keeps one FFmpeg scaling context that converts to BGRA with point sampling, and writes each
 * decoded picture into one packed plane of outputWidth * 4 bytes per row.
 */
#include "engine/video/PictureScaler.h"

bool PictureScaler::configure (int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                               int width, int height)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 || sourceFormat == AV_PIX_FMT_NONE)
    {
        context.reset();
        return false;
    }

    // The old context is handed to the cached call, which keeps or replaces it; a null result
    // leaves the holder empty, so isReady turns false.
    auto* next = sws_getCachedContext (context.release(), sourceWidth, sourceHeight, sourceFormat,
                                       width, height, AV_PIX_FMT_BGRA, SWS_POINT,
                                       nullptr, nullptr, nullptr);
    context.reset (next);
    outputWidth = width;
    return next != nullptr;
}

void PictureScaler::scale (const AVFrame& picture, uint8_t* destination)
{
    uint8_t* planes[4] = { destination, nullptr, nullptr, nullptr };
    int strides[4] = { outputWidth * 4, 0, 0, 0 };
    sws_scale (context.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
}
