// Seeking, landing on a picture, trims, frame steps and the output size of
// VideoPlayer.
#include "engine/video/VideoPlayer.h"

#include "engine/video/Seeker.h"
#include "engine/video/VideoPlayerInternals.h"

#include <cmath>

using namespace VideoPlayerInternals;

bool VideoPlayer::seekTo (int64_t t)
{
    // Whatever was decoded before the demuxer moves is from the old place.
    startNewSerials();
    lastFrameTime = AV_NOPTS_VALUE;
    endOfFile = false;
    decoderDrained = false;
    soundDrained = false;
    if (picturePacketPending)
    {
        av_packet_unref (pendingPicturePacket.get());
        picturePacketPending = false;
    }
    if (videoDecoder != nullptr)  videoDecoder->flush();
    if (audioDecoder != nullptr)  audioDecoder->flush();
    if (resampler != nullptr)     resampler->reset();

    if (audioOnly || videoDecoder == nullptr)
    {
        if (audioDecoder != nullptr)
            av_seek_frame (formatContext.get(), audioStreamIndex,
                           MediaClock::toTicks (t, soundTimeBase), AVSEEK_FLAG_BACKWARD);
        return true;
    }

    // Decoder time is the stream's own time, so it converts straight back.
    t = juce::jmin (t, startTimeOrZero() + durationUs);
    const int64_t ts = MediaClock::toTicks (t, streamTimeBase);
    return av_seek_frame (formatContext.get(), videoStreamIndex, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

VideoFrameRef VideoPlayer::decodePictureForSeek()
{
    // Sound met on the way must not stop the search for a picture.
    for (;;)
    {
        VideoFrameRef f = decodeNextFrame (true, false);
        if (f || decoderDrained || audioQueue.size() < soundStopCount)
            return f;
        if (! flushSound())
            std::this_thread::yield();   // the sound path drops the stale sound itself
    }
}

VideoFrameRef VideoPlayer::seekBefore (int64_t target)
{
    const int64_t first = startTimeOrZero();
    for (int attempt = 0; attempt < Seeker::backOffTries; ++attempt)
    {
        const int64_t s = Seeker::backOffStart (target, attempt, first);
        const bool last = s == first;

        VideoFrameRef f;
        if (seekTo (s))
            f = decodePictureForSeek();
        if (f && f->timestamp < target)
            return f;
        if (last)
            return f;
    }
    return {};
}

VideoFrameRef VideoPlayer::seekToLast()
{
    VideoFrameRef f = seekBefore (startTimeOrZero() + durationUs);
    while (f)
    {
        VideoFrameRef next = decodePictureForSeek();
        if (! next)
            break;
        f = std::move (next);
    }
    return f;
}

VideoFrameRef VideoPlayer::stepBack (int64_t t)
{
    const int64_t first = startTimeOrZero();
    if (t < 0)
        t = lastFrameTime != AV_NOPTS_VALUE ? lastFrameTime : first;
    else
        t += first;

    flushQueues();
    VideoFrameRef f = seekBefore (t);
    while (f)
    {
        if (Seeker::isThePictureBefore (f->timestamp, t, frameDurationUs))
        {
            f->timestamp -= first;
            return f;
        }
        flushQueues();
        f = decodePictureForSeek();
    }
    return {};
}

int64_t VideoPlayer::landOn (double seconds)
{
    const int64_t first = startTimeOrZero();
    const int64_t target = MediaClock::fromSeconds (seconds);
    const bool pictures = ! audioOnly && videoDecoder != nullptr;
    const double d = MediaClock::toSeconds (frameDurationUs);

    // The last-picture branch needs pictures: a short sound file would
    // otherwise always seek to its end and render silence.
    if (pictures && seconds > getLength() - d)
    {
        if (VideoFrameRef f = seekToLast())
        {
            f->timestamp -= first;
            const int64_t shown = f->timestamp;
            pushPicture (std::move (f));
            return shown;
        }
        return AV_NOPTS_VALUE;
    }

    if (! seekTo (first + target))
        return AV_NOPTS_VALUE;

    if (! pictures)
    {
        decodeNextFrame (false, false);
        // Start the sound exactly at the asked time, not at the packet before
        // it. A live pull inside its call right now is not waited for: it is
        // off by at most a packet, and a render pulls on this same thread.
        const std::unique_lock<std::mutex> turn (soundReadMutex, std::try_to_lock);
        if (! turn.owns_lock())
            return AV_NOPTS_VALUE;
        const double wanted = MediaClock::toSeconds (first + target);
        const double spb = soundSecondsPerSample();
        while (auto* head = currentSoundHead())
        {
            AudioFrame* a = *head;
            const int skip = (int) std::floor ((wanted - a->startSeconds) / spb);
            if (skip <= 0)
                break;
            if (skip < a->remaining)
            {
                a->advance (skip);
                a->startSeconds += skip * spb;
                break;
            }
            audioQueue.pop (a);
            a->recycle();
        }
        return AV_NOPTS_VALUE;
    }

    VideoFrameRef landed;
    while (VideoFrameRef f = decodePictureForSeek())
    {
        f->timestamp -= first;
        const bool reached = Seeker::reaches (f->timestamp, target, frameDurationUs);
        landed = std::move (f);
        if (reached)
            break;
    }
    if (! landed)
        return AV_NOPTS_VALUE;
    const int64_t shown = landed->timestamp;
    pushPicture (std::move (landed));
    return shown;
}

//==============================================================================
void VideoPlayer::setPosition (double t)
{
    if (! opened)
        return;

    const double d = MediaClock::toSeconds (frameDurationUs);
    const double now = position;
    if (! audioOnly && now > t - d / 2 && now < t + d / 2)
        return;

    // The decoding thread lands there; until then the position already reads
    // as the new one and the display keeps what it shows.
    position = t;
    syncStarted = false;
    moves.postSeek (t);
    pump.wake();
}

bool VideoPlayer::carryOutMoves (bool fromPump)
{
    std::unique_lock<std::mutex> reconfigure (reconfigureMutex, std::defer_lock);
    if (! fromPump)
    {
        reconfigure.lock();
    }
    else if (! reconfigure.try_lock())
    {
        // A resize, a new device rate or a close has the turn; look again
        // shortly, unless it is the close, which is about to stop the pump.
        if (closed)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return true;
    }

    MoveMailbox::Move move;
    uint64_t ticket = 0;
    if (! opened || ! moves.take (move, ticket))
        return false;

    try
    {
        const ScopedSuspension suspension (*this);
        const std::lock_guard<std::mutex> decoder (decoderMutex);
        runMove (move);
    }
    catch (const std::exception& e)
    {
        moves.landed (ticket);
        reconfigure.unlock();
        if (interruptRequested)
            return false;   // a close stopped the reads and carries on from here
        if (fromPump)
            failFromWorker ("setPosition", e);
        else
            failAndClose ("setPosition", e);
        return false;
    }
    moves.landed (ticket);
    return true;
}

void VideoPlayer::runMove (const MoveMailbox::Move& move)
{
    int64_t origin = AV_NOPTS_VALUE;
    if (move.seek)
    {
        syncStarted = false;
        flushQueues();
        audioClock.set (move.seconds + MediaClock::toSeconds (startTimeOrZero()));
        origin = landOn (move.seconds);
    }
    if (move.steps == 0 || audioOnly || videoDecoder == nullptr)
        return;

    syncStarted = false;
    if (origin == AV_NOPTS_VALUE)
        origin = stepOrigin();

    if (move.steps > 0)
    {
        // Steps forward that waited behind a seek: the picture so many
        // frame durations on, found the way a seek finds one.
        flushQueues();
        landOn (MediaClock::toSeconds (origin + move.steps * frameDurationUs));
        return;
    }

    for (int i = 0; i < -move.steps; ++i)
    {
        VideoFrameRef f = stepBack (origin);
        if (! f)
            break;
        origin = f->timestamp;
        audioClock.set (origin + startTimeOrZero());
        pushPicture (std::move (f));
    }
}

int64_t VideoPlayer::stepOrigin()
{
    const std::lock_guard<std::mutex> vl (displayMutex);
    // A picture on screen from before the last seek is not where the steps start.
    if (currentFrame && currentFrame->serial == pictureSerial.load())
        return currentFrame->timestamp;
    if (auto* head = currentPictureHead())
        return (*head)->timestamp;
    return currentFrame ? currentFrame->timestamp : 0;
}

double VideoPlayer::snapToFrame (double x) const
{
    return Seeker::snapToFrame (x, MediaClock::toSeconds (getStreamInfo().frameDurationUs));
}

void VideoPlayer::setTrimStart (double x)
{
    if (x > trimEnd)
        return;
    trimStart = audioOnly ? x : snapToFrame (x);
}

double VideoPlayer::getTrimStart()   { return trimStart; }

void VideoPlayer::setTrimEnd (double x)
{
    if (x < trimStart)
        return;
    trimEnd = audioOnly ? x : snapToFrame (x);
}

double VideoPlayer::getTrimEnd()   { return trimEnd; }

//==============================================================================
void VideoPlayer::stepForward()
{
    if (playing || ! opened)
        return;
    syncStarted = false;
    if (moves.isPending())
    {
        // The queue still holds pictures of the place being left.
        moves.postStep (1);
        pump.wake();
    }
    else if (! videoQueue.isEmpty())
    {
        stepRequested = true;
    }
    else
    {
        Step ({});
    }
}

void VideoPlayer::stepBackward()
{
    if (playing || ! opened)
        return;
    syncStarted = false;
    moves.postStep (-1);
    pump.wake();
}

void VideoPlayer::Step (StepCallback callback)
{
    if (isQueueFullForStep())
        return;
    {
        const std::lock_guard<std::mutex> sl (stepsMutex);
        if (! opened)
            return;
        requestedSteps.push_back (std::move (callback));
        stepsRequested = true;
    }
    pump.wake();
}

bool VideoPlayer::runRequestedSteps()
{
    std::vector<StepCallback> steps;
    {
        const std::lock_guard<std::mutex> sl (stepsMutex);
        steps.swap (requestedSteps);
        stepsRequested = false;
    }
    for (const auto& step : steps)
        runStep (step);
    return ! steps.empty();
}

void VideoPlayer::runStep (const StepCallback& callback)
{
    VideoFrameRef last;
    try
    {
        {
            const std::lock_guard<std::mutex> dl (decoderMutex);
            // Several steps may have been asked at once; each stops at the
            // limit rather than overfilling the queue.
            const int n = framesPerStep;
            for (int i = 0; i < std::abs (n) && ! isQueueFullForStep(); ++i)
            {
                VideoFrameRef f;
                if (n >= 1)
                {
                    f = decodeNextFrame (true, true);
                    if (f)
                        f->timestamp -= startTimeOrZero();
                }
                else if (! isSuspended())
                {
                    f = stepBack (-1);
                }
                last = f;
                if (f)
                    pushPicture (std::move (f));
            }
        }
        if (callback)
            callback (last, nullptr);
    }
    catch (const std::exception& e)
    {
        failFromWorker ("Step", e);
        if (callback)
            callback ({}, std::current_exception());
    }
}

//==============================================================================
bool VideoPlayer::setOutputSize (int width, int height, double scale)
{
    if (scale == outputScale && width == outputWidth && height == outputHeight)
        return false;
    if (width == outputWidth && height == outputHeight)
    {
        // The pictures stay as they are: nothing to rebuild or decode again.
        outputScale = scale;
        return true;
    }

    try
    {
        const ReconfigureScope scope (*this);

        outputScale = scale;
        outputWidth = juce::jmax (2, width);
        outputHeight = juce::jmax (2, height);
        if (frameFactory == nullptr)
            return true;

        bool hadPicture = false;
        int64_t t = 0;
        {
            const std::lock_guard<std::mutex> vl (displayMutex);
            // The picture on screen, or the one the view will show next (right
            // after opening nothing is on screen yet, but picture 0 waits).
            if (currentFrame)
            {
                hadPicture = true;
                t = currentFrame->timestamp;
                currentFrame.reset();
            }
            else if (auto* head = currentPictureHead())
            {
                hadPicture = true;
                t = (*head)->timestamp;
            }
        }
        flushQueues();
        createScaler();
        frameFactory->resize (outputWidth, outputHeight);
        pictureCapacity = frameFactory->getCapacity();

        // The paused picture stays the same picture at the new size.
        if (hadPicture && opened)
            landOn (MediaClock::toSeconds (t));
        return true;
    }
    catch (const std::exception& e)
    {
        failAndClose ("setOutputSize", e);
        return false;
    }
}


