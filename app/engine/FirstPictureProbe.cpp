#include "engine/FirstPictureProbe.h"

#include "engine/FfmpegHandles.h"
#include "engine/video/MediaLimits.h"
#include "engine/video/SoundConverter.h"
#include "engine/video/StreamDecoder.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
    const char* const formatErrorText = "Error opening video. Incorrect format.";

    // Packets read while looking for the first picture: a clip whose first
    // picture is not among them is given no thumbnail rather than read whole.
    constexpr int maxPacketsForFirstPicture = 1024;

    // The player's rate when no device has set one; only whether the sound
    // can be converted at all matters here.
    constexpr int soundCheckRate = 44100;

    struct StopCheck
    {
        const std::function<bool()>* shouldStop = nullptr;

        static int interrupt (void* self)
        {
            const auto* check = static_cast<const StopCheck*> (self);
            return check->shouldStop != nullptr && *check->shouldStop && (*check->shouldStop)() ? 1 : 0;
        }
    };

    ffmpeg::FormatContextPtr openContainer (const std::string& path, StopCheck& stop)
    {
        return MediaLimits::openContainer (path, { StopCheck::interrupt, &stop }, formatErrorText);
    }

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

    ffmpeg::FramePtr decodeFirstPicture (AVFormatContext& context, int videoIndex, StreamDecoder& decoder)
    {
        auto frame = ffmpeg::makeFrame();
        auto packet = ffmpeg::makePacket();

        for (int packets = 0; packets < maxPacketsForFirstPicture; ++packets)
        {
            const int r = av_read_frame (&context, packet.get());
            const bool atEnd = r < 0;

            if (! atEnd && packet->stream_index != videoIndex)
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

    // Converted straight into the picture's rows, with the point sampling
    // the player's own pictures get. An opaque picture: the framework's JPEG
    // writer takes RGB rows as they are, other formats pixel by pixel. Each
    // thread keeps its converter: setting one up costs more than a
    // conversion, and clips come in runs of one size.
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
}

namespace FirstPictureProbe
{
    Result probe (const juce::File& clip, juce::Image& picture, const std::function<bool()>& shouldStop)
    {
        Result result;
        StopCheck stop { &shouldStop };

        try
        {
            auto context = openContainer (clip.getFullPathName().toStdString(), stop);

            const int videoIndex = av_find_best_stream (context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (videoIndex < 0)
                ffmpeg::throwError (videoIndex);

            const auto& video = *context->streams[videoIndex];
            const int width = video.codecpar->width, height = video.codecpar->height;
            MediaLimits::requirePictureSize (width, height);

            // One thread: a frame-threaded decoder holds back its first
            // pictures until every thread has one.
            StreamDecoder decoder (video, 1, formatErrorText);

            const int audioIndex = av_find_best_stream (context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            requirePlayableTiming (*context, video, audioIndex);
            result.opened = true;

            // Like the player's, a clip whose pictures do not decode still opens.
            if (auto frame = decodeFirstPicture (*context, videoIndex, decoder))
                result.hasPicture = toImage (*frame, width, height, picture);
        }
        catch (const std::exception& e)
        {
            if (! result.opened)
                result.errorText = e.what();
        }

        return result;
    }
}
