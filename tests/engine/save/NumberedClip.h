#pragma once

// Clips whose pictures and clicks number themselves, made with the ffmpeg
// tool, and what a saved file holds, found by decoding it.
//
// Picture n shows n in binary: ten blocks side by side, block b white when
// bit b of n is set. Click j sounds at 0.1 s + 0.5 s j of the sound stream's
// own time, a 1 kHz burst 4 + 3 (j mod 16) ms long: its length tells which
// click it is, its start where it is.
#include "SaveTestSupport.h"
#include "engine/FfmpegHandles.h"

#include <cmath>
#include <map>
#include <optional>

namespace numbered
{
    struct ClipRecipe
    {
        double seconds = 4.0;
        juce::String rate = "30";         // pictures per second, as ffmpeg takes it
        bool bFrames = false;             // two reordered pictures between the others
        int gop = 30;
        double soundLate = 0.0;           // the sound stream starts this much after the pictures
        double streamsStart = 0.0;        // both streams start this much into the container
        juce::String soundCodec = "aac";
        int firstNumber = 0;              // the number the first picture shows
        double firstClick = 0.1;
    };

    inline void make (const juce::File& target, const ClipRecipe& recipe)
    {
        const juce::String seconds (recipe.seconds);
        const auto pictures = "color=c=black:s=80x16:r=" + recipe.rate + ":d=" + seconds
                              + ",format=gray,geq=lum='if(mod(floor((N+" + juce::String (recipe.firstNumber)
                              + ")/pow(2,floor(X*10/W))),2),235,16)',format=yuv420p";
        const juce::String c (recipe.firstClick);
        const auto clicks = "aevalsrc=exprs='if(gte(t," + c + ")*lt(mod(t-" + c + ",0.5),0.004+0.003*mod(floor((t-" + c
                            + ")/0.5),16)),0.5*sin(2*PI*1000*t),0)':s=48000:d=" + seconds;

        juce::StringArray args { "-f", "lavfi", "-i", pictures };
        if (recipe.soundLate > 0.0)
            args.addArray ({ "-itsoffset", juce::String (recipe.soundLate) });
        args.addArray ({ "-f", "lavfi", "-i", clicks, "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast",
                         "-g", juce::String (recipe.gop), "-keyint_min", juce::String (recipe.gop), "-sc_threshold", "0",
                         "-bf", recipe.bFrames ? "2" : "0", "-c:a", recipe.soundCodec });
        if (recipe.streamsStart > 0.0)
            args.addArray ({ "-output_ts_offset", juce::String (recipe.streamsStart) });
        save_testing::makeClip (target, args);
    }

    /** The recipe's clip, made once per test program and shared by every row
        that asks for the same (the tool takes a good part of a second to start). */
    inline juce::File cached (const ClipRecipe& recipe)
    {
        static testing_support::TempFolder folder;
        static std::map<juce::String, juce::File> made;
        const auto key = juce::StringArray { juce::String (recipe.seconds), recipe.rate, juce::String ((int) recipe.bFrames),
                                             juce::String (recipe.gop), juce::String (recipe.soundLate),
                                             juce::String (recipe.streamsStart), recipe.soundCodec,
                                             juce::String (recipe.firstNumber), juce::String (recipe.firstClick) }.joinIntoString ("_");
        auto& file = made[key];
        if (file == juce::File())
        {
            file = folder.child ("clip-" + juce::String ((int) made.size()) + ".mov");
            make (file, recipe);
        }
        return file;
    }

    struct Click { double at; int id; };

    /** What a file shows and sounds, as FFmpeg decodes it (edit lists honoured). */
    struct Decoded
    {
        std::vector<int> pictures;          // the numbers, in showing order
        double firstPicture = 0.0;          // when the first picture is shown, seconds
        double pictureSeconds = 0.0;        // from the first picture's start to the last one's end
        double soundSeconds = 0.0;          // from the first picture's start to the sound's end
        std::vector<Click> clicks;          // start from the first picture's, which click
        std::vector<float> sound;           // the left channel as decoded
        juce::String error;

        bool inOrder() const
        {
            for (size_t i = 1; i < pictures.size(); ++i)
                if (pictures[i] != pictures[i - 1] + 1)
                    return false;
            return true;
        }
    };

    namespace detail
    {
        inline int numberOf (const AVFrame& f)
        {
            int n = 0;
            const int y = f.height / 2;
            for (int b = 0; b < 10; ++b)
            {
                const int x = (2 * b + 1) * f.width / 20;
                if (f.data[0][y * f.linesize[0] + x] > 128)
                    n |= 1 << b;
            }
            return n;
        }

        inline float leftSample (const AVFrame& f, int i)
        {
            switch (f.format)
            {
                case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*> (f.extended_data[0])[i];
                case AV_SAMPLE_FMT_FLT:  return reinterpret_cast<const float*> (f.extended_data[0])[i * f.ch_layout.nb_channels];
                case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*> (f.extended_data[0])[i] / 32768.0f;
                case AV_SAMPLE_FMT_S16:  return reinterpret_cast<const int16_t*> (f.extended_data[0])[i * f.ch_layout.nb_channels] / 32768.0f;
                case AV_SAMPLE_FMT_S32:  return (float) (reinterpret_cast<const int32_t*> (f.extended_data[0])[i * f.ch_layout.nb_channels] / 2147483648.0);
                default: return 0.0f;
            }
        }

        /** Click starts and lengths in a sound; a click ends after 1 ms below the threshold. */
        inline std::vector<Click> clicksIn (const std::vector<float>& sound, double rate, double offset)
        {
            std::vector<Click> found;
            const auto quiet = (size_t) (rate / 1000.0);
            for (size_t i = 0; i < sound.size(); ++i)
            {
                if (std::abs (sound[i]) < 0.1f)
                    continue;
                size_t last = i, j = i;
                for (; j < sound.size() && j - last < quiet; ++j)
                    if (std::abs (sound[j]) >= 0.1f)
                        last = j;
                const double length = (double) (last - i) / rate;
                found.push_back ({ offset + (double) i / rate, (int) std::lround ((length - 0.004) / 0.003) });
                i = j;
            }
            return found;
        }
    }

    inline Decoded decode (const juce::File& file)
    {
        Decoded d;
        AVFormatContext* raw = nullptr;
        const auto url = "file:" + file.getFullPathName().toStdString();
        if (avformat_open_input (&raw, url.c_str(), nullptr, nullptr) < 0)
        {
            d.error = "cannot open";
            return d;
        }
        ffmpeg::FormatContextPtr context (raw);
        avformat_find_stream_info (raw, nullptr);

        std::map<int, ffmpeg::CodecContextPtr> decoders;
        int picture = -1, sound = -1;
        for (auto type : { AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO })
        {
            const int index = av_find_best_stream (raw, type, -1, -1, nullptr, 0);
            if (index < 0)
                continue;
            (type == AVMEDIA_TYPE_VIDEO ? picture : sound) = index;
            const AVStream& stream = *raw->streams[index];
            ffmpeg::CodecContextPtr decoder (avcodec_alloc_context3 (avcodec_find_decoder (stream.codecpar->codec_id)));
            avcodec_parameters_to_context (decoder.get(), stream.codecpar);
            decoder->pkt_timebase = stream.time_base;
            avcodec_open2 (decoder.get(), nullptr, nullptr);
            decoders[index] = std::move (decoder);
        }

        std::vector<float> samples;
        double soundStart = 0.0, rate = 48000.0, lastPictureEnd = 0.0;
        bool anySound = false;
        auto frame = ffmpeg::makeFrame();
        auto take = [&] (int index)
        {
            auto& decoder = *decoders[index];
            const AVRational tb = raw->streams[index]->time_base;
            while (avcodec_receive_frame (&decoder, frame.get()) >= 0)
            {
                const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0.0 : frame->best_effort_timestamp * av_q2d (tb);
                if (index == picture)
                {
                    if (d.pictures.empty())
                        d.firstPicture = t;
                    d.pictures.push_back (detail::numberOf (*frame));
                    lastPictureEnd = t + frame->pkt_duration * av_q2d (tb);
                }
                else
                {
                    if (! anySound)
                        soundStart = t;
                    anySound = true;
                    rate = frame->sample_rate;
                    for (int i = 0; i < frame->nb_samples; ++i)
                        samples.push_back (detail::leftSample (*frame, i));
                }
                av_frame_unref (frame.get());
            }
        };

        auto packet = ffmpeg::makePacket();
        while (av_read_frame (raw, packet.get()) >= 0)
        {
            const int index = packet->stream_index;
            if (decoders.count (index) != 0)
            {
                avcodec_send_packet (decoders[index].get(), packet.get());
                take (index);
            }
            av_packet_unref (packet.get());
        }
        for (auto& [index, decoder] : decoders)
        {
            avcodec_send_packet (decoder.get(), nullptr);
            take (index);
        }

        d.pictureSeconds = lastPictureEnd - d.firstPicture;
        d.soundSeconds = soundStart + (double) samples.size() / rate - d.firstPicture;
        d.clicks = detail::clicksIn (samples, rate, soundStart - d.firstPicture);
        d.sound = std::move (samples);
        return d;
    }
}
