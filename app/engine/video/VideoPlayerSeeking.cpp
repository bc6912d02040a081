// Seeking, landing on a picture, trims, frame steps and the output size of
// VideoPlayer.
#include "engine/video/VideoPlayer.h"

#include "engine/video/Seeker.h"
#include "engine/video/VideoPlayerInternals.h"

#include <cmath>
#include <limits>

using namespace VideoPlayerInternals;

bool VideoPlayer::seekTo (int64_t t)
{
    // Whatever was decoded before the demuxer moves is from the old place.
    endOfFile = false;
    startNewSerials();
    soundFrom = std::numeric_limits<int64_t>::min();
    lastFrameTime = AV_NOPTS_VALUE;
    decoderDrained = false;
    soundDrained = false;
    picturesRead = false;
    if (picturePacketPending)
    {
        av_packet_unref (pendingPicturePacket.get());
        picturePacketPending = false;
    }
    if (videoDecoder != nullptr)  videoDecoder->flush();
    if (audioDecoder != nullptr)  audioDecoder->flush();
    if (resampler != nullptr)     resampler->reset();

    // Back from media time to the stream's own time, once, here.
    if (audioOnly || videoDecoder == nullptr)
    {
        if (audioDecoder != nullptr)
            av_seek_frame (formatContext.get(), audioStreamIndex,
                           MediaClock::toTicks (startTimeOrZero() + t, soundTimeBase), AVSEEK_FLAG_BACKWARD);
        return true;
    }

    t = juce::jmin (t, durationUs);
    const int64_t ts = MediaClock::toTicks (startTimeOrZero() + t, streamTimeBase);
    return av_seek_frame (formatContext.get(), videoStreamIndex, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

VideoFrameRef VideoPlayer::decodePictureForSeek()
{
    if (moveDecodeProbe)
        moveDecodeProbe();
    // Sound met on the way must not stop the search for a picture.
    return decodeNextFrame (true, false, false);
}

VideoFrameRef VideoPlayer::seekBefore (int64_t target)
{
    for (int attempt = 0; attempt < Seeker::backOffTries; ++attempt)
    {
        const int64_t s = Seeker::backOffStart (target, attempt, 0);
        const bool last = s == 0;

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
    VideoFrameRef f = seekBefore (durationUs);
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
    if (t < 0)
        t = lastFrameTime != AV_NOPTS_VALUE ? lastFrameTime : 0;

    startNewSerials();
    VideoFrameRef f = seekBefore (t);
    while (f)
    {
        if (Seeker::isThePictureBefore (f->timestamp, t, frameDurationUs))
            return f;
        startNewSerials();
        f = decodePictureForSeek();
    }
    return {};
}

int64_t VideoPlayer::landOn (int64_t target)
{
    const bool pictures = ! audioOnly && videoDecoder != nullptr;

    // The last-picture branch needs pictures: a short sound file would
    // otherwise always seek to its end and render silence.
    const auto length = std::llround (getLength() * (double) MediaClock::microsecondsPerSecond);
    if (pictures && target > length - frameDurationUs)
    {
        if (VideoFrameRef f = seekToLast())
        {
            const int64_t landedAt = f->timestamp;
            land (std::move (f));
            return landedAt;
        }
        return AV_NOPTS_VALUE;
    }

    if (! seekTo (target))
        return AV_NOPTS_VALUE;
    // The sound starts exactly at the asked time, not at the packet before it.
    soundFrom = target;

    if (! pictures)
    {
        decodeNextFrame (false, false);
        return AV_NOPTS_VALUE;
    }

    VideoFrameRef landed;
    while (VideoFrameRef f = decodePictureForSeek())
    {
        const bool reached = Seeker::reaches (f->timestamp, target, frameDurationUs);
        landed = std::move (f);
        if (reached)
            break;
    }
    if (! landed)
        return AV_NOPTS_VALUE;
    const int64_t landedAt = landed->timestamp;
    land (std::move (landed));
    return landedAt;
}

//==============================================================================
void VideoPlayer::setPosition (double t)
{
    // The file is read before opened: a move for a file that closed
    // meanwhile is refused by the mailbox, never carried out on the next.
    const uint64_t file = openCount.load();
    if (! opened)
        return;

    const int64_t target = MediaClock::fromSeconds (t);
    const int64_t now = position;
    // Steps still waiting would move the picture off this place: only a
    // settled position makes the seek a no-op.
    const bool settled = moves.isSettled() && stepOwedFrom.load() == nullptr;
    if (! audioOnly && settled && now > target - frameDurationUs / 2 && now < target + frameDurationUs / 2)
        return;

    // The decoding thread lands there; until then the position already reads
    // as the new one and the display keeps what it shows.
    if (! moves.postSeek (target, file))
        return;
    position = target;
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
        if (readsInterrupted())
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
    if (move.resize)
    {
        // A render owns the sound's place: the picture shown is made again
        // at the new size once the render is over.
        const bool rendering = offlineRender.load();
        rebuildPictures (! move.seek && ! rendering);
        if (rendering)
            relandAfterRender = true;
    }

    int64_t origin = AV_NOPTS_VALUE;
    if (move.seek)
    {
        startNewSerials();
        audioClock.set (move.time);
        origin = landOn (move.time);
    }
    if (move.steps == 0 || audioOnly || videoDecoder == nullptr)
        return;

    int steps = move.steps;
    if (origin == AV_NOPTS_VALUE)
        origin = stepOrigin (steps);

    if (steps >= 0)
    {
        // The picture so many frame durations on, found the way a seek finds
        // one: pictures queued before are of the place being left. None on
        // is the picture on screen again, when a step back cancels the step
        // the view owed: the pictures queued after it are then stale too.
        startNewSerials();
        const int64_t landedAt = landOn (origin + steps * frameDurationUs);
        if (landedAt != AV_NOPTS_VALUE)
            audioClock.set (landedAt);
        return;
    }

    for (int i = 0; i < -steps; ++i)
    {
        VideoFrameRef f = stepBack (origin);
        if (! f)
            break;
        origin = f->timestamp;
        audioClock.set (origin);
        land (std::move (f));
    }
}

int64_t VideoPlayer::stepOrigin (int& steps)
{
    // The view may be taking a forward step of its own right now: once it
    // is out, the picture it shows is the one the steps go from. While this
    // move is pending it takes no step and decides nothing.
    displayGate.waitUntilEmpty();
    // A picture on screen from before the last seek is not where the steps start.
    const VideoFrameRef origin = pictureShownOrNext();
    const VideoFrame* owedFrom = stepOwedFrom.exchange (nullptr);
    if (! origin)
        return 0;
    if (owedFrom == origin.get())
        ++steps;
    return origin->timestamp;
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
    // A move like a seek: steps add up, a later seek replaces them and
    // closing drops them. With nothing else waiting the view takes them from
    // the pictures it has queued, without decoding.
    const uint64_t file = openCount.load();
    if (playing || ! opened)
        return;
    if (moves.postStep (1, file))
        pump.wake();
}

void VideoPlayer::stepBackward()
{
    const uint64_t file = openCount.load();
    if (playing || ! opened)
        return;
    if (moves.postStep (-1, file))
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
    const uint64_t file = openCount.load();
    width = juce::jmax (2, width);
    height = juce::jmax (2, height);
    if (scale == outputScale && width == outputWidth && height == outputHeight)
        return false;

    const bool newSize = width != outputWidth.load() || height != outputHeight.load();
    outputScale = scale;
    outputWidth = width;
    outputHeight = height;

    // The decode pump rebuilds the pictures at the new size, as it carries out
    // a seek; until then the display keeps what it has. A new scale alone
    // changes no picture. Before a file is open there is nothing to rebuild:
    // opening takes the size asked for.
    if (newSize && opened && moves.postResize (file))
        pump.wake();
    return true;
}

void VideoPlayer::rebuildPictures (bool landAgain)
{
    bool hadPicture = false;
    int64_t t = 0;
    {
        // The picture on screen, or the one the view will show next (right
        // after opening nothing is on screen yet, but picture 0 waits). The
        // view keeps showing it until the new one lands.
        const VideoFrameRef before = pictureShownOrNext();
        hadPicture = (bool) before;
        t = hadPicture ? before->timestamp : 0;
    }
    // Only the pictures are made anew: the sound stays where it is unless a
    // landing moves it.
    startNewPictureSerial();
    createScaler();
    frameFactory->resize (outputWidth, outputHeight);
    pictureCapacity = frameFactory->getCapacity();

    // The paused picture stays the same picture at the new size.
    if (hadPicture && landAgain)
        landOn (t);
}


