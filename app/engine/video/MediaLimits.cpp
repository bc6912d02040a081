/*
 * Validates media before and after FFmpeg opens it, rejecting what falls outside fixed bounds by
 * throwing std::runtime_error. openContainer first requires a regular file, opens it with only the
 * file protocol and the listed demuxers, bounds the stream count and optionally probes the streams
 * with a pixel limit. The remaining functions check picture size, time base, duration, frame rate
 * and sound parameters, and size the decoder's thread count. Callers rely on the exceptions and
 * their texts for error messages.
 */
#include "engine/video/MediaLimits.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace MediaLimits
{
    // The stat comes first so that a missing or unreadable path is reported with the system error
    // text rather than as "not a regular file".
    void requireRegularFile (const std::string& path)
    {
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
            throw std::runtime_error (ffmpeg::errorText (AVERROR (errno)));

        std::string reason;
        if (! RegularFile::check (path, reason))
            throw std::runtime_error ("Error opening video. Not a regular file.");
    }

    ffmpeg::FormatContextPtr openContainer (const std::string& path, AVIOInterruptCB interrupt,
                                            const char* formatErrorText, bool probeStreams)
    {
        // A FIFO or a device would block FFmpeg's open in the kernel, where
        // nothing can end it.
        requireRegularFile (path);

        // Only local files of the container kinds this program plays: a crafted
        // file must not reach other protocols or the other demuxers' parsers.
        AVFormatContext* raw = avformat_alloc_context();
        if (raw == nullptr)
            throw std::runtime_error ("Unable to open video. Out of memory.");
        raw->interrupt_callback = interrupt;
        AVDictionary* options = nullptr;
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        av_dict_set (&options, "format_whitelist", demuxers, 0);
        // The explicit "file:" prefix keeps a path containing a colon from being parsed as another
        // protocol's URL.
        const std::string url = "file:" + path;
        const int r = avformat_open_input (&raw, url.c_str(), nullptr, &options);   // frees raw on failure
        // Freed right after the open. Whatever options the open did not consume are not used.
        av_dict_free (&options);
        if (r < 0)
            ffmpeg::throwError (r);
        ffmpeg::FormatContextPtr context (raw);

        // Probing decodes a picture with decoders of FFmpeg's own: they get the
        // same size bound as the player's, before they allocate for a picture.
        if (context->nb_streams == 0 || context->nb_streams > maxStreams)
            throw std::runtime_error (formatErrorText);
        if (! probeStreams)
            return context;
        // Each stream gets its own dictionary because avformat_find_stream_info takes one per
        // stream, in stream order.
        std::vector<AVDictionary*> probeOptions (context->nb_streams, nullptr);
        for (auto& o : probeOptions)
            av_dict_set_int (&o, "max_pixels", maxPicturePixels, 0);
        const int probed = avformat_find_stream_info (context.get(), probeOptions.data());
        for (auto& o : probeOptions)
            av_dict_free (&o);
        if (probed < 0)
            ffmpeg::throwError (probed);

        return context;
    }

    bool isPictureSizeAllowed (int width, int height)
    {
        // The product is taken in 64 bits so that two large sides cannot overflow int before the
        // comparison.
        return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide
            && (int64_t) width * height <= maxPicturePixels;
    }

    void requirePictureSize (int width, int height)
    {
        if (! isPictureSizeAllowed (width, height))
            throw std::runtime_error ("Error opening video. The picture size "
                                      + std::to_string (width) + " x " + std::to_string (height)
                                      + " is not supported (at most 7680 x 4320).");
    }

    void requireTimeBase (AVRational timeBase)
    {
        // num <= den keeps one tick at most a second long, and den / num <= 1e9 keeps it at least
        // a nanosecond long. For example, 1/90000 passes.
        const bool sane = timeBase.num > 0 && timeBase.den > 0
                       && timeBase.num <= timeBase.den
                       && (double) timeBase.den / timeBase.num <= 1.0e9;
        if (! sane)
            throw std::runtime_error ("Error opening video. Incorrect time base.");
    }

    // The stream's own duration wins over the container's. For 90000 ticks at 1/90000 the result
    // is 1000000 microseconds. When neither value is positive, or the result exceeds
    // maxDurationUs, the duration is rejected.
    int64_t durationMicroseconds (int64_t streamDuration, AVRational timeBase, int64_t containerDurationUs)
    {
        double us = -1.0;
        if (streamDuration != AV_NOPTS_VALUE && streamDuration > 0)
            us = (double) streamDuration * timeBase.num * 1000000.0 / timeBase.den;
        else if (containerDurationUs != AV_NOPTS_VALUE && containerDurationUs > 0)
            us = (double) containerDurationUs;

        if (! (us > 0.0 && us <= (double) maxDurationUs))
            throw std::runtime_error ("Error opening video. Incorrect duration.");
        return (int64_t) us;
    }

    int64_t frameDurationMicroseconds (AVRational frameRate)
    {
        if (frameRate.num <= 0 || frameRate.den <= 0)
            throw std::runtime_error ("Error opening video. Incorrect frame rate.");
        // Checked in double first, so an extreme rate cannot overflow before the range check. The
        // integer result then rounds down: 30000/1001 gives 33366.
        const double us = 1000000.0 * frameRate.den / frameRate.num;
        if (! (us >= (double) minFrameDurationUs && us <= (double) maxFrameDurationUs))
            throw std::runtime_error ("Error opening video. Incorrect frame rate.");
        return (int64_t) 1000000 * frameRate.den / frameRate.num;
    }

    void requireSound (const AVCodecParameters& sound)
    {
        if (sound.sample_rate <= 0 || sound.sample_rate > 768000
            || sound.ch_layout.nb_channels <= 0 || sound.ch_layout.nb_channels > 64)
            throw std::runtime_error ("Error opening audio stream. Incorrect format.");
    }

    int decoderThreadsFor (int width, int height)
    {
        // Estimates four bytes per pixel for each thread. A 1920 x 1080 picture costs 8294400
        // bytes, and the budget divided by that caps the thread count. The count is at least 1 and
        // at most the number of hardware threads, with 1 standing in when hardware_concurrency
        // reports 0.
        const int64_t perThread = std::max<int64_t> (1, (int64_t) width * height * 4);
        const int64_t byBudget = std::max<int64_t> (1, decoderBufferBudget / perThread);
        const int64_t machine = std::max (1u, std::thread::hardware_concurrency());
        return (int) std::min (machine, byBudget);
    }
}
