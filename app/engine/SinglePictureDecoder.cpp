#include "engine/SinglePictureDecoder.h"
#include "platform/FileNames.h"

#include "engine/FfmpegHandles.h"
#include "engine/video/MediaLimits.h"
#include "engine/video/SoundConverter.h"
#include "engine/video/StreamDecoder.h"
#include "engine/video/VideoPlayer.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{
    const char* const formatErrorText = "Error opening video. Incorrect format.";
    const char* const unreadableText = "The clip's picture could not be read.";

    // Packets read while looking for the first picture: a clip whose first
    // picture is not among them is given no picture rather than read whole.
    constexpr int maxPacketsForFirstPicture = 1024;

    // The player's rate when no device has set one; only whether the sound
    // can be converted at all matters here.
    constexpr int soundCheckRate = 44100;

    // A few decoder threads shorten the way from a key picture to a later one;
    // more only hold more picture buffers.
    constexpr int maxThreadsForPictureAt = 4;

    /** FFmpeg's interrupt callback over the caller's stop: it remembers having
        said stop, so that a read it ended is never taken for the file's end. */
    struct StopCheck
    {
        const SinglePictureDecoder::ShouldStop* shouldStop = nullptr;
        bool fired = false;

        static int interrupt (void* self)
        {
            auto* check = static_cast<StopCheck*> (self);
            if (! check->fired && check->shouldStop != nullptr && *check->shouldStop && (*check->shouldStop)())
                check->fired = true;
            return check->fired ? 1 : 0;
        }
    };

    struct Stopped final : std::runtime_error
    {
        Stopped() : std::runtime_error (ffmpeg::errorText (AVERROR_EXIT)) {}
    };

    /** A clip opened as the player opens it, with a decoder for its picture. */
    struct OpenClip
    {
        ffmpeg::FormatContextPtr context;
        int videoIndex = -1;
        int width = 0, height = 0;
        std::unique_ptr<StreamDecoder> decoder;

        const AVStream& video() const   { return *context->streams[videoIndex]; }
    };

    /** The checks the player makes of a clip's sound and timing, which refuse
        it as a whole. */
    void requirePlayableTiming (AVFormatContext& context, const AVStream& video, int audioIndex)
    {
        if (audioIndex >= 0)
        {
            const auto& sound = *context.streams[audioIndex];
            MediaLimits::requireSound (*sound.codecpar);
            const StreamDecoder soundDecoder (sound, 1, "Error opening audio stream. Incorrect format.");
            const SoundConverter converter (soundDecoder.context(), soundCheckRate);
        }

        MediaLimits::requireTimeBase (video.time_base);
        MediaLimits::durationMicroseconds (video.duration, video.time_base, context.duration);

        AVRational rate = video.avg_frame_rate;
        if (! (rate.num > 0 && rate.den > 0))
            rate = video.r_frame_rate;
        if (! (rate.num > 0 && rate.den > 0))
            rate = { 30, 1 };
        MediaLimits::frameDurationMicroseconds (rate);
    }

    /** Throws the player's refusal, in its words, for a clip it would not play. */
    OpenClip openAsThePlayerDoes (const juce::File& clip, StopCheck& stop, int maxDecoderThreads)
    {
        OpenClip open;
        open.context = MediaLimits::openContainer (clip.getFullPathName().toStdString(),
                                                   { StopCheck::interrupt, &stop }, formatErrorText);

        open.videoIndex = av_find_best_stream (open.context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (open.videoIndex < 0)
            ffmpeg::throwError (open.videoIndex);

        const auto& video = open.video();
        open.width = video.codecpar->width;
        open.height = video.codecpar->height;
        MediaLimits::requirePictureSize (open.width, open.height);

        const int threads = juce::jmin (maxDecoderThreads, MediaLimits::decoderThreadsFor (open.width, open.height));
        open.decoder = std::make_unique<StreamDecoder> (video, juce::jmax (1, threads), formatErrorText);

        const int audioIndex = av_find_best_stream (open.context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        requirePlayableTiming (*open.context, video, audioIndex);
        return open;
    }

    /** The next packet of any stream; false at the end of the file or at a
        read error, which end the clip as the player's reads do. A read that
        the stop ended throws instead, so it is never taken for the end. */
    bool readPacket (OpenClip& open, AVPacket& packet, const StopCheck& stop)
    {
        const int r = av_read_frame (open.context.get(), &packet);
        if (stop.fired)
        {
            av_packet_unref (&packet);
            throw Stopped();
        }
        return r >= 0;
    }

    ffmpeg::FramePtr decodeFirstPicture (OpenClip& open, const StopCheck& stop)
    {
        auto frame = ffmpeg::makeFrame();
        auto packet = ffmpeg::makePacket();
        auto& decoder = *open.decoder;

        for (int packets = 0; packets < maxPacketsForFirstPicture; ++packets)
        {
            const bool atEnd = ! readPacket (open, *packet, stop);

            if (! atEnd && packet->stream_index != open.videoIndex)
            {
                av_packet_unref (packet.get());
                continue;
            }

            auto feed = decoder.send (atEnd ? nullptr : packet.get());
            while (feed == StreamDecoder::Feed::full)
            {
                if (decoder.receive (*frame))
                    return frame;
                feed = decoder.send (atEnd ? nullptr : packet.get());
            }
            av_packet_unref (packet.get());

            if (decoder.receive (*frame))
                return frame;
            if (atEnd || decoder.isDrained())
                return nullptr;
        }

        return nullptr;
    }

    /** The last picture that starts at or before the target, with half a
        picture of slack for the rounding of the player's times. */
    ffmpeg::FramePtr decodePictureAt (OpenClip& open, double decoderSeconds, const StopCheck& stop)
    {
        const AVStream& stream = open.video();
        auto& decoder = *open.decoder;

        const AVRational microseconds { 1, 1000000 };
        const int64_t target = (int64_t) std::llround (juce::jmax (0.0, decoderSeconds) * 1000000.0);
        const AVRational rate = av_guess_frame_rate (open.context.get(), const_cast<AVStream*> (&stream), nullptr);
        const int64_t slack = rate.num > 0 && rate.den > 0 ? av_rescale (500000, rate.den, rate.num) : 1000;
        const int64_t limit = target + slack;

        av_seek_frame (open.context.get(), open.videoIndex, av_rescale_q (target, microseconds, stream.time_base),
                       AVSEEK_FLAG_BACKWARD);
        if (stop.fired)
            throw Stopped();

        auto packet = ffmpeg::makePacket();
        auto frame = ffmpeg::makeFrame();
        ffmpeg::FramePtr best;

        auto take = [&] () -> bool   // false once a picture past the target came out
        {
            while (decoder.receive (*frame))
            {
                const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                const int64_t t = ts == AV_NOPTS_VALUE ? target : av_rescale_q (ts, stream.time_base, microseconds);
                if (t > limit && best != nullptr)
                    return false;
                best = ffmpeg::makeFrame();
                av_frame_move_ref (best.get(), frame.get());
                if (t > limit)
                    return false;   // the target lies before the first picture: the first one
            }
            return true;
        };

        bool more = true;
        while (more && readPacket (open, *packet, stop))
        {
            if (packet->stream_index == open.videoIndex)
            {
                while (decoder.send (packet.get()) == StreamDecoder::Feed::full)
                    if (! (more = take()))
                        break;
                more = more && take();
            }
            av_packet_unref (packet.get());
        }

        if (more)
        {
            decoder.send (nullptr);
            take();
        }

        return best;
    }

    // Converted straight into the picture's rows at the clip's size, with the
    // point sampling the player's own pictures get. An opaque picture: the
    // framework's JPEG writer takes RGB rows as they are, other formats pixel
    // by pixel. Each thread keeps its converter: setting one up costs more
    // than a conversion, and clips come in runs of one size.
    bool toImage (const AVFrame& frame, int width, int height, juce::Image& image)
    {
        thread_local ffmpeg::ScalerPtr scaler;
        scaler.reset (sws_getCachedContext (scaler.release(), frame.width, frame.height, (AVPixelFormat) frame.format,
                                            width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr));
        if (scaler == nullptr)
            return false;

        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height
            || image.getFormat() != juce::Image::RGB || image.getReferenceCount() > 1)
            image = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        uint8_t* planes[4] = { data.getLinePointer (0), nullptr, nullptr, nullptr };
        int strides[4] = { data.lineStride, 0, 0, 0 };
        return sws_scale (scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) > 0;
    }

    using Decode = std::function<ffmpeg::FramePtr (OpenClip&, const StopCheck&)>;

    SinglePictureDecoder::Result decodeOne (const juce::File& clip, juce::Image& picture,
                                            const SinglePictureDecoder::ShouldStop& shouldStop,
                                            int maxDecoderThreads, const Decode& decode)
    {
        SinglePictureDecoder::Result result;
        StopCheck stop { &shouldStop };

        try
        {
            auto open = openAsThePlayerDoes (clip, stop, maxDecoderThreads);
            result.opened = true;

            // Like the player's, a clip whose pictures do not decode still opens.
            if (auto frame = decode (open, stop))
                result.hasPicture = toImage (*frame, open.width, open.height, picture);
            if (! result.hasPicture)
                result.errorText = unreadableText;
        }
        catch (const std::exception& e)
        {
            result.hasPicture = false;
            result.errorText = e.what();
        }

        result.stopped = stop.fired;
        if (result.stopped)
            result.hasPicture = false;
        return result;
    }
}

namespace SinglePictureDecoder
{
    Result firstPicture (const juce::File& clip, juce::Image& picture, const ShouldStop& shouldStop)
    {
        // One thread: a frame-threaded decoder holds back its first pictures
        // until every thread has one.
        return decodeOne (clip, picture, shouldStop, 1, decodeFirstPicture);
    }

    Result pictureAt (const juce::File& clip, double decoderSeconds, juce::Image& picture, const ShouldStop& shouldStop)
    {
        return decodeOne (clip, picture, shouldStop, maxThreadsForPictureAt,
                          [decoderSeconds] (OpenClip& open, const StopCheck& stop)
                          { return decodePictureAt (open, decoderSeconds, stop); });
    }

    bool shownPictureSource (VideoPlayer& player, Source& source, juce::String* errorText)
    {
        if (! player.isOpen() || player.getInfo().type != MediaType::video)
        {
            if (errorText != nullptr)
                *errorText = "No video is open.";
            return false;
        }
        source.clip = FileNames::fromBytes (player.getSourcePath());
        source.decoderSeconds = player.getPosition() + player.getStartOffsetSeconds();
        return true;
    }

    juce::Image currentPicture (VideoPlayer& player, juce::String* errorText)
    {
        Source source;
        if (! shownPictureSource (player, source, errorText))
            return {};

        juce::Image picture;
        const auto result = pictureAt (source.clip, source.decoderSeconds, picture);
        if (! result.hasPicture)
        {
            if (errorText != nullptr)
                *errorText = FileNames::displayText (result.errorText);
            return {};
        }
        return picture;
    }
}
