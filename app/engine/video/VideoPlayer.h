#pragma once

#include "engine/video/AudioFrame.h"
#include "engine/video/ConsumerGate.h"
#include "engine/video/DecodePump.h"
#include "engine/FfmpegHandles.h"
#include "engine/video/FrameQueue.h"
#include "engine/video/MediaClock.h"
#include "engine/video/MoveMailbox.h"
#include "engine/IMediaPlayer.h"
#include "engine/video/PictureScaler.h"
#include "engine/video/PictureSlot.h"
#include "engine/video/SoundConverter.h"
#include "engine/video/StreamDecoder.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoStreamInfo.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/*  Plays ".mov" clips (picture and sound) and ".m4a" recordings (sound only)
    with FFmpeg: decodes ahead into a picture queue and a sound queue, from
    which the view and the thread pulling sound take at their own pace.

    Queues and serials: every picture and sound frame carries the serial of
    the seek that came before its decoding; a seek bumps the
    serial, and the display and the sound path drop frames of an older one.
    So a consumer never shows or plays what predates a seek. Each queue has
    one producer (whoever holds the decoder lock) and one consumer (the view
    for pictures; the device, or a render, for sound); only the consumer
    takes anything out, and it never waits, except that the producer takes
    the consumer's place behind its gate (which turns the consumer back for
    that moment) to drop what the consumer left behind: stale sound, and
    pictures the sound has passed while the view draws less often than the
    pictures change. The picture a seek or step lands
    on goes past the queue, through a slot a newer landing replaces, so moves
    with nobody drawing never pile pictures up. The view publishes the
    picture it shows in a slot of its own, which the steps, the resize and
    the snapshot read. Sound decoded on the way to a seek's place is dropped
    before it is queued, so a seek never waits for anyone to take sound out.

    Pacing: the sound device is the clock. During play the sound plays
    whatever the view does, and it decides where play ends: at the trim end,
    or at the file's end once nothing is left to hear or show (fast play,
    which has no sound, ends with its pictures). The view shows the picture
    of the sound's time; those it is too late for are dropped, so a view
    that stalls never holds up the decoding of the sound.

    Seeks and steps: setPosition and the frame steps return at once. The
    move waits in a mailbox until the decode pump carries it out (or a worker
    that needs its result first, such as a render); until it lands the
    display keeps the picture it has and live sound stays quiet. The position
    reads as the new one from the call on. Forward steps asked while nothing
    else waits are the view's to take from its queue; one it took past the
    last picture decoded still counts for the steps back that follow. What a consumer decides
    from the queues, or writes to the position, holds only if no move came
    while it was inside its pull. Each open is a generation of its own:
    moves, closes and read interruptions asked for one file never reach the
    next.

    Locks, in the order they may be taken (a later one never waits for an
    earlier one):
    - deviceTurnMutex: preparing and releasing, and a render's start and end.
      While a render runs, the calls of any other thread (the device
      restarting) are only recorded, and carried out when the render ends:
      the render's rate, place and queues are its own.
    - lifecycleMutex: open, close and the destructor, one at a time.
    - reconfigureMutex: open, letting go of a closed file, carrying out a
      seek or step, setOutputSize and the sound converter's changes, one at
      a time.
    - decoderMutex: the one producer. Whoever demultiplexes, decodes, seeks or
      pushes holds it. Consumers never take it (an offline render try-locks
      it to decode for itself).
    - infoMutex, stepsMutex, shownMutex: leaves, held for a copy or a list
      change.
    The consumers take none of these. They pass a gate (ConsumerGate) that
    close shuts and waits on before the pools go; a render's start waits on
    the sound gate for the device's pull to leave. Only the thread that
    began the render enters its pull; the device's pull never waits, decodes
    or reads the file. A pull that reaches the end only records that play
    ended: the pump posts the change message, and listeners hear it on the
    message thread.

    The player starts one thread per open file, the decode pump: it tops up
    the queues and carries out the seeks, frame steps and Step requests, so
    the message thread never decodes for them. Close and releaseResources
    never wait for a decoding in flight: a close stops the consumers and
    the reads at once, and the pump lets go of the file when its decoding
    returns, then ends; the next open and the destructor join it. A read
    that stalls is ended by FFmpeg's interrupt callback. The player has no
    timer: it can be destroyed on any thread.
    Exceptions never leave a public entry: a decoding failure closes the
    player and says so with a change message.
*/
class VideoPlayer final : public IMediaPlayer,
                          public juce::ChangeBroadcaster
{
public:
    using StepCallback = std::function<void (VideoFrameRef, std::exception_ptr)>;

    VideoPlayer();
    ~VideoPlayer() override;

    //==============================================================================
    // The thread pulling sound (device, exporter or thumbnail worker).
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    // Message thread, or the worker that owns the player.
    bool open (const juce::File& file, std::string* errorText) override;
    void close() override;
    bool canPlay (const juce::File& file) override;
    MediaInfo getInfo() override;
    int getMediaType() override;

    void play() override;
    void stop() override;
    bool isPlaying() override;
    void playWithStep (int framesPerStep) override;

    void setTrimStart (double seconds) override;
    double getTrimStart() override;
    void setTrimEnd (double seconds) override;
    double getTrimEnd() override;

    double getPosition() override;
    void setPosition (double seconds) override;
    double getLength() override;

    void stepForward() override;
    void stepBackward() override;

    void setGain (float newGain) override;
    float getGain() override;

    /** Wakes the decode pump to top up the queues now. Any thread. */
    void timerCallback();

    //==============================================================================
    /** The picture on screen (or the next one) as an image; a null image when
        there is none or decoding failed. Any thread but the view's. */
    juce::Image getCurrentFrameImage();

    /** The picture on screen (or the next one) at the clip's own size, whatever
        size the view asked for; a null image when there is none. Decodes it
        afresh from the file, so the queues and the view are left alone. Any
        thread but the view's. */
    juce::Image getCurrentFrameImageAtNativeSize();

    /** Sound only: no pictures are decoded or shown. Returns the previous value. */
    bool setAudioOnly (bool shouldBeAudioOnly);
    /** Renders the sound on the calling thread: from then on its sound pulls
        wait for decoded sound instead of leaving gaps, and decode themselves
        when the queue is empty, while every other thread's pulls (the
        device's) stay silent and leave the queue alone. Returns the previous
        value. The rendering worker. */
    bool setOfflineRender (bool shouldRenderOffline);

    /** The picture to draw now, or an empty ref. The caller holds its own count
        while it draws. The view's render thread (one thread at a time). */
    VideoFrameRef getFrameForDisplay();

    /** Size of the pictures handed out from now on, and the display scale it
        was worked out for; false when nothing changed. Returns at once: for a
        new pixel size the decode pump makes the pictures anew, and isMoving()
        holds until the picture shown is there at that size; a new scale alone
        is only recorded. Any thread but the player's own. */
    bool setOutputSize (int width, int height, double scale);

    /** Has the decode pump decode the next display step, queue it and call
        back on its thread (with the last picture, or with the failure).
        Steps still waiting when the file closes are dropped uncalled, as a
        step over the limit is. Message thread. */
    void Step (StepCallback callback);

    /** Decodes ahead until the fill limit (the fill thread's work); returns
        whether anything was added. A decoding failure closes the player and
        sends a change message. Any thread but the player's own. */
    bool fillQueues();

    //==============================================================================
    bool isOpen() const                     { return opened.load(); }
    /** Nothing of the last file is held any more, its pictures and sound
        included: a close lets go of it at once, or, when it came while a
        decoding was in flight, as soon as that has returned. Any thread. */
    bool hasLetGoOfFile() const             { return ! fileHeld.load(); }
    /** A seek or frame step was asked for and its picture has not landed yet. */
    bool isMoving() const                   { return moves.isPending(); }
    VideoStreamInfo getStreamInfo() const;
    int getOutputWidth() const              { return outputWidth.load(); }
    int getOutputHeight() const             { return outputHeight.load(); }
    double getOutputScale() const           { return outputScale.load(); }
    /** The opened file's full path in UTF-8. */
    std::string getSourcePath() const;
    /** Decoder time of the first picture in seconds; 0 while unknown. The
        player's times count from that picture, a container's from its start. */
    double getStartOffsetSeconds() const;

    /** Pictures waiting to be shown, the one a move landed on included. */
    int getQueuedPictureCount() const       { return picturesWaiting(); }
    int getQueuedSoundCount() const         { return audioQueue.freshSize(); }
    /** The picture pool of the open file (it outlives the player's use of it). */
    std::shared_ptr<FrameFactory> getPicturePool() const;

    /** The frame rate that a decoder's ticks per frame and time base give
        (numerator, denominator); 30/1 when they say nothing. */
    static std::pair<int, int> frameRateFromTimeBase (int ticksPerFrame, AVRational timeBase);

private:
    /** Keeps the decoding threads, the display and the sound path out while a
        reconfiguration runs; nests, and ends even when the work throws. */
    class ScopedSuspension
    {
    public:
        explicit ScopedSuspension (VideoPlayer& p) : player (p)   { ++player.suspendCount; }
        ~ScopedSuspension()                                      { --player.suspendCount; }
    private:
        VideoPlayer& player;
    };

    /** What a reconfiguration (seek, backward step, resize) holds, in the
        lock order: the reconfigure lock, the workers suspended, then the
        decoder lock. */
    class ReconfigureScope
    {
    public:
        explicit ReconfigureScope (VideoPlayer& p)
            : reconfigure (p.reconfigureMutex), suspension (p), decoder (p.decoderMutex) {}
    private:
        std::lock_guard<std::mutex> reconfigure;
        ScopedSuspension suspension;
        std::lock_guard<std::mutex> decoder;
    };

    /** What a consumer saw on entering its pull. What it decides from the
        queues (play has ended) or writes (the position) holds only while no
        move came since: a move marks the queues stale and sets the position
        to its target while the consumer is still inside. */
    struct MoveStamp
    {
        uint64_t moves = 0;
        int pictures = 0, sounds = 0;
        int64_t position = 0;
        bool overtaken = false;   // the position was set by someone else meanwhile
    };

    /** Lets a close posted from a worker find out whether the player still exists. */
    struct AliveToken
    {
        explicit AliveToken (VideoPlayer* p) : player (p) {}
        std::mutex lock;
        VideoPlayer* player;
    };

    // The device's calls while a render runs, carried out when it ends.
    struct DeviceCall
    {
        enum Kind { none, prepare, release };
        Kind kind = none;
        int blockSize = 0;
        double sampleRate = 0.0;
    };
    bool isAnotherThreadsRender() const;
    void prepareNow (int samplesPerBlockExpected, double sampleRate);
    void releaseNow();
    void releaseConverter();           // reconfigure and decoder locks held
    /** Lets go of the converter a release left to the pump. The pump. */
    void releaseConverterIfAsked();
    void endRender();             // device turn held

    // Opening and decoding (decoder lock held unless said otherwise).
    void openMedia();
    void openStreams();
    void deriveFrameRate();
    void initStream();
    /** Closes the file of this open's generation, and nothing opened after it. */
    void closeOpen (uint64_t generation);
    /** Closes at once (lifecycle lock held): a decoding in flight is never
        waited for; the pump lets go of the file once it has returned. */
    void closeWithoutWaiting();
    /** What a close changes for the callers, at once. */
    void markClosed();
    /** Empties the queues and frees the file's decoders and pools, once
        nobody decodes any more (releaseFileLocked: both locks held). */
    void releaseFile();
    void releaseFileLocked();
    /** The reads of the file open now are to give up (it is being closed). */
    void interruptReadsOf (uint64_t generation);
    bool readsInterrupted() const   { return interruptedOpen.load() == openCount.load(); }
    /** A seek's decoding (stopWhenSoundIsFull false) goes on when the sound
        queue is full, as nobody may be there to take any out: sound that does
        not fit waits in the converter until there is room. */
    VideoFrameRef decodeNextFrame (bool scale, bool giveUpWhenSuspended, bool stopWhenSoundIsFull = true);
    VideoFrameRef makePicture (bool scale);
    bool isLastPicturePacket (const AVPacket& packet) const;
    bool readPacket (AVPacket& packet);
    void decodeAudioPacket (const AVPacket* packet);
    void convertSound (const AVFrame* decoded);
    /** Queues converted sound while the ring has room: the decoded frame
        first (null: none), then what the converter holds (finish: its tail
        too). What finds no room stays in the converter, in order. */
    void queueConvertedSound (const AVFrame* decoded, bool finish);
    /** Queues the sound that found no room before, as far as room allows;
        once the file's whole sound is in, marks the end. */
    void queueHeldBackSound();
    bool hasRoomForSound() const;
    /** Whether sound waits in the converter, and how much (decoder lock held). */
    void noteSoundHeldBack (bool held);
    /** The file is read to its end: queues the sound's tail, then marks the end. */
    void reachEnd();
    void finishSound();
    /** The steps of reaching the end, where a test may hold the decoder. */
    enum class EndStep { readTheEnd, decoderTailQueued, tailQueued, endMarked };
    void passEndStep (EndStep step);
    bool createScaler();
    void makeResampler();
    int64_t toDecoderTime (int64_t timestamp, AVRational timeBase) const;
    double positionSeconds() const   { return MediaClock::toSeconds (position.load()); }
    int64_t startTimeOrZero() const;

    // Queues and playback.
    bool isSuspended() const;
    /** The file is read to its end and the decoders gave out what they held. */
    bool isFinishedDecoding() const;
    int landedWaiting() const;
    int picturesWaiting() const;
    bool isQueueFull() const;
    bool isQueueFullForStep() const;
    /** The ring is full and the converter holds back as much sound as it
        may: reading stops until the sound path has taken some. */
    bool soundIsOverfull() const;
    int pictureFillLimit() const;
    int pictureStepLimit() const;
    bool fillUntilFull();         // throws on decoding failures
    bool addToQueue();            // takes the decoder lock
    bool addToQueueLocked();
    void pushPicture (VideoFrameRef frame);
    /** Hands over the picture a seek or step landed on, replacing one the
        view has not taken yet. */
    void land (VideoFrameRef frame);
    void noteHandedOut (const VideoFrameRef& frame);
    /** The picture on screen, or the next one when the screen still shows
        one from before the last seek. Any thread but the view's. */
    VideoFrameRef pictureShownOrNext();
    /** Empties the queues and the slots once the consumers are out (close). */
    void emptyQueuesAndSlots();
    /** From the audio thread or the view's the change message is left to
        the pump, since posting a message takes a lock and may allocate: the
        pull only records that play ended. */
    void setPlaying (bool shouldPlay, bool fromRealTimeThread = false);
    bool pumpRound();
    /** The device's pull: never waits, never decodes, never reads the file.
        While a move runs it only drops sound of an older serial. */
    void playSoundBlock (const juce::AudioSourceChannelInfo& info);
    /** The rendering worker's pull: carries out a waiting seek and decodes
        until the block is full or the file ends. */
    void renderSoundBlock (const juce::AudioSourceChannelInfo& info);
    struct Mixed
    {
        int samples = 0;                                   // in the block now
        int64_t next = std::numeric_limits<int64_t>::min();   // media time of the sound after them; min: none came
    };
    /** Mixes queued sound of the current serial into the block from sample
        done on, none from media time endAt on. The sound consumer. */
    Mixed mixQueuedSound (const juce::AudioSourceChannelInfo& info, int done,
                          int64_t endAt = std::numeric_limits<int64_t>::max());
    void finishMixing (const juce::AudioSourceChannelInfo& info, int mixed);
    /** Live play of a clip with pictures has reached the trim end, or the
        file's end with nothing left to hear or show. */
    bool playedToItsEnd (const Mixed& mixed, int64_t endAt, const MoveStamp& seen) const;
    /** While the view draws less often than the pictures change (it stalls,
        or draws slowly), the pictures the sound has left behind are dropped
        here instead of by the view, so the queue never fills with pictures
        nobody will show and stops the decoding of the sound; once more when
        play has ended, so the view shows where it ended. The decoding thread. */
    void dropPicturesTheSoundLeft();
    /** A recording's position is its sound clock; its end stops playback. */
    void followSoundOnlyClock (MoveStamp& seen);
    void discardSound();
    MoveStamp stampMoves() const;
    /** Play has ended as far as the consumer that took the stamp can tell. */
    bool picturesEnded (const MoveStamp& seen) const;
    bool soundEnded (const MoveStamp& seen) const;
    /** A render of a clip with pictures has played to its end or the trim end. */
    bool renderEnded (const MoveStamp& seen) const;
    bool unmovedSince (const MoveStamp& seen) const;
    /** The display's or the sound clock's position, unless a move set one meanwhile. */
    void followPosition (int64_t time, MoveStamp& seen);
    /** The head frames of the current serial, dropping older ones. Consumers only. */
    AudioFrame** currentSoundHead();
    /** The landed picture taken from its slot goes before what is queued. */
    VideoFrameRef* currentPictureHead();
    void popPictureHead (VideoFrameRef& out);
    void showPicture (VideoFrameRef picture, MoveStamp& seen);
    void followShownPicture (const VideoFrame& f, MoveStamp& seen);
    bool showsAlready (const VideoFrame& f) const;
    /** Paused: the head is what the view shows; the view's forward steps
        are taken here. */
    void showPausedHead (MoveStamp& seen);
    bool renderAheadOnThisThread();

    // Seeking and stepping (decoder lock held).
    // Times here are media times in microseconds (see MediaClock).
    bool seekTo (int64_t time);
    VideoFrameRef seekBefore (int64_t target);
    VideoFrameRef seekToLast();
    VideoFrameRef stepBack (int64_t time);
    /** Shows the picture at the time; the time of the picture pushed, or
        AV_NOPTS_VALUE when none was. */
    int64_t landOn (int64_t time);
    /** Carries out the seek and steps waiting in the mailbox. From the pump it
        never waits for the reconfigure lock (close holds it while joining the
        pump); from any other thread it waits, so what was posted before has
        landed when it returns. True when a move was carried out or is to be
        tried again. */
    bool carryOutMoves (bool fromPump);
    void runMove (const MoveMailbox::Move& move);
    /** Makes the pool, the scaler and the picture shown anew at the output
        size; lands on the picture shown again unless a seek follows. */
    void rebuildPictures (bool landAgain);
    /** Queue time of the picture a step starts from: the one a move just
        pushed, else the one on screen. Adds to steps the forward step the view
        took past that picture and had nothing decoded to show for. */
    int64_t stepOrigin (int& steps);
    VideoFrameRef decodePictureForSeek();
    void startNewSerials();
    void startNewPictureSerial();
    /** Takes every queued sound frame out and recycles it (decoder lock held). */
    void dropQueuedSound();
    /** Sound before this media time is not queued: a seek's sound starts there. */
    bool skipsSoundBefore (AudioFrame& frame, double rate) const;
    double snapToFrame (double seconds) const;
    void runStep (const StepCallback& callback);

    // Failures and owned threads.
    void failAndClose (const char* where, const std::exception& e);
    void failFromWorker (const char* where, const std::exception& e);
    /** Runs the steps asked for with Step; false when none waited. */
    bool runRequestedSteps();

    // Tests hold the player's locks as a busy decoder would, take a
    // consumer's pull or a worker apart to put a move between its steps,
    // hold the decoder at each step of the end, and hold a move's decoding
    // as a slow picture would.
    friend struct VideoPlayerLocks;
    friend struct VideoPlayerInterleavings;
    std::function<void (EndStep)> endStepProbe;   // set before open, by tests only
    std::function<void()> moveDecodeProbe;        // before each picture a move decodes; tests only

    //==============================================================================
    MoveMailbox moves;

    ffmpeg::FormatContextPtr formatContext;
    int videoStreamIndex = -1, audioStreamIndex = -1;
    std::unique_ptr<StreamDecoder> videoDecoder, audioDecoder;
    ffmpeg::FramePtr decodedPicture, decodedSound;
    ffmpeg::PacketPtr readBuffer, pendingPicturePacket;
    bool picturePacketPending = false;
    PictureScaler scaler;

    std::atomic<int> outputWidth { 0 }, outputHeight { 0 };
    std::atomic<double> outputScale { 0.0 };
    int videoWidth = 0, videoHeight = 0;
    int64_t durationUs = 0;
    int64_t frameDurationUs = 0;
    int frameRateSet = 0, frameRateNum = 0, frameRateDen = 0;
    std::string title, videoCodecName, audioCodecName, formatName, path;
    std::atomic<bool> endOfFile { false };
    std::atomic<bool> decoderDrained { false };
    bool soundDrained = false;
    // Decoded sound the ring had no room for waits in the converter: it is
    // never dropped, and nothing counts as decoded to the end until it is queued.
    std::atomic<bool> soundHeldBack { false };
    std::atomic<int64_t> heldBackSamples { 0 };   // at the device rate
    bool picturesRead = false;           // the picture stream's last packet went to the decoder
    std::atomic<bool> hasPictures { false };
    std::atomic<int> pictureCapacity { FrameFactory::minimumFrames };
    std::atomic<int64_t> startTime { AV_NOPTS_VALUE };
    int64_t lastFrameTime = AV_NOPTS_VALUE;
    AVRational streamTimeBase { 1, 1 }, soundTimeBase { 1, 1 };
    int64_t soundAnchorTime = 0;         // media time of the sound converted since the last timestamp
    int64_t soundSamplesSinceAnchor = 0;
    int64_t soundTimestamp = AV_NOPTS_VALUE;
    int64_t soundFrom = std::numeric_limits<int64_t>::min();   // media time; see skipsSoundBefore
    VideoStreamInfo streamInfo;
    mutable std::mutex infoMutex;        // streamInfo, info and path for other threads

    std::shared_ptr<FrameFactory> frameFactory;
    std::unique_ptr<AudioFrameFactory> audioFrameFactory;

    std::atomic<int> suspendCount { 0 };
    std::atomic<bool> released { false };
    std::atomic<bool> closed { false };
    std::atomic<bool> playing { false };
    std::atomic<int64_t> position { 0 };   // media time, microseconds
    std::atomic<double> trimStart { 0.0 }, trimEnd { 0.0 };
    std::atomic<double> outputSampleRate { 44100.0 };
    std::atomic<int> blockSize { 1024 };
    std::atomic<float> gain { 1.0f };
    std::unique_ptr<SoundConverter> resampler;

    // The view's: the picture on screen and the landed one it took, shown next.
    VideoFrameRef currentFrame, landedFront;
    std::atomic<bool> frontHeld { false };
    PictureSlot landing;          // decoder lock holder -> view
    // view -> a move: the view took a forward step past this picture (still on
    // screen) with nothing decoded after it yet, so that step is still to be made.
    std::atomic<const VideoFrame*> stepOwedFrom { nullptr };
    PictureSlot shown;            // view -> readers, one at a time under shownMutex
    VideoFrameRef firstOfSerial;  // the first picture handed out since the serial changed
    int firstHandedSerial = -1;
    std::mutex shownMutex;        // a leaf: the readers of shown, and firstOfSerial; never the view
    ConsumerGate displayGate, soundGate;
    MediaInfo info;

    FrameQueue<VideoFrameRef, 256> videoQueue;
    FrameQueue<AudioFrame*, 512> audioQueue;
    std::atomic<int> pictureSerial { 0 }, soundSerial { 0 };   // bumped by seeks, steps and rebuilds

    std::atomic<bool> opened { false };
    std::atomic<bool> fileHeld { false };   // from opening until the file is let go of
    std::atomic<int> framesPerStep { 1 };
    MediaClock audioClock;   // the sound clock, media time
    std::atomic<int64_t> displayClock { 0 };         // the sound clock at the view's last call
    std::atomic<bool> playEndedByClock { false };    // the sound path ended play; the view may be behind
    std::atomic<bool> audioOnly { false };
    std::atomic<bool> offlineRender { false };
    std::atomic<std::thread::id> renderingThread {};   // the thread whose pulls render
    DeviceCall deferredDeviceCall;                      // under deviceTurnMutex
    std::atomic<bool> relandAfterRender { false };     // a resize came during the render
    std::atomic<uint64_t> renderWaits { 0 };           // times a render waited for the decoder

    std::mutex deviceTurnMutex, lifecycleMutex, decoderMutex, reconfigureMutex;
    std::atomic<bool> converterReleasePending { false };   // a release found the decoder busy
    DecodePump pump;
    std::atomic<bool> changePending { false };       // a change message a pull could not send
    std::atomic<uint64_t> interruptedOpen { 0 };   // the open whose FFmpeg reads give up (it closes)
    std::mutex stepsMutex;
    std::vector<StepCallback> requestedSteps;     // for the pump, in the order asked
    std::atomic<bool> stepsRequested { false };
    std::shared_ptr<AliveToken> aliveToken;
    std::atomic<uint64_t> openCount { 0 };   // the open's generation: a close or move for one file never reaches the next

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayer)
};
