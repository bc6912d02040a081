#include "engine/save/ClipTiming.h"

#include "engine/video/MediaLimits.h"
#include "engine/video/VideoPlayerInternals.h"

#include <algorithm>
#include <limits>

namespace
{
    constexpr AVRational pictureTimeUnit { 1, 1000000 };
    constexpr int64_t noTime = std::numeric_limits<int64_t>::min();

    /** Further back than any picture is shown after it is decoded. */
    constexpr int64_t reorderMargin = 1000000;

    /** Where the container starts, as FFmpeg's stream probe works it out (and
        the ffmpeg tool with it): the earliest start of the picture and sound
        streams, or of a data stream when that lies less than a second
        before. A stream whose start the container does not state is probed
        for. */
    int64_t containerStartOf (AVFormatContext& c)
    {
        for (unsigned i = 0; i < c.nb_streams; ++i)
            if (c.streams[i]->start_time == AV_NOPTS_VALUE && c.start_time == AV_NOPTS_VALUE)
            {
                if (const int r = avformat_find_stream_info (&c, nullptr); r < 0)
                    ffmpeg::throwError (r);
                return c.start_time != AV_NOPTS_VALUE ? c.start_time : 0;
            }

        int64_t start = INT64_MAX, startOfText = INT64_MAX;
        for (unsigned i = 0; i < c.nb_streams; ++i)
        {
            const AVStream& stream = *c.streams[i];
            const int64_t t = av_rescale_q (stream.start_time, stream.time_base, AV_TIME_BASE_Q);
            const auto type = stream.codecpar->codec_type;
            auto& earliest = type == AVMEDIA_TYPE_SUBTITLE || type == AVMEDIA_TYPE_DATA ? startOfText : start;
            earliest = std::min (earliest, t);
        }
        if (startOfText < start && startOfText > start - AV_TIME_BASE)
            start = startOfText;
        return start != INT64_MAX ? start : 0;
    }
}

std::unique_ptr<ClipTiming> ClipTiming::read (const std::string& path, AVIOInterruptCB interrupt, std::string& error)
{
    try
    {
        // Nothing is decoded: the container states what is needed.
        std::unique_ptr<ClipTiming> timing (new ClipTiming());
        timing->context = MediaLimits::openContainer (path, interrupt, "Error opening video. Incorrect format.", false);
        timing->packet = ffmpeg::makePacket();

        auto& c = *timing->context;
        timing->containerStart = containerStartOf (c);

        const int index = av_find_best_stream (&c, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            return timing;

        const AVStream& stream = *c.streams[index];
        MediaLimits::requireTimeBase (stream.time_base);
        timing->pictureStream = index;
        timing->timeBase = stream.time_base;
        for (const auto rate : { stream.avg_frame_rate, stream.r_frame_rate })
            if (rate.num > 0 && rate.den > 0)
            {
                timing->pictureDuration = MediaLimits::frameDurationMicroseconds (rate);
                break;
            }

        // Straight after opening the demuxer stands at the first packet.
        timing->firstPicture = timing->earliestPictureFrom (noTime);
        return timing;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return nullptr;
    }
}

int64_t ClipTiming::pictureFrom (int64_t time)
{
    if (! hasPictures())
        return time;

    const int64_t threshold = time - pictureDuration / 2;
    if (threshold <= firstPicture)
        return firstPicture;

    const int64_t seekTo = av_rescale_q (threshold - reorderMargin, pictureTimeUnit, timeBase);
    if (const int r = av_seek_frame (context.get(), pictureStream, seekTo, AVSEEK_FLAG_BACKWARD); r < 0)
        ffmpeg::throwError (r);
    return earliestPictureFrom (threshold);
}

int64_t ClipTiming::earliestPictureFrom (int64_t threshold)
{
    using namespace VideoPlayerInternals;
    int64_t earliest = noTime, end = noTime;

    for (;;)
    {
        const bool got = readWithRetry ([&] { return av_read_frame (context.get(), packet.get()); },
                                        [&] { return context->pb != nullptr && avio_feof (context->pb) != 0; },
                                        [] { return true; });
        if (! got)
            break;

        const ScopedPacket held (*packet);
        // Pictures an edit list leaves out are decoded, never shown.
        if (packet->stream_index != pictureStream || (packet->flags & AV_PKT_FLAG_DISCARD) != 0)
            continue;

        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (ts == AV_NOPTS_VALUE)
            continue;
        const int64_t start = av_rescale_q (ts, timeBase, pictureTimeUnit);
        const int64_t duration = packet->duration > 0 ? av_rescale_q (packet->duration, timeBase, pictureTimeUnit)
                                                      : pictureDuration;
        end = end == noTime ? start + duration : std::max (end, start + duration);

        if (start >= threshold && (earliest == noTime || start < earliest))
            earliest = start;

        // A picture is shown no earlier than it is decoded: once the packets
        // decode after the earliest start found, none can start before it.
        const int64_t decoded = packet->dts != AV_NOPTS_VALUE ? av_rescale_q (packet->dts, timeBase, pictureTimeUnit) : start;
        if (earliest != noTime && decoded > earliest)
            break;
    }

    if (earliest != noTime)
        return earliest;
    return end != noTime ? end : std::max<int64_t> (threshold, 0);
}
