/*
 * Decodes a single picture from a clip without touching the player. The clip is opened with its
 * own FFmpeg context once it proves to be a regular file. The decoder seeks backward from the
 * target time and decodes forward, keeping the latest frame no later than the target plus half a
 * picture. That frame is converted to a BGRA JUCE image at its own size. Failures inside are
 * thrown as exceptions, and decodeAt turns them into a null image and a text.
 */
#include "engine/save/NativeFrame.h"

#include "engine/FfmpegHandles.h"
#include "engine/StreamDecoder.h"
#include "engine/VideoPlayer.h"

#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace
{
    constexpr const char* unreadableText = "The clip's picture could not be read.";

    // One set of frame buffers per decoder thread: a few threads suffice for one picture.
    int decoderThreads (int width, int height)
    {
        // hardware_concurrency may report 0, which the jmax raises to 1.
        const int cores = (int) juce::jmax (1u, std::thread::hardware_concurrency());
        // Pictures with more pixels than 4096 × 2304 get one thread; others get up to 4, but no
        // more than the cores.
        return (int64_t) width * height > 4096ll * 2304 ? 1 : juce::jmin (4, cores);
    }

    ffmpeg::FormatContextPtr openClip (const juce::File& clip)
    {
        // A FIFO or a device would block inside FFmpeg's open.
        struct stat st {};
        // stat follows links, so a link to a regular file is accepted.
        if (::stat (clip.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode))
            throw std::runtime_error ("\"" + clip.getFullPathName().toStdString() + "\" is not a readable file.");

        AVFormatContext* raw = nullptr;
        // The "file:" prefix makes FFmpeg use its file protocol, so a path containing a colon is
        // never read as another protocol's address.
        const std::string url = "file:" + clip.getFullPathName().toStdString();
        if (const int r = avformat_open_input (&raw, url.c_str(), nullptr, nullptr); r < 0)
            ffmpeg::throwError (r);
        ffmpeg::FormatContextPtr context (raw);
        if (const int r = avformat_find_stream_info (context.get(), nullptr); r < 0)
            ffmpeg::throwError (r);
        return context;
    }

    juce::Image toImage (const AVFrame& picture)
    {
        // Source and destination sizes match: only the pixel format changes, to packed BGRA.
        ffmpeg::ScalerPtr scaler (sws_getContext (picture.width, picture.height, (AVPixelFormat) picture.format,
                                                  picture.width, picture.height, AV_PIX_FMT_BGRA,
                                                  SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (scaler == nullptr)
            throw std::runtime_error (unreadableText);

        // A software image, so BitmapData points straight at its memory; it is not cleared first
        // because every line gets written.
        juce::Image image (juce::Image::ARGB, picture.width, picture.height, false, juce::SoftwareImageType());
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        // BGRA is packed into one plane, so the other planes and strides stay empty.
        uint8_t* planes[4] = { pixels.getLinePointer (0), nullptr, nullptr, nullptr };
        int strides[4] = { pixels.lineStride, 0, 0, 0 };
        sws_scale (scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
        return image;
    }

    juce::Image decode (const juce::File& clip, double decoderSeconds)
    {
        auto context = openClip (clip);
        const int index = av_find_best_stream (context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            throw std::runtime_error ("The clip has no picture.");

        const AVStream& stream = *context->streams[index];
        StreamDecoder decoder (stream, decoderThreads (stream.codecpar->width, stream.codecpar->height), unreadableText);

        const AVRational microseconds { 1, 1000000 };
        // Negative times clamp to 0; for example, 1.5 s becomes 1,500,000 µs.
        const int64_t target = (int64_t) std::llround (juce::jmax (0.0, decoderSeconds) * 1000000.0);
        // Half a picture of slack absorbs the rounding of the player's times.
        const AVRational rate = av_guess_frame_rate (context.get(), const_cast<AVStream*> (&stream), nullptr);
        // Half a picture in microseconds: at 25/1 frames per second, 500000 × 1 / 25 = 20000. An
        // unknown rate gives 1000.
        const int64_t slack = rate.num > 0 && rate.den > 0 ? av_rescale (500000, rate.den, rate.num) : 1000;
        const int64_t limit = target + slack;

        // Seeking backward lands at or before the target, so decoding reaches the target from an
        // earlier picture it can start from.
        av_seek_frame (context.get(), index, av_rescale_q (target, microseconds, stream.time_base), AVSEEK_FLAG_BACKWARD);

        auto packet = ffmpeg::makePacket();
        auto frame = ffmpeg::makeFrame();
        ffmpeg::FramePtr best;

        auto take = [&] () -> bool   // false once a picture past the target came out
        {
            while (decoder.receive (*frame))
            {
                const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                // A frame without any timestamp counts as lying exactly at the target.
                const int64_t t = ts == AV_NOPTS_VALUE ? target : av_rescale_q (ts, stream.time_base, microseconds);
                // Once a picture has been kept, the first one past the limit ends the search and
                // the kept one stands.
                if (t > limit && best != nullptr)
                    return false;
                best = ffmpeg::makeFrame();
                av_frame_move_ref (best.get(), frame.get());
                // With nothing kept yet, the first picture is kept even though it lies past the
                // limit.
                if (t > limit)
                    return false;   // the target lies before the first picture: the first one
            }
            return true;
        };

        bool more = true;
        while (more && av_read_frame (context.get(), packet.get()) >= 0)
        {
            if (packet->stream_index == index)
            {
                // While the decoder refuses the packet, its frames are taken out before trying
                // again; a stop from take ends the retries.
                while (decoder.send (packet.get()) == StreamDecoder::Feed::full)
                    if (! (more = take()))
                        break;
                // The frames this packet produced are taken out.
                more = more && take();
            }
            // Every packet is released, including those of other streams.
            av_packet_unref (packet.get());
        }

        // The file ended before a later picture appeared: draining the decoder yields the pictures
        // it still holds, and the last one becomes best.
        if (more)
        {
            decoder.send (nullptr);
            take();
        }

        // Reached only when no frame was decoded at all.
        if (best == nullptr)
            throw std::runtime_error (unreadableText);
        return toImage (*best);
    }
}

namespace NativeFrame
{
    juce::Image decodeAt (const juce::File& clip, double decoderSeconds, juce::String* errorText)
    {
        try
        {
            return decode (clip, decoderSeconds);
        }
        catch (const std::exception& e)
        {
            // The text is optional; without a place to put it, only the null image reports the
            // failure.
            if (errorText != nullptr)
                *errorText = juce::String::fromUTF8 (e.what());
            return {};
        }
    }

    juce::Image currentPicture (VideoPlayer& player, juce::String* errorText)
    {
        if (! player.isOpen() || player.getInfo().type != MediaType::video)
        {
            if (errorText != nullptr)
                *errorText = "No video is open.";
            return {};
        }
        const juce::File clip (juce::String::fromUTF8 (player.getSourcePath().c_str()));
        // Adding the start offset converts the player's position into the decoder's time that
        // decodeAt expects.
        return decodeAt (clip, player.getPosition() + player.getStartOffsetSeconds(), errorText);
    }
}
