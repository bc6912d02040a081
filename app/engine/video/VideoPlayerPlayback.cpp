// The queues, the fill thread, the sound path with its clock, the display's
// choice of picture and the playing state of VideoPlayer.
#include "engine/video/VideoPlayer.h"

#include "engine/video/DisplayPicker.h"
#include "engine/video/VideoPlayerInternals.h"

#include <cmath>

using namespace VideoPlayerInternals;

bool VideoPlayer::isSuspended() const
{
    return suspendCount.load() > 0 || released.load() || closed.load();
}

bool VideoPlayer::isFinishedDecoding() const
{
    // Threaded decoders still hold pictures when the reading ends, and the
    // converter may still hold sound the ring had no room for.
    return endOfFile.load() && ! soundHeldBack.load()
           && (decoderDrained.load() || audioOnly.load() || ! hasPictures.load());
}

int64_t VideoPlayer::startTimeOrZero() const
{
    const auto t = startTime.load();
    return t == AV_NOPTS_VALUE ? 0 : t;
}

// The picture limits follow the frame counts but shrink with big pictures,
// so the pool's byte budget is never the one to run out: the pool keeps
// frames for the screen, the view and the decoder beside the queue.
int VideoPlayer::pictureStepLimit() const
{
    const int capacity = pictureCapacity.load();
    const int outside = juce::jlimit (3, picturesOutsideQueue, capacity / 2);
    return juce::jlimit (0, VideoPlayerInternals::pictureStepLimit, capacity - outside);
}

int VideoPlayer::pictureFillLimit() const
{
    namespace vpi = VideoPlayerInternals;
    const auto pictureBytes = FrameFactory::bytesPerPicture (outputWidth.load(), outputHeight.load());
    const int byBytes = (int) juce::jlimit<int64_t> (vpi::minimumPicturesAhead, vpi::pictureFillLimit,
                                                     vpi::pictureAheadBytes / pictureBytes);
    return juce::jmin (byBytes, pictureCapacity.load() / 2, pictureStepLimit());
}

int VideoPlayer::landedWaiting() const
{
    // The landed picture waits outside the queue, in its slot or with the view.
    return frontHeld.load() || ! landing.isEmpty() ? 1 : 0;
}

int VideoPlayer::picturesWaiting() const
{
    return videoQueue.freshSize() + landedWaiting();
}

// Decoding ahead counts what is still to be shown; the picture step limit,
// which keeps the pool from running dry, counts stale pictures too until the
// view drops them.
bool VideoPlayer::isQueueFull() const
{
    if (audioOnly)
        return audioQueue.freshSize() > soundFillLimit;
    // Plenty of sound stops the decoding only once no pictures are wanted
    // either: a clip whose sound comes in packets of many seconds has more
    // than enough sound queued long before its next pictures are read.
    const bool soundFull = audioQueue.freshSize() > soundFillLimit;
    const bool picturesDecoded = decoderDrained.load() || ! hasPictures.load();
    return picturesWaiting() > pictureFillLimit() || soundIsOverfull() || (soundFull && picturesDecoded);
}

bool VideoPlayer::isQueueFullForStep() const
{
    // Stale sound only costs sound frames: converting finds none and drops
    // what it made, so it never holds pictures up. Neither does fresh sound
    // the ring has no room for: it waits in the converter.
    if (audioOnly)
        return audioQueue.freshSize() > soundStepLimit;
    return videoQueue.size() + landedWaiting() > pictureStepLimit() || soundIsOverfull();
}

bool VideoPlayer::soundIsOverfull() const
{
    // While the ring has room, what waits in the converter is moved into it
    // before anything more is read.
    return heldBackSamples.load() > (int64_t) soundHeldBackLimit * AudioFrameFactory::frameSize
           && ! hasRoomForSound();
}

//==============================================================================
void VideoPlayer::timerCallback()
{
    pump.wake();
}

bool VideoPlayer::pumpRound()
{
    if (changePending.exchange (false))
        sendChangeMessage();

    if (moves.isPending())
        return carryOutMoves (true);
    if (stepsRequested && runRequestedSteps())
        return true;

    releaseConverterIfAsked();
    dropPicturesTheSoundLeft();
    if (! opened || isSuspended() || isQueueFull() || isFinishedDecoding())
        return false;

    try
    {
        const int before = videoQueue.size() + audioQueue.size();
        const bool added = addToQueue() && videoQueue.size() + audioQueue.size() != before;
        return added || stepsRequested;   // a step asked meanwhile goes before the next picture
    }
    catch (const std::exception& e)
    {
        if (! closed && ! readsInterrupted())
            failFromWorker ("addToQueue", e);
        return false;
    }
}

bool VideoPlayer::fillQueues()
{
    if (moves.isPending())
        carryOutMoves (false);
    try
    {
        return fillUntilFull();
    }
    catch (const std::exception& e)
    {
        failAndClose ("addToQueue", e);
        return false;
    }
}

bool VideoPlayer::fillUntilFull()
{
    bool added = false;
    for (;;)
    {
        dropPicturesTheSoundLeft();
        if (! opened || isSuspended() || isQueueFull() || isFinishedDecoding())
            break;
        const int before = videoQueue.size() + audioQueue.size();
        if (! addToQueue())
            break;
        const bool grew = videoQueue.size() + audioQueue.size() != before;
        added = added || grew;
        if (! grew && ! isFinishedDecoding())
            break;
    }
    return added;
}

bool VideoPlayer::addToQueue()
{
    const std::lock_guard<std::mutex> dl (decoderMutex);
    // A step asked for while this waited for the decoder goes first.
    if (isSuspended() || stepsRequested)
        return false;
    return addToQueueLocked();
}

bool VideoPlayer::addToQueueLocked()
{
    if (isQueueFullForStep())
        return false;

    // Checked before every picture of a fast-play step too, so the queue never
    // takes the frames the pool keeps for the screen and the view.
    const int n = framesPerStep;
    for (int i = 0; i < std::abs (n) && (i == 0 || ! isQueueFullForStep()); ++i)
    {
        VideoFrameRef f;
        if (n > 0)
        {
            f = decodeNextFrame (true, true);
        }
        else
        {
            f = stepBack (-1);
        }
        if (f)
            pushPicture (std::move (f));
    }
    return true;
}

void VideoPlayer::pushPicture (VideoFrameRef frame)
{
    const VideoFrameRef handed = frame;
    if (videoQueue.push (frame))   // a full queue leaves it with us, and it is released here
        noteHandedOut (handed);
}

void VideoPlayer::land (VideoFrameRef frame)
{
    noteHandedOut (frame);
    landing.put (std::move (frame));
}

void VideoPlayer::noteHandedOut (const VideoFrameRef& frame)
{
    const std::lock_guard<std::mutex> sl (shownMutex);
    // Kept only until the view shows a picture of its serial, so it pins no
    // pool frame during play.
    if (firstOfSerial)
    {
        const VideoFrameRef onScreen = shown.peek();
        if (onScreen && onScreen->serial >= firstOfSerial->serial)
            firstOfSerial.reset();
    }
    if (frame->serial > firstHandedSerial)
    {
        firstHandedSerial = frame->serial;
        firstOfSerial = frame;
    }
}

VideoFrameRef VideoPlayer::pictureShownOrNext()
{
    const std::lock_guard<std::mutex> sl (shownMutex);
    const int serial = pictureSerial.load();
    VideoFrameRef onScreen = shown.peek();
    if (onScreen && onScreen->serial >= serial)
        return onScreen;
    if (firstOfSerial && firstOfSerial->serial >= serial)
        return firstOfSerial;
    return onScreen;
}

void VideoPlayer::startNewSerials()
{
    startNewPictureSerial();
    soundSerial.fetch_add (1);
    dropQueuedSound();
    // Sound held back in the converter is of the old place too.
    const bool heldBack = soundHeldBack.load();
    noteSoundHeldBack (false);
    if (heldBack && resampler != nullptr)
        resampler->reset();
    // A bump with the file already read to its end: the new serial has no
    // sound to come either.
    if (endOfFile)
        audioQueue.markEnd (soundSerial.load());
}

void VideoPlayer::startNewPictureSerial()
{
    pictureSerial.fetch_add (1);
    videoQueue.markStale();
}

void VideoPlayer::dropQueuedSound()
{
    // Stale sound must never take the room of fresh sound: nobody may pull
    // for a while after a seek, and the ring and the pool count every frame
    // in them. The sound path turns back, silent, for the moment this takes
    // (it never waits), so the producer may take the frames out itself.
    soundGate.shut();
    AudioFrame* a = nullptr;
    while (audioQueue.pop (a))
        a->recycle();
    soundGate.open();
}

void VideoPlayer::emptyQueuesAndSlots()
{
    VideoFrameRef f;
    while (videoQueue.pop (f))
        f.reset();
    AudioFrame* a = nullptr;
    while (audioQueue.pop (a))
        a->recycle();
    currentFrame.reset();
    stepOwedFrom.store (nullptr);
    landedFront.reset();
    frontHeld = false;
    landing.clear();
    const std::lock_guard<std::mutex> sl (shownMutex);
    shown.clear();
    firstOfSerial.reset();
}

//==============================================================================
void VideoPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr)
        return;
    info.clearActiveBufferRegion();
    if (info.buffer->getNumChannels() == 0)
        return;

    // A render belongs to the thread that began it; any other caller (the
    // device) hears silence meanwhile and leaves the render's sound alone.
    if (offlineRender && std::this_thread::get_id() == renderingThread.load())
        renderSoundBlock (info);
    else
        playSoundBlock (info);
}

void VideoPlayer::playSoundBlock (const juce::AudioSourceChannelInfo& info)
{
    const ConsumerGate::Visit visit (soundGate);
    if (! visit || offlineRender || closed || released)
        return;

    MoveStamp seen = stampMoves();
    // A move not yet carried out: live sound waits for it in silence, only
    // letting go of what the move made stale, so the pool stays free for
    // the new place.
    if (moves.isPending() || isSuspended())
    {
        currentSoundHead();
        return;
    }

    const bool isPlayingNow = playing;
    const bool soundOnly = audioOnly;

    // The sound is the clock the user hears: it plays whatever the view does,
    // and it decides where play ends. A clip's sound stops at the trim end,
    // in the block that reaches it.
    if (isPlayingNow && framesPerStep == 1)
    {
        const int64_t endAt = soundOnly ? std::numeric_limits<int64_t>::max() : MediaClock::fromSeconds (trimEnd);
        const auto mixed = mixQueuedSound (info, 0, endAt);
        finishMixing (info, mixed.samples);
        if (! soundOnly && playedToItsEnd (mixed, endAt, seen))
        {
            playEndedByClock = true;
            setPlaying (false, true);
        }
    }
    else if (soundOnly)
        return;   // a recording paused or in fast play is silent and keeps its place
    else
        discardSound();

    if (soundOnly)
        followSoundOnlyClock (seen);
}

void VideoPlayer::renderSoundBlock (const juce::AudioSourceChannelInfo& info)
{
    // The render hears what was asked before it: a seek waiting is carried out first.
    carryOutMoves (false);
    MoveStamp seen = stampMoves();

    int done = 0;
    while (done < info.numSamples)
    {
        if (closed || released)
            return;
        {
            // The gate is passed only while mixing: deciding and waiting are
            // done outside it, so a close never waits on them. While another
            // thread rearranges the player this waits rather than cut the
            // block short, which would shift the rest of the render.
            const ConsumerGate::Visit visit (soundGate);
            if (visit && ! isSuspended())
                done = mixQueuedSound (info, done).samples;
        }
        // The decoder's own end mark, read with what was taken: the block is
        // short only when nothing more will come.
        if (done == info.numSamples || audioQueue.isDrainedAt (soundSerial.load()))
            break;

        // Renders do not depend on the pump: decode here when nobody else is,
        // else give the decoder a moment.
        if (! renderAheadOnThisThread())
        {
            renderWaits.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const ConsumerGate::Visit visit (soundGate);
    if (! visit || isSuspended())
        return;
    finishMixing (info, done);
    if (audioOnly)
        followSoundOnlyClock (seen);
    else if (playing && renderEnded (seen))
        setPlaying (false, true);
}

bool VideoPlayer::playedToItsEnd (const Mixed& mixed, int64_t endAt, const MoveStamp& seen) const
{
    // Without sound in the block (a clip without a sound stream, or past the
    // end of its sound) the clock ran on by the block while pictures waited.
    const int64_t reached = mixed.next != std::numeric_limits<int64_t>::min() ? mixed.next : audioClock.now();
    // Finished before the queues, as the view reads them: the last picture
    // and the last sound are queued before the decoder is found drained.
    const bool finished = isFinishedDecoding();
    const bool fileEnded = finished && audioQueue.isDrainedAt (seen.sounds) && picturesWaiting() == 0;
    return (reached >= endAt || fileEnded) && unmovedSince (seen);
}

bool VideoPlayer::renderEnded (const MoveStamp& seen) const
{
    // The view keeps its picture while a render runs, so only the render can
    // tell that play ended: at the decoder's end mark, or once its clock is
    // a picture past the trim end, as the device's pull would find it.
    const bool ended = audioQueue.isDrainedAt (seen.sounds)
                       || audioClock.now() >= MediaClock::fromSeconds (trimEnd) + frameDurationUs;
    return ended && unmovedSince (seen);
}

void VideoPlayer::followSoundOnlyClock (MoveStamp& seen)
{
    followPosition (audioClock.now(), seen);
    if (playing && soundEnded (seen))
        setPlaying (false, true);
}

bool VideoPlayer::soundEnded (const MoveStamp& seen) const
{
    // The decoder's end mark, read with what was taken.
    const bool ended = audioQueue.isDrainedAt (seen.sounds) || positionSeconds() >= trimEnd;
    // What was read is the place the stamp saw only if no move came since.
    return ended && unmovedSince (seen);
}

VideoPlayer::MoveStamp VideoPlayer::stampMoves() const
{
    MoveStamp stamp;
    stamp.moves = moves.serial();
    stamp.pictures = pictureSerial.load();
    stamp.sounds = soundSerial.load();
    stamp.position = position.load();
    return stamp;
}

bool VideoPlayer::unmovedSince (const MoveStamp& seen) const
{
    // A move is posted before it marks anything stale, and the serials are
    // bumped before the queues are: reading them after the queues tells
    // whether what was read belongs to the place the stamp saw.
    return ! seen.overtaken && moves.serial() == seen.moves && ! moves.isPending()
           && pictureSerial.load() == seen.pictures && soundSerial.load() == seen.sounds && ! isSuspended();
}

void VideoPlayer::followPosition (int64_t time, MoveStamp& seen)
{
    // A seek writes its target after posting; the exchange fails when that
    // happened since the stamp, and then the target stays.
    int64_t expected = seen.position;
    if (unmovedSince (seen) && position.compare_exchange_strong (expected, time))
        seen.position = time;
    else
        seen.overtaken = true;
}

namespace
{
    void recycleSound (AudioFrame* a) noexcept          { a->recycle(); }
    void releasePicture (VideoFrameRef& f) noexcept     { f.reset(); }
}

AudioFrame** VideoPlayer::currentSoundHead()
{
    return audioQueue.peekCurrent (soundSerial.load(), recycleSound);
}

VideoFrameRef* VideoPlayer::currentPictureHead()
{
    // The queue is read before the slot: a picture queued after a landing
    // means that landing is in the slot by now, so it is never passed over.
    int serial = pictureSerial.load();
    VideoFrameRef* queued = videoQueue.peekCurrent (serial, releasePicture);
    if (VideoFrameRef landed = landing.take())
        landedFront = std::move (landed);
    if (queued != nullptr)
        serial = juce::jmax (serial, (*queued)->serial);
    if (landedFront && landedFront->serial < serial)
        landedFront.reset();
    frontHeld = (bool) landedFront;
    // A queued picture of an older serial than the landing is dropped by the
    // next look, which reads the serial the landing came with.
    return landedFront ? &landedFront : queued;
}

void VideoPlayer::popPictureHead (VideoFrameRef& out)
{
    if (landedFront)
    {
        out = std::move (landedFront);
        frontHeld = false;
        return;
    }
    videoQueue.pop (out);
}

bool VideoPlayer::showsAlready (const VideoFrame& f) const
{
    // The frame itself: the same picture made again (at a new size) is to be shown.
    return &f == currentFrame.get();
}

void VideoPlayer::showPausedHead (MoveStamp& seen)
{
    // Paused, the view shows the head without taking it. A forward step lets
    // the picture on screen go and shows the next at once. A landed picture
    // is where the player is, drawn or not yet, so a step goes past it too;
    // with any other head not on screen yet (nothing drawn since opening, or
    // since play stopped) a step takes the head itself. As many steps as the
    // queue holds are taken here; the rest wait for the pump to decode more.
    bool leftOneBehind = false, tookUnseen = false;
    VideoFrameRef landingPassedUnseen;
    while (auto* head = currentPictureHead())
    {
        const bool onScreen = showsAlready (**head);
        const bool stepsFromHere = onScreen || head == &landedFront;
        if (stepsFromHere && moves.takeViewStep())
        {
            VideoFrameRef passed;
            popPictureHead (passed);
            if (! onScreen)
                landingPassedUnseen = std::move (passed);
            leftOneBehind = true;
            continue;
        }
        if (onScreen)
        {
            followShownPicture (**head, seen);
            return;
        }
        if (! leftOneBehind && ! stepsFromHere && moves.takeViewStep())
        {
            VideoFrameRef taken;
            popPictureHead (taken);
            showPicture (std::move (taken), seen);
            tookUnseen = true;
            continue;
        }
        if (tookUnseen)
            return;
        showPicture (*head, seen);
        landingPassedUnseen.reset();
        leftOneBehind = false;
    }
    // Nothing after the landing a step went past is decoded yet: until it
    // is, the screen shows where the player is.
    if (landingPassedUnseen)
        showPicture (std::move (landingPassedUnseen), seen);
    if (isFinishedDecoding())
    {
        moves.dropViewSteps();   // nothing comes after the last picture
        stepOwedFrom.store (nullptr);
    }
    else if (leftOneBehind)
    {
        // The step is taken, its picture not decoded yet: a step back that
        // comes meanwhile starts from the picture the step leads to.
        stepOwedFrom.store (currentFrame.get());
    }
}

// A pull whose stamp a move overtook shows a picture of the move's place
// without moving the position, and the pulls after it find that picture on
// screen and take nothing: once nothing moves, the position follows the
// picture on screen, if that picture is of the latest place.
void VideoPlayer::followShownPicture (const VideoFrame& f, MoveStamp& seen)
{
    if (f.serial == pictureSerial.load() && seen.position != f.timestamp)
        followPosition (f.timestamp, seen);
}

void VideoPlayer::showPicture (VideoFrameRef picture, MoveStamp& seen)
{
    stepOwedFrom.store (nullptr);
    followPosition (picture->timestamp, seen);
    if (picture.get() != currentFrame.get())
        shown.put (picture);
    currentFrame = std::move (picture);
}

void VideoPlayer::dropPicturesTheSoundLeft()
{
    const bool ended = playEndedByClock.exchange (false);
    if (! opened || audioOnly || offlineRender || ! hasPictures || ! (ended || (playing && framesPerStep == 1)))
        return;
    // A view that draws at least once a picture drops them itself.
    const int64_t clock = audioClock.now();
    if (clock - displayClock.load() <= frameDurationUs)
        return;

    // The decoder lock keeps a move, and any other thread doing this, out;
    // the gate keeps the view out while this takes its place.
    const std::lock_guard<std::mutex> dl (decoderMutex);
    if (isSuspended() || moves.isPending())
        return;
    MoveStamp seen = stampMoves();
    const int64_t halfBlock = MediaClock::ofSamples (blockSize.load() / 2, outputSampleRate.load());
    displayGate.shut();
    while (auto* head = currentPictureHead())
    {
        if (DisplayPicker::choose ((*head)->timestamp, clock, halfBlock, frameDurationUs) != DisplayPicker::Choice::drop)
            break;
        VideoFrameRef late;
        popPictureHead (late);
        followPosition (late->timestamp, seen);
    }
    displayGate.open();
}

void VideoPlayer::discardSound()
{
    const double rate = outputSampleRate.load();
    const int64_t now = position.load();
    const int64_t slack = MediaClock::ofSamples (blockSize.load(), rate);
    while (auto* head = currentSoundHead())
    {
        AudioFrame* a = *head;
        if (now <= a->nextSampleTime (rate) + slack)
            break;
        audioQueue.pop (a);
        a->recycle();
    }
}

VideoPlayer::Mixed VideoPlayer::mixQueuedSound (const juce::AudioSourceChannelInfo& info, int done, int64_t endAt)
{
    // Queued sound is at the device rate.
    const double rate = outputSampleRate.load();
    const float g = gain;
    auto& buffer = *info.buffer;
    Mixed mixed;

    while (done < info.numSamples)
    {
        auto* head = currentSoundHead();
        if (head == nullptr)
            break;

        AudioFrame* a = *head;
        const int64_t at = a->nextSampleTime (rate);
        if (done == 0)
            audioClock.set (at);
        if (at >= endAt)
        {
            mixed.next = at;
            break;
        }
        // Up to the end, the sample it falls in included.
        const auto toEnd = (int64_t) std::ceil ((double) (endAt - at) * rate / (double) MediaClock::microsecondsPerSecond);
        const int k = (int) juce::jmin ((int64_t) a->remaining, (int64_t) (info.numSamples - done), toEnd);

        const int offset = info.startSample + done;
        buffer.copyFrom (0, offset, a->readLeft, k, g);
        if (buffer.getNumChannels() > 1)
            buffer.copyFrom (1, offset, a->readRight, k, g);

        a->advance (k);
        done += k;
        const bool reachedTheEnd = k == toEnd;
        mixed.next = reachedTheEnd ? endAt : a->nextSampleTime (rate);
        if (a->remaining == 0)
        {
            audioQueue.pop (a);
            a->recycle();
        }
        if (reachedTheEnd)
            break;
    }
    mixed.samples = done;
    return mixed;
}

void VideoPlayer::finishMixing (const juce::AudioSourceChannelInfo& info, int mixed)
{
    // No sound at all (a clip without a sound stream): the pictures keep the
    // clock, which runs as if the block had played.
    if (mixed == 0 && picturesWaiting() > 0)
        audioClock.advance (info.numSamples, outputSampleRate.load());
}

bool VideoPlayer::renderAheadOnThisThread()
{
    std::unique_lock<std::mutex> dl (decoderMutex, std::try_to_lock);
    if (! dl.owns_lock() || isSuspended())
        return false;
    try
    {
        const int before = audioQueue.size();
        VideoFrameRef f = decodeNextFrame (true, true);
        // A render may have nobody drawing: past the step limit the picture is
        // let go, so the sound can go on without the pool running dry.
        if (f && ! isQueueFullForStep())
            pushPicture (std::move (f));
        return audioQueue.size() != before || isFinishedDecoding();
    }
    catch (const std::exception& e)
    {
        dl.unlock();
        failFromWorker ("addToQueue", e);
        return false;
    }
}

//==============================================================================
VideoFrameRef VideoPlayer::getFrameForDisplay()
{
    const ConsumerGate::Visit visit (displayGate);
    if (! visit || closed || released)
        return {};

    MoveStamp seen = stampMoves();
    displayClock = audioClock.now();
    // While a move runs the view keeps its picture, only letting go of what
    // the move made stale, so the pool stays free for the new place; so it
    // does while a render runs, whose clock is not the screen's.
    if (isSuspended() || moves.isPending() || offlineRender)
    {
        currentPictureHead();
        return isSuspended() ? VideoFrameRef() : currentFrame;
    }

    const int n = std::abs (framesPerStep.load());
    for (int turn = 0; turn < n; ++turn)
    {
        VideoFrameRef taken;
        while (auto* head = currentPictureHead())
        {
            VideoFrame& f = **head;
            if (DisplayPicker::followsTheClock (playing, n))
            {
                // The clock counts at the device rate, with or without a sound stream.
                const auto choice = DisplayPicker::choose (f.timestamp, audioClock.now(),
                                                           MediaClock::ofSamples (blockSize.load() / 2, outputSampleRate.load()),
                                                           frameDurationUs);
                if (choice == DisplayPicker::Choice::wait)
                    return currentFrame;
                VideoFrameRef popped;
                popPictureHead (popped);
                if (choice == DisplayPicker::Choice::drop)
                {
                    followPosition (popped->timestamp, seen);
                    continue;
                }
                taken = std::move (popped);
            }
            else if (DisplayPicker::takesTheHead (false, n))   // fast play; steps come through the mailbox
            {
                popPictureHead (taken);
            }
            else
            {
                showPausedHead (seen);
            }
            break;
        }

        if (! taken)
            break;
        showPicture (std::move (taken), seen);
    }

    // In normal play the sound decides where play ends; fast play has no
    // sound, and ends with its pictures.
    if (playing && n != 1 && picturesEnded (seen))
        setPlaying (false, true);
    return currentFrame;
}

bool VideoPlayer::picturesEnded (const MoveStamp& seen) const
{
    // Finished before the queue, as the sound path does: the last picture is
    // queued before the decoder is found drained.
    const bool finished = isFinishedDecoding();
    const bool ended = (finished && picturesWaiting() == 0) || positionSeconds() >= trimEnd;
    // A seek that came meanwhile marked the queues stale and moved the
    // position: what was read then says nothing of where play is now.
    return ended && unmovedSince (seen);
}

//==============================================================================
void VideoPlayer::setPlaying (bool shouldPlay, bool fromRealTimeThread)
{
    bool expected = ! shouldPlay;
    if (! playing.compare_exchange_strong (expected, shouldPlay))
        return;
    if (! shouldPlay)
        framesPerStep = 1;
    if (fromRealTimeThread)
        changePending = true;
    else
        sendChangeMessage();
}

void VideoPlayer::play()
{
    if (positionSeconds() < trimEnd)
    {
        setPlaying (true);
        pump.wake();
    }
    else
    {
        sendChangeMessage();
    }
}

void VideoPlayer::playWithStep (int n)
{
    if (positionSeconds() < trimEnd)
    {
        framesPerStep = n;
        if (! playing)
            setPlaying (true);
        pump.wake();
    }
    else
    {
        sendChangeMessage();
    }
}

void VideoPlayer::stop()
{
    if (playing)
        setPlaying (false);
}

bool VideoPlayer::isPlaying()
{
    return playing;
}

double VideoPlayer::getPosition()
{
    const MoveStamp seen = stampMoves();
    const bool playedToTheEnd = ! playing && isFinishedDecoding() && picturesWaiting() <= 1 && ! audioOnly;
    if (playedToTheEnd && unmovedSince (seen))
        return trimEnd;
    return MediaClock::toSeconds (seen.position);
}

void VideoPlayer::setGain (float newGain)   { gain = newGain; }
float VideoPlayer::getGain()                { return gain; }



