// Demultiplexing and decoding for VideoPlayer: one picture at a time, with
// the sound met on the way converted into the sound queue. The caller holds
// the decoder lock.
#include "engine/video/VideoPlayer.h"

#include "engine/video/VideoPlayerInternals.h"

using namespace VideoPlayerInternals;

int64_t VideoPlayer::toDecoderTime (int64_t timestamp, AVRational timeBase) const
{
    return MediaClock::fromTicks (timestamp, timeBase);
}

bool VideoPlayer::readPacket (AVPacket& packet)
{
    return readWithRetry ([&] { return av_read_frame (formatContext.get(), &packet); },
                          [&] { return formatContext->pb != nullptr && avio_feof (formatContext->pb) != 0; },
                          [&] { return ! closed.load(); });
}

VideoFrameRef VideoPlayer::decodeNextFrame (bool scale, bool giveUpWhenSuspended, bool stopWhenSoundIsFull)
{
    const bool soundOnly = audioOnly.load() || videoDecoder == nullptr;
    // Sound that found the ring full goes in before anything decoded now.
    queueHeldBackSound();

    for (;;)
    {
        if (giveUpWhenSuspended && isSuspended())
            return {};

        if (soundOnly)
        {
            if (endOfFile)
                return {};
            if (! readPacket (*readBuffer))
            {
                reachEnd();
                return {};
            }
            const ScopedPacket packet (*readBuffer);
            if (readBuffer->stream_index == audioStreamIndex)
            {
                decodeAudioPacket (readBuffer.get());
                if (audioQueue.size() >= soundStopCount)
                    return {};
            }
            continue;
        }

        if (videoDecoder->receive (*decodedPicture))
            return makePicture (scale);

        if (videoDecoder->isDrained())
        {
            decoderDrained = true;
            // Pictures that end before the sound: the fill reads the sound on
            // alone; a search for a picture has nothing more to find.
            if (endOfFile || ! stopWhenSoundIsFull || audioQueue.freshSize() >= soundStopCount)
                return {};
            if (! readPacket (*readBuffer))
            {
                reachEnd();
                return {};
            }
            const ScopedPacket packet (*readBuffer);
            if (readBuffer->stream_index == audioStreamIndex)
                decodeAudioPacket (readBuffer.get());
            continue;
        }

        if (picturePacketPending)
        {
            if (videoDecoder->send (pendingPicturePacket.get()) != StreamDecoder::Feed::full)
            {
                picturesRead = picturesRead || isLastPicturePacket (*pendingPicturePacket);
                av_packet_unref (pendingPicturePacket.get());
                picturePacketPending = false;
            }
            else if (! videoDecoder->receive (*decodedPicture))
            {
                // Neither side moves: drop the packet rather than spin.
                av_packet_unref (pendingPicturePacket.get());
                picturePacketPending = false;
            }
            else
            {
                return makePicture (scale);
            }
            continue;
        }

        if (endOfFile)
        {
            if (decoderDrained)
                return {};
            if (videoDecoder->isDraining())
            {
                decoderDrained = true;
                return {};
            }
            videoDecoder->send (nullptr);
            continue;
        }

        // The last picture packet is in: the decoder gives out the pictures
        // it holds now rather than when the file ends, which may be much sound
        // later, so the last pictures can be shown and stepped to.
        if (picturesRead && ! videoDecoder->isDraining())
        {
            videoDecoder->send (nullptr);
            continue;
        }

        if (! readPacket (*readBuffer))
        {
            reachEnd();
            continue;
        }

        const ScopedPacket packet (*readBuffer);
        if (readBuffer->stream_index == audioStreamIndex)
        {
            decodeAudioPacket (readBuffer.get());
            // Pictures wait for the sound path only when even the converter
            // has no more room: sound that finds the ring full waits there,
            // so a packet of many seconds of sound never keeps the pictures
            // behind it from being read.
            if (stopWhenSoundIsFull && soundIsOverfull())
                return {};
        }
        else if (readBuffer->stream_index == videoStreamIndex)
        {
            if (videoDecoder->send (readBuffer.get()) == StreamDecoder::Feed::full)
            {
                av_packet_move_ref (pendingPicturePacket.get(), readBuffer.get());
                picturePacketPending = true;
            }
            else
            {
                picturesRead = picturesRead || isLastPicturePacket (*readBuffer);
            }
        }
    }
}

bool VideoPlayer::isLastPicturePacket (const AVPacket& packet) const
{
    // The container's index knows where the picture stream's last packet
    // lies; without an index the pictures end with the file.
    AVStream* stream = formatContext->streams[videoStreamIndex];
    const int entries = avformat_index_get_entries_count (stream);
    if (entries <= 0 || packet.pos < 0)
        return false;
    const AVIndexEntry* last = avformat_index_get_entry (stream, entries - 1);
    return last != nullptr && packet.pos == last->pos;
}

VideoFrameRef VideoPlayer::makePicture (bool scale)
{
    const ScopedFrame picture (*decodedPicture);

    VideoFrameRef f = frameFactory->getFrame();
    if (! f)
        throw std::runtime_error ("Player unable to get a new frame from factory");

    if (scale)
    {
        // The pool's size is the output size; scaling to the frame's own block
        // can never write past it.
        const int w = f->getAllocatedWidth(), h = f->getAllocatedHeight();
        if (! scaler.configure (picture->width, picture->height, (AVPixelFormat) picture->format, w, h))
            throw std::runtime_error ("Player unable to create scaling context");
        scaler.scale (*picture, f->data);
        f->width = w;
        f->height = h;
        f->stride = w * 4;
    }

    f->keyFrame = picture->key_frame != 0;
    f->serial = pictureSerial.load();

    // The presentation time, also for the first picture: with reordered
    // pictures the first decoding time lies before it.
    int64_t ts = picture->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = picture->pkt_dts;
    const int64_t t = ts == AV_NOPTS_VALUE ? 0 : toDecoderTime (ts, streamTimeBase);

    // The first picture fixes the start: from here on times are media times.
    if (startTime.load() == AV_NOPTS_VALUE)
        startTime = t;
    f->timestamp = t - startTime.load();
    if (lastFrameTime != AV_NOPTS_VALUE && f->timestamp < lastFrameTime)
        f->timestamp = lastFrameTime + frameDurationUs;
    lastFrameTime = f->timestamp;
    return f;
}

void VideoPlayer::decodeAudioPacket (const AVPacket* packet)
{
    if (audioDecoder == nullptr || resampler == nullptr)
        return;

    auto feed = audioDecoder->send (packet);
    while (feed == StreamDecoder::Feed::full)
    {
        bool any = false;
        while (audioDecoder->receive (*decodedSound))
        {
            any = true;
            const ScopedFrame sound (*decodedSound);
            convertSound (decodedSound.get());
        }
        if (! any)
            break;
        feed = audioDecoder->send (packet);
    }

    while (audioDecoder->receive (*decodedSound))
    {
        const ScopedFrame sound (*decodedSound);
        convertSound (decodedSound.get());
    }
}

void VideoPlayer::reachEnd()
{
    // The end is marked only once the sound's tail is queued, in one word
    // with the count queued, so a render that finds it marked and everything
    // taken knows that nothing more will come.
    passEndStep (EndStep::readTheEnd);
    finishSound();
    endOfFile = true;
    passEndStep (EndStep::tailQueued);
    // Sound still held back is marked once it is queued.
    if (! soundHeldBack)
        audioQueue.markEnd (soundSerial.load());
    passEndStep (EndStep::endMarked);
}

void VideoPlayer::queueHeldBackSound()
{
    if (! soundHeldBack || resampler == nullptr)
        return;
    // Past the decoder's end the converter's tail is flushed with the rest.
    queueConvertedSound (nullptr, soundDrained);
    if (! soundHeldBack && endOfFile)
        audioQueue.markEnd (soundSerial.load());
}

void VideoPlayer::noteSoundHeldBack (bool held)
{
    soundHeldBack = held;
    heldBackSamples = held && resampler != nullptr ? resampler->getBufferedSamples() : 0;
}

bool VideoPlayer::hasRoomForSound() const
{
    // Only this producer pushes: room seen here is still there at the push.
    return audioQueue.size() < audioQueue.capacity();
}

void VideoPlayer::finishSound()
{
    if (soundDrained || audioDecoder == nullptr || resampler == nullptr)
        return;
    soundDrained = true;
    decodeAudioPacket (nullptr);
    passEndStep (EndStep::decoderTailQueued);
    convertSound (nullptr);
}

void VideoPlayer::passEndStep (EndStep step)
{
    if (endStepProbe)
        endStepProbe (step);
}

bool VideoPlayer::skipsSoundBefore (AudioFrame& frame, double rate) const
{
    if (soundFrom <= frame.startTime)
        return false;
    // The frame keeps its start: its next sample's time follows the reads.
    const auto skip = MediaClock::samplesIn (soundFrom - frame.startTime, rate);
    if (skip <= 0)
        return false;
    if (skip >= frame.remaining)
        return true;
    frame.advance ((int) skip);
    return false;
}

void VideoPlayer::convertSound (const AVFrame* decoded)
{
    const double rate = (double) resampler->getOutputRate();
    if (decoded != nullptr)
    {
        const int64_t best = decoded->best_effort_timestamp;
        if (best != AV_NOPTS_VALUE)
        {
            const int64_t t = toDecoderTime (best, soundTimeBase);
            if (audioOnly && startTime.load() == AV_NOPTS_VALUE)
                startTime = t;
            // The converter's buffer still holds samples from before this frame.
            soundAnchorTime = t - startTimeOrZero() - MediaClock::ofSamples (resampler->getBufferedSamples(), rate);
            soundSamplesSinceAnchor = 0;
        }
        soundTimestamp = best;
    }
    queueConvertedSound (decoded, decoded == nullptr);
}

void VideoPlayer::queueConvertedSound (const AVFrame* decoded, bool finish)
{
    const double rate = (double) resampler->getOutputRate();
    for (bool first = decoded != nullptr;; first = false)
    {
        // A large packet's sound may not all fit: what finds no room (or no
        // frame) waits in the converter, so no fresh sound is ever lost.
        AudioFrame* a = hasRoomForSound() ? audioFrameFactory->getFrame() : nullptr;
        if (a == nullptr)
        {
            if (first)
                resampler->keep (*decoded);
            noteSoundHeldBack (true);
            return;
        }
        int n = 0;
        try
        {
            n = first ? resampler->convert (a->left, a->right, a->capacity, *decoded)
                      : resampler->takeBuffered (a->left, a->right, a->capacity, finish);
        }
        catch (...)
        {
            a->recycle();
            throw;
        }

        if (n <= 0)
        {
            a->recycle();
            if (first)
                continue;
            noteSoundHeldBack (false);   // the converter gave out all it could
            return;
        }

        a->timestamp = soundTimestamp;
        a->serial = soundSerial.load();
        a->startTime = soundAnchorTime + MediaClock::ofSamples (soundSamplesSinceAnchor, rate);
        a->count = a->remaining = n;
        soundSamplesSinceAnchor += n;
        if (skipsSoundBefore (*a, rate))
        {
            a->recycle();
            continue;
        }
        AudioFrame* item = a;
        if (! audioQueue.push (item))   // never: the room was there
            a->recycle();
    }
}

