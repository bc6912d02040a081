// Seeking, landing on a picture, trims, frame steps and the output size of
// VideoPlayer.
#include "engine/video/VideoPlayer.h"

#include "engine/video/ResizeTurn.h"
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

void VideoPlayer::landOn (double seconds)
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
            pushPicture (std::move (f));
        }
        return;
    }

    if (! seekTo (first + target))
        return;

    if (! pictures)
    {
        decodeNextFrame (false, false);
        // Start the sound exactly at the asked time, not at the packet before
        // it. A live pull inside its call right now is not waited for: it is
        // off by at most a packet, and a render pulls on this same thread.
        const std::unique_lock<std::mutex> turn (soundReadMutex, std::try_to_lock);
        if (! turn.owns_lock())
            return;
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
        return;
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
    if (landed)
        pushPicture (std::move (landed));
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

    try
    {
        const ReconfigureScope scope (*this);
        if (! opened)
            return;
        syncStarted = false;
        flushQueues();
        position = t;
        audioClock.set (t + MediaClock::toSeconds (startTimeOrZero()));
        landOn (t);
    }
    catch (const std::exception& e)
    {
        failAndClose ("setPosition", e);
    }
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
    if (! videoQueue.isEmpty())
        stepRequested = true;
    else
        Step ({});
}

void VideoPlayer::stepBackward()
{
    if (playing || ! opened)
        return;

    try
    {
        const ReconfigureScope scope (*this);
        if (! opened)
            return;
        int64_t t = 0;
        {
            const std::lock_guard<std::mutex> vl (displayMutex);
            if (currentFrame)
                t = currentFrame->timestamp;
        }
        syncStarted = false;
        if (VideoFrameRef f = stepBack (t))
        {
            audioClock.set (f->timestamp + startTimeOrZero());
            pushPicture (std::move (f));
        }
        return;
    }
    catch (const std::exception& e)
    {
        failAndClose ("stepBackward", e);
    }
}

void VideoPlayer::Step (StepCallback callback)
{
    if (isQueueFullForStep())
        return;

    reapFinishedWorkers();
    const std::lock_guard<std::mutex> wl (workersMutex);
    if (! opened)
        return;

    auto worker = std::make_unique<Worker>();
    auto* w = worker.get();
    w->thread = std::thread ([this, w, cb = std::move (callback)]
    {
        runStep (cb);
        w->finished = true;
    });
    stepWorkers.push_back (std::move (worker));
}

void VideoPlayer::runStep (const StepCallback& callback)
{
    VideoFrameRef last;
    try
    {
        {
            const std::lock_guard<std::mutex> dl (decoderMutex);
            // Several workers may have been started at once; each stops at
            // the limit rather than overfilling the queue.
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
    const auto ticket = ++latestResizeRequest;
    const auto overtaken = [&] { return latestResizeRequest.load() != ticket; };   // by a newer request of this player

    const ResizeTurn turn (overtaken);
    if (! turn.isHeld() || overtaken())
        return false;
    if (scale == outputScale && width == outputWidth && height == outputHeight)
        return false;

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
