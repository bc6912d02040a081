#include "engine/save/RenderSound.h"

#include "engine/video/MediaLimits.h"
#include "engine/video/SoundConverter.h"
#include "engine/video/StreamDecoder.h"
#include "engine/video/VideoPlayerInternals.h"
#include "platform/RegularFile.h"

#include <cmath>

using namespace VideoPlayerInternals;

namespace
{
    constexpr AVRational soundTimeUnit { 1, 1000000 };

    /** Before a place to read from, the decoder starts this much earlier:
        what it gives right after a seek lacks what came before (a sound
        frame overlaps the one before it). */
    constexpr int64_t seekMargin = 1000000;
}

std::unique_ptr<ClipSound> ClipSound::open (const std::string& path, AVIOInterruptCB interrupt, std::string& errorText)
{
    try
    {
        std::unique_ptr<ClipSound> sound (new ClipSound());
        sound->context = MediaLimits::openContainer (path, interrupt, "Error opening audio stream. Incorrect format.", false);
        sound->streamIndex = av_find_best_stream (sound->context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (sound->streamIndex < 0)
            ffmpeg::throwError (sound->streamIndex);

        const AVStream& stream = *sound->context->streams[sound->streamIndex];
        MediaLimits::requireSound (*stream.codecpar);
        MediaLimits::requireTimeBase (stream.time_base);
        sound->timeBase = stream.time_base;
        sound->decoder = std::make_unique<StreamDecoder> (stream, 1, "Error opening audio stream. Incorrect format.");
        sound->packet = ffmpeg::makePacket();
        sound->pending = ffmpeg::makePacket();
        sound->frame = ffmpeg::makeFrame();

        // The first frame tells where the sound starts and, for a stream whose
        // container names only a core rate, the rate it really has.
        if (sound->receiveFrame())
        {
            if (sound->frame->best_effort_timestamp != AV_NOPTS_VALUE)
                sound->firstSound = av_rescale_q (sound->frame->best_effort_timestamp, sound->timeBase, soundTimeUnit);
            av_frame_unref (sound->frame.get());
        }
        else if (stream.start_time != AV_NOPTS_VALUE)
        {
            sound->firstSound = av_rescale_q (stream.start_time, sound->timeBase, soundTimeUnit);
        }

        const auto& decoded = sound->decoder->context();
        sound->sampleRate = decoded.sample_rate;
        if (decoded.sample_rate <= 0)
            throw std::runtime_error ("Error opening audio stream. Incorrect format.");
        // At the stream's own rate the converter only changes the sample
        // format and the channels: every sample stays where it was.
        sound->converter = std::make_unique<SoundConverter> (decoded, decoded.sample_rate);
        sound->startAt (sound->firstSound);
        return sound;
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
        return nullptr;
    }
}

void ClipSound::startAt (int64_t time)
{
    rangeStart = time;
    handedOut = 0;
    expectedNext = -1;
    endOfSound = false;
    left.clear();
    right.clear();
    waitingFrom = 0;

    // The demuxer lands on the first packet for any time before it.
    const int64_t target = av_rescale_q (time - seekMargin, soundTimeUnit, timeBase);
    if (const int r = av_seek_frame (context.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD); r < 0)
        ffmpeg::throwError (r);
    decoder->flush();
    converter->reset();
    av_packet_unref (pending.get());
    packetPending = false;
}

bool ClipSound::receiveFrame()
{
    for (;;)
    {
        if (decoder->receive (*frame))
            return true;
        if (decoder->isDrained() || decoder->isDraining())
            return false;

        if (packetPending)
        {
            if (decoder->send (pending.get()) != StreamDecoder::Feed::full)
            {
                av_packet_unref (pending.get());
                packetPending = false;
            }
            continue;
        }

        const bool got = readWithRetry ([&] { return av_read_frame (context.get(), packet.get()); },
                                        [&] { return context->pb != nullptr && avio_feof (context->pb) != 0; },
                                        [] { return true; });
        if (! got)
        {
            decoder->send (nullptr);
            continue;
        }

        const ScopedPacket held (*packet);
        if (packet->stream_index != streamIndex)
            continue;
        // A packet the decoder has no room for yet waits for the frames
        // before it to be taken out; one it cannot use is passed over.
        if (decoder->send (packet.get()) == StreamDecoder::Feed::full)
        {
            av_packet_move_ref (pending.get(), packet.get());
            packetPending = true;
        }
    }
}

bool ClipSound::decodeMore()
{
    if (! receiveFrame())
    {
        endOfSound = true;
        return false;
    }
    const ScopedFrame held (*frame);
    place (*frame);
    return true;
}

void ClipSound::place (const AVFrame& decoded)
{
    const int capacity = decoded.nb_samples + (int) converter->getBufferedSamples() + 16;
    std::vector<float> l ((size_t) capacity), r ((size_t) capacity);
    const int64_t count = converter->convert (l.data(), r.data(), capacity, decoded);

    // Where the frame's first sample lies, in samples from the range's start.
    // Frames that follow one another within a millisecond are taken as
    // following on, so rounded timestamps never open or close a gap.
    int64_t at = expectedNext >= 0 ? expectedNext : handedOut;
    if (decoded.best_effort_timestamp != AV_NOPTS_VALUE)
    {
        const double seconds = (double) decoded.best_effort_timestamp * timeBase.num / timeBase.den
                               - (double) rangeStart / 1.0e6;
        const auto stamped = (int64_t) std::llround (seconds * sampleRate);
        const auto tolerance = (int64_t) (sampleRate / 1000.0);
        if (expectedNext < 0 || std::llabs (stamped - expectedNext) > tolerance)
            at = stamped;
    }
    expectedNext = at + count;

    const int64_t have = handedOut + (int64_t) (left.size() - waitingFrom);
    if (at > have)
    {
        // Nothing sounds here in the file: silence, not the next sound moved up.
        left.insert (left.end(), (size_t) (at - have), 0.0f);
        right.insert (right.end(), (size_t) (at - have), 0.0f);
    }
    // Sound before the range, or over what was placed already, is dropped.
    const int64_t skip = juce::jlimit<int64_t> (0, count, have - at);
    left.insert (left.end(), l.begin() + skip, l.begin() + count);
    right.insert (right.end(), r.begin() + skip, r.begin() + count);
}

bool ClipSound::read (juce::AudioBuffer<float>& block, int numSamples, std::string& errorText)
{
    try
    {
        int done = 0;
        while (done < numSamples)
        {
            const auto waiting = (int64_t) (left.size() - waitingFrom);
            if (waiting > 0)
            {
                const int k = (int) std::min<int64_t> (waiting, numSamples - done);
                block.copyFrom (0, done, left.data() + waitingFrom, k);
                if (block.getNumChannels() > 1)
                    block.copyFrom (1, done, right.data() + waitingFrom, k);
                waitingFrom += (size_t) k;
                handedOut += k;
                done += k;
                if (waitingFrom == left.size())
                {
                    left.clear();
                    right.clear();
                    waitingFrom = 0;
                }
            }
            else if (endOfSound)
            {
                for (int c = 0; c < block.getNumChannels(); ++c)
                    block.clear (c, done, numSamples - done);
                handedOut += numSamples - done;
                done = numSamples;
            }
            else
            {
                decodeMore();
            }
        }
        return true;
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
        return false;
    }
}

//==============================================================================
std::unique_ptr<SoundFileSound> SoundFileSound::open (const std::string& path, std::string& errorText)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The format manager's own open would wait for good on a FIFO.
    auto stream = RegularFile::createInputStream (juce::File (juce::String (path)), errorText);
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<SoundFileSound> sound (new SoundFileSound());
    sound->reader.reset (formats.createReaderFor (std::move (stream)));
    if (sound->reader == nullptr || sound->reader->sampleRate <= 0.0)
    {
        errorText = "Error opening audio file.";
        return nullptr;
    }
    sound->sampleRate = sound->reader->sampleRate;
    return sound;
}

bool SoundFileSound::read (juce::AudioBuffer<float>& block, int numSamples, std::string& errorText)
{
    // Past the end the reader gives silence.
    if (! reader->read (&block, 0, numSamples, next, true, true))
    {
        errorText = "The sound file could not be read.";
        return false;
    }
    next += numSamples;
    return true;
}
