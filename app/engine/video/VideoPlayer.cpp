#include "engine/video/VideoPlayer.h"

#include "core/DebugLog.h"
#include "engine/SinglePictureDecoder.h"
#include "engine/video/MediaLimits.h"
#include "engine/video/VideoPlayerInternals.h"
#include "platform/FileNames.h"

extern "C"
{
#include <libavutil/display.h>
}

#if defined (__SANITIZE_THREAD__)
 #include <sanitizer/tsan_interface.h>
#endif

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace VideoPlayerInternals;

//==============================================================================
VideoPlayer::VideoPlayer()
    : aliveToken (std::make_shared<AliveToken> (this))
{
    av_log_set_level (AV_LOG_ERROR);
}

VideoPlayer::~VideoPlayer()
{
    {
        const std::lock_guard<std::mutex> tl (aliveToken->lock);
        aliveToken->player = nullptr;
    }
    {
        const std::lock_guard<std::mutex> ll (lifecycleMutex);
        closeWithoutWaiting();
        // The memory goes: here, and only here, a decoding in flight is waited for.
        pump.stop();
    }
   #if defined (__SANITIZE_THREAD__)
    // std::mutex never tells ThreadSanitizer that it is gone; a player made
    // later at the same address would otherwise inherit this one's lock order.
    for (auto* m : { &lifecycleMutex, &deviceTurnMutex, &decoderMutex, &reconfigureMutex, &stepsMutex, &infoMutex, &shownMutex })
        __tsan_mutex_destroy (m, 0);
   #endif
}

bool VideoPlayer::canPlay (const juce::File& file)
{
    return FileNames::hasExtension (file, "mov") || FileNames::hasExtension (file, "m4a");
}

MediaInfo VideoPlayer::getInfo()
{
    const std::lock_guard<std::mutex> il (infoMutex);
    return info;
}

int VideoPlayer::getMediaType()
{
    return getInfo().type;
}

double VideoPlayer::getLength()
{
    const std::lock_guard<std::mutex> il (infoMutex);
    return streamInfo.durationMs / 1000.0;
}

VideoStreamInfo VideoPlayer::getStreamInfo() const
{
    const std::lock_guard<std::mutex> il (infoMutex);
    return streamInfo;
}

std::string VideoPlayer::getSourcePath() const
{
    const std::lock_guard<std::mutex> il (infoMutex);
    return path;
}

double VideoPlayer::getStartOffsetSeconds() const
{
    const auto t = startTime.load();
    return t == AV_NOPTS_VALUE ? 0.0 : MediaClock::toSeconds (t);
}

std::shared_ptr<FrameFactory> VideoPlayer::getPicturePool() const
{
    const std::lock_guard<std::mutex> il (infoMutex);
    return frameFactory;
}

std::pair<int, int> VideoPlayer::frameRateFromTimeBase (int ticksPerFrame, AVRational timeBase)
{
    // Container numbers: multiplied in 64 bits and range-checked before use.
    const int64_t product = (int64_t) ticksPerFrame * timeBase.num;
    if (product <= 0 || timeBase.den <= 0 || product > std::numeric_limits<int>::max())
        return { 30, 1 };
    int num = (int) product;
    int den = timeBase.den;
    while (num > 1 && num % 2 == 0 && den % 2 == 0)
    {
        num /= 2;
        den /= 2;
    }
    return { den, num };
}

//==============================================================================
bool VideoPlayer::open (const juce::File& file, std::string* errorText)
{
    const std::lock_guard<std::mutex> ll (lifecycleMutex);
    // A file closed while it was decoding is let go of once that decoding
    // has returned (its pump frees it as it ends): that is waited for here.
    pump.stop();
    const std::lock_guard<std::mutex> rl (reconfigureMutex);
    try
    {
        audioOnly = FileNames::hasExtension (file, "m4a");

        if (formatContext != nullptr)
            throw std::runtime_error ("Cannot load video because another video is still open. Please close and try again.");

        {
            const std::lock_guard<std::mutex> il (infoMutex);
            path = file.getFullPathName().toStdString();
        }

        // Looked at before FFmpeg opens it: should the file be replaced
        // meanwhile, a save finds the identity wrong and stops rather than
        // mix two files.
        const auto identity = FileIdentity::ofPath (path);
        {
            const std::lock_guard<std::mutex> dl (decoderMutex);
            openMedia();
            initStream();
        }

        trimEnd = getLength();

        MediaInfo newInfo;
        newInfo.path = file.getFullPathName();
        newInfo.type = audioOnly ? MediaType::audio : MediaType::video;
        newInfo.length = trimEnd.load();
        if (audioDecoder != nullptr)
        {
            const auto& sound = audioDecoder->context();
            int bits = av_get_bytes_per_sample (sound.sample_fmt) * 8;
            if (audioCodecName.find ("AAC") != std::string::npos)
                bits = 16;
            else if (audioCodecName.find ("24-bit") != std::string::npos)
                bits = 24;
            newInfo.bitsPerSample = bits;
            newInfo.sampleRate = sound.sample_rate;
            newInfo.numChannels = sound.ch_layout.nb_channels;
        }
        newInfo.width = audioOnly ? newInfo.bitsPerSample : streamInfo.width;
        newInfo.height = audioOnly ? newInfo.sampleRate : streamInfo.height;
        newInfo.sourceIdentity = identity;
        {
            const std::lock_guard<std::mutex> il (infoMutex);
            info = newInfo;
        }

        opened = true;
        pump.start ([this] { return pumpRound(); });
        return true;
    }
    catch (const std::exception& e)
    {
        debugLog ("EXCEPTION in open: %s\n", e.what());
        markClosed();
        const std::lock_guard<std::mutex> dl (decoderMutex);
        releaseFileLocked();
        if (errorText != nullptr)
            *errorText = e.what();
        return false;
    }
}

void VideoPlayer::close()
{
    closeOpen (openCount.load());
}

void VideoPlayer::closeOpen (uint64_t generation)
{
    // A seek on the decoding thread may be decoding: its reads give up
    // first, and what it holds is let go of once it returns.
    interruptReadsOf (generation);
    const std::lock_guard<std::mutex> ll (lifecycleMutex);
    // Decided under the lock: an open that began meanwhile is another file's.
    if (openCount.load() == generation)
        closeWithoutWaiting();
}

void VideoPlayer::closeWithoutWaiting()
{
    markClosed();
    {
        // Nothing decodes: the file is let go of here, and the pump's rounds
        // find it closed and return at once.
        std::unique_lock<std::mutex> rl (reconfigureMutex, std::try_to_lock);
        std::unique_lock<std::mutex> dl (decoderMutex, std::defer_lock);
        if (rl.owns_lock() && dl.try_lock())
        {
            releaseFileLocked();
            dl.unlock();
            rl.unlock();
            pump.stop();
            return;
        }
    }
    // A decoding is in flight (its reads give up already): the pump lets go
    // of the file once it has returned, and ends.
    if (pump.retire ([this] { releaseFile(); }) == DecodePump::Retirement::noWorker)
        releaseFile();   // no file is open: what is left is freed at once
}

void VideoPlayer::interruptReadsOf (uint64_t generation)
{
    // Only ever forwards: a close of an older open never revives the reads
    // of one being closed now, nor stops those of a newer one.
    uint64_t before = interruptedOpen.load();
    while (before < generation && ! interruptedOpen.compare_exchange_weak (before, generation)) {}
}

void VideoPlayer::openMedia()
{
    // A new generation: moves, closes and read interruptions asked for the
    // file before never reach this one.
    const uint64_t generation = ++openCount;
    moves.reset (generation);
    closed = false;
    released = false;
    playing = false;
    changePending = false;
    fileHeld = true;

    decodedPicture = ffmpeg::makeFrame();
    decodedSound = ffmpeg::makeFrame();
    readBuffer = ffmpeg::makePacket();
    pendingPicturePacket = ffmpeg::makePacket();
    picturePacketPending = false;

    formatContext = MediaLimits::openContainer (
        path, { [] (void* self) { return static_cast<VideoPlayer*> (self)->readsInterrupted() ? 1 : 0; }, this },
        "Error opening video. Incorrect format.");

    openStreams();
    deriveFrameRate();

    AVStream* chosen = formatContext->streams[videoStreamIndex >= 0 && ! audioOnly ? videoStreamIndex : audioStreamIndex];
    const AVRational tb = chosen->time_base;
    MediaLimits::requireTimeBase (tb);
    durationUs = MediaLimits::durationMicroseconds (chosen->duration, tb, formatContext->duration);

    const AVDictionaryEntry* titleEntry = av_dict_get (formatContext->metadata, "title", nullptr, 0);
    title = titleEntry != nullptr && titleEntry->value[0] != 0 ? titleEntry->value : path;

    videoCodecName = audioOnly ? (audioDecoder != nullptr ? audioDecoder->getLongName() : "")
                               : (videoDecoder != nullptr ? videoDecoder->getLongName() : "");
    audioCodecName = audioDecoder != nullptr ? audioDecoder->getLongName() : "";
    debugLog ("Audio codec: %s\n", audioCodecName.c_str());
    formatName = formatContext->iformat != nullptr && formatContext->iformat->long_name != nullptr
                     ? formatContext->iformat->long_name : "";

    startTime = AV_NOPTS_VALUE;
    lastFrameTime = AV_NOPTS_VALUE;
    streamTimeBase = tb;

    if (audioOnly)
        frameDurationUs = 3000000;
    else if (chosen->avg_frame_rate.num > 0 && chosen->avg_frame_rate.den > 0)
        frameDurationUs = MediaLimits::frameDurationMicroseconds (chosen->avg_frame_rate);
    else
        frameDurationUs = MediaLimits::frameDurationMicroseconds ({ frameRateNum, frameRateDen });

    endOfFile = false;
    decoderDrained = false;
    soundDrained = false;
    picturesRead = false;
}

void VideoPlayer::openStreams()
{
    videoStreamIndex = av_find_best_stream (formatContext.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStreamIndex < 0 && ! audioOnly)
        ffmpeg::throwError (videoStreamIndex);

    if (! audioOnly)
    {
        // The size is checked before the decoder holds a picture of it.
        const auto& par = *formatContext->streams[videoStreamIndex]->codecpar;
        MediaLimits::requirePictureSize (par.width, par.height);
        videoDecoder = std::make_unique<StreamDecoder> (*formatContext->streams[videoStreamIndex],
                                                        MediaLimits::decoderThreadsFor (par.width, par.height),
                                                        "Error opening video. Incorrect format.");
        videoWidth = par.width;
        videoHeight = par.height;
        // A size asked for by a view stays; otherwise each clip gives its own.
        if (outputWidth.load() == 0 || outputScale.load() == 0.0)
        {
            outputWidth = videoWidth;
            outputHeight = videoHeight;
        }
        createScaler();
    }
    hasPictures = videoDecoder != nullptr;

    audioStreamIndex = av_find_best_stream (formatContext.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStreamIndex < 0)
    {
        if (audioOnly)
            ffmpeg::throwError (audioStreamIndex);
        return;   // a clip without sound plays its pictures alone
    }

    MediaLimits::requireSound (*formatContext->streams[audioStreamIndex]->codecpar);
    audioDecoder = std::make_unique<StreamDecoder> (*formatContext->streams[audioStreamIndex], 1,
                                                    "Error opening audio stream. Incorrect format.");
    soundTimeBase = formatContext->streams[audioStreamIndex]->time_base;
    makeResampler();
}

void VideoPlayer::makeResampler()
{
    resampler.reset();
    noteSoundHeldBack (false);
    if (audioDecoder != nullptr)
        resampler = std::make_unique<SoundConverter> (audioDecoder->context(), (int) outputSampleRate.load());
}

void VideoPlayer::deriveFrameRate()
{
    // A fresh decoder may not know its time base before the first picture;
    // then the stream's own frame rate stands in.
    const AVCodecContext* c = videoDecoder != nullptr ? &videoDecoder->context()
                            : audioDecoder != nullptr ? &audioDecoder->context() : nullptr;
    std::pair<int, int> rate { 30, 1 };
    if (c != nullptr && c->time_base.num > 0 && c->time_base.den > 0)
    {
        rate = frameRateFromTimeBase (c->ticks_per_frame, c->time_base);
    }
    else if (videoStreamIndex >= 0)
    {
        const auto* s = formatContext->streams[videoStreamIndex];
        const AVRational r = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (r.num > 0 && r.den > 0)
            rate = { r.num, r.den };
    }
    frameRateSet = 1;
    frameRateNum = rate.first;
    frameRateDen = rate.second;
}

bool VideoPlayer::createScaler()
{
    if (videoDecoder == nullptr || outputWidth.load() == 0)
        return false;
    const auto& c = videoDecoder->context();
    return scaler.configure (c.width, c.height, c.pix_fmt, outputWidth, outputHeight);
}

void VideoPlayer::initStream()
{
    debugLog ("initStream: %s\n", path.c_str());
    position = 0;
    audioClock.set (0);

    int rotation = 0;
    if (videoStreamIndex >= 0)
    {
        const auto* matrix = reinterpret_cast<const int32_t*> (
            av_stream_get_side_data (formatContext->streams[videoStreamIndex], AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        if (matrix != nullptr)
        {
            const double angle = -av_display_rotation_get (matrix);
            if (! std::isnan (angle))
                rotation = ((int) std::lround (angle) % 360 + 360) % 360;
        }
    }

    {
        const std::lock_guard<std::mutex> il (infoMutex);
        streamInfo = { videoWidth, videoHeight, frameRateSet != 0, frameRateNum, frameRateDen, frameDurationUs,
                       (int) (durationUs / 1000), rotation, path, title, videoCodecName, formatName };
        frameFactory = FrameFactory::create (outputWidth, outputHeight);
        audioFrameFactory = std::make_unique<AudioFrameFactory>();
    }
    pictureCapacity = frameFactory->getCapacity();

    try
    {
        if (audioOnly)
        {
            decodeNextFrame (false, true);
        }
        else if (! decodeNextFrame (false, true))
        {
            // The first picture fixes the start time and the decoder's time
            // base; more would only delay the first picture shown, since the
            // stream is read again from its start below.
            throw std::runtime_error ("Player failed decoding next frame");
        }
    }
    catch (const std::exception& e)
    {
        debugLog ("EXCEPTION in initStream: %s\n", e.what());
    }

    // Now that pictures came out, the decoder knows its time base.
    if (videoDecoder != nullptr && videoDecoder->context().time_base.num > 0)
    {
        deriveFrameRate();
        const std::lock_guard<std::mutex> il (infoMutex);
        streamInfo.frameRateNum = frameRateNum;
        streamInfo.frameRateDen = frameRateDen;
    }

    position = 0;
    seekTo (0);
    addToQueueLocked();
    audioClock.set (0);
}

void VideoPlayer::markClosed()
{
    playing = false;
    framesPerStep = 1;
    closed = true;
    opened = false;
    interruptReadsOf (openCount.load());   // a read stalled inside FFmpeg gives up
    moves.reset (0);
    {
        const std::lock_guard<std::mutex> sl (stepsMutex);
        requestedSteps.clear();
        stepsRequested = false;
    }
    // Play that a pull ended just now is still told, here rather than by
    // the pump that is to end.
    if (changePending.exchange (false))
        sendChangeMessage();
    position = 0;
    trimStart = 0.0;
}

void VideoPlayer::releaseFile()
{
    const std::lock_guard<std::mutex> rl (reconfigureMutex);
    const std::lock_guard<std::mutex> dl (decoderMutex);
    releaseFileLocked();
}

void VideoPlayer::releaseFileLocked()
{
    // The pools go below: consumers inside their calls leave first (they
    // never wait there), later ones turn back until the close is done.
    displayGate.shut();
    soundGate.shut();
    emptyQueuesAndSlots();

    decodedPicture.reset();
    decodedSound.reset();
    readBuffer.reset();
    pendingPicturePacket.reset();
    picturePacketPending = false;
    videoDecoder.reset();
    audioDecoder.reset();
    formatContext.reset();
    scaler.reset();
    resampler.reset();
    noteSoundHeldBack (false);
    {
        const std::lock_guard<std::mutex> il (infoMutex);
        frameFactory.reset();
        audioFrameFactory.reset();
    }

    videoStreamIndex = -1;
    audioStreamIndex = -1;
    hasPictures = false;
    audioOnly = false;
    endOfFile = false;
    converterReleasePending = false;
    displayGate.open();
    soundGate.open();
    fileHeld = false;
}

//==============================================================================
juce::Image VideoPlayer::getCurrentFrameImage()
{
    // A closed file's pictures may still wait to be let go of.
    if (! opened.load())
        return {};
    // The picture of a seek asked for just before, not the one it replaces.
    if (moves.isPending())
        carryOutMoves (false);
    try
    {
        // After a seek the picture it landed on is the one to show, even
        // before the view has taken it.
        VideoFrameRef frame = pictureShownOrNext();
        if (! frame && opened.load())
        {
            const std::lock_guard<std::mutex> dl (decoderMutex);
            if (! isSuspended() && hasPictures.load() && ! audioOnly.load())
            {
                // Nothing decoded yet: this picture is the view's next too,
                // and the one the next call returns.
                frame = decodeNextFrame (true, true);
                if (frame)
                    land (frame);
            }
        }

        if (! frame)
            return {};

        juce::Image image (juce::Image::ARGB, frame->width, frame->height, true, juce::NativeImageType());
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frame->height; ++y)
            std::memcpy (pixels.getLinePointer (y), frame->data + (size_t) y * (size_t) frame->stride,
                         (size_t) frame->width * 4);
        return image;
    }
    catch (const std::exception& e)
    {
        failAndClose ("getCurrentFrameImage", e);
        return {};
    }
}

juce::Image VideoPlayer::getCurrentFrameImageAtNativeSize()
{
    if (moves.isPending())
        carryOutMoves (false);
    if (! opened.load() || audioOnly.load() || ! hasPictures.load())
        return {};

    double seconds = 0.0;
    if (const VideoFrameRef picture = pictureShownOrNext())
        seconds = MediaClock::toSeconds (picture->timestamp);

    // Read afresh from the file at the clip's size: the queues keep the view's size.
    juce::Image picture;
    const auto clip = FileNames::fromBytes (getSourcePath());
    if (! SinglePictureDecoder::pictureAt (clip, seconds + getStartOffsetSeconds(), picture).hasPicture)
        return {};
    return picture;
}

bool VideoPlayer::setAudioOnly (bool shouldBeAudioOnly)
{
    return audioOnly.exchange (shouldBeAudioOnly);
}

bool VideoPlayer::setOfflineRender (bool shouldRenderOffline)
{
    const std::lock_guard<std::mutex> tl (deviceTurnMutex);
    renderingThread = shouldRenderOffline ? std::this_thread::get_id() : std::thread::id();
    const bool before = offlineRender.exchange (shouldRenderOffline);
    // The render takes over the sound queue: a device pull inside its call
    // now finishes first (it never waits there); later ones stay silent.
    if (shouldRenderOffline)
        soundGate.waitUntilEmpty();
    else if (before)
        endRender();
    return before;
}

void VideoPlayer::endRender()
{
    // What the device asked meanwhile is carried out now, the newest only.
    const auto call = std::exchange (deferredDeviceCall, DeviceCall {});
    if (call.kind == DeviceCall::prepare)
        prepareNow (call.blockSize, call.sampleRate);
    else if (call.kind == DeviceCall::release)
        releaseNow();

    const std::lock_guard<std::mutex> rl (reconfigureMutex);
    if (relandAfterRender.exchange (false) && opened && moves.postResize (openCount.load()))
        pump.wake();
}

bool VideoPlayer::isAnotherThreadsRender() const
{
    return offlineRender.load() && std::this_thread::get_id() != renderingThread.load();
}

//==============================================================================
void VideoPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const std::lock_guard<std::mutex> tl (deviceTurnMutex);
    // A render owns the sound's rate and place: a device that restarts
    // meanwhile is prepared for once the render is over.
    if (isAnotherThreadsRender())
    {
        deferredDeviceCall = { DeviceCall::prepare, samplesPerBlockExpected, sampleRate };
        return;
    }
    prepareNow (samplesPerBlockExpected, sampleRate);
}

void VideoPlayer::prepareNow (int samplesPerBlockExpected, double sampleRate)
{
    bool failed = false;
    std::string failure;
    {
        const std::lock_guard<std::mutex> rl (reconfigureMutex);
        outputSampleRate = sampleRate > 0 ? sampleRate : 44100.0;
        blockSize = juce::jmax (1, samplesPerBlockExpected);

        try
        {
            const ScopedSuspension suspension (*this);
            const std::lock_guard<std::mutex> dl (decoderMutex);
            // A converter a release could not let go of yet counts as gone.
            const bool newRate = resampler == nullptr || converterReleasePending.exchange (false)
                                 || resampler->getOutputRate() != (int) outputSampleRate.load();
            // A file closed while it decoded is still there until the pump lets go of it.
            if (opened && formatContext != nullptr && audioDecoder != nullptr && newRate)
            {
                makeResampler();
                // Queued sound was converted for the old rate: start again from
                // the picture on screen so the display does not jump ahead.
                const int64_t t = position.load();
                startNewSerials();
                landOn (t);
            }
        }
        catch (const std::exception& e)
        {
            failed = true;
            failure = e.what();
        }
        released = false;
    }

    if (failed)
        failAndClose ("prepareToPlay", std::runtime_error (failure));
}

void VideoPlayer::releaseResources()
{
    const std::lock_guard<std::mutex> tl (deviceTurnMutex);
    if (isAnotherThreadsRender())
    {
        deferredDeviceCall = { DeviceCall::release, 0, 0.0 };
        return;
    }
    releaseNow();
}

void VideoPlayer::releaseNow()
{
    // The pulls stop at once. The converter goes now unless a move or a
    // close is decoding: this never waits for that, and whoever next holds
    // the decoder lets go of it instead.
    released = true;
    std::unique_lock<std::mutex> rl (reconfigureMutex, std::try_to_lock);
    std::unique_lock<std::mutex> dl (decoderMutex, std::defer_lock);
    if (rl.owns_lock() && dl.try_lock())
    {
        releaseConverter();
        return;
    }
    converterReleasePending = true;
    pump.wake();
}

void VideoPlayer::releaseConverter()
{
    converterReleasePending = false;
    resampler.reset();
    noteSoundHeldBack (false);
}

void VideoPlayer::releaseConverterIfAsked()
{
    if (! converterReleasePending)
        return;
    std::unique_lock<std::mutex> rl (reconfigureMutex, std::try_to_lock);
    if (! rl.owns_lock())
        return;   // tried again next round
    const std::lock_guard<std::mutex> dl (decoderMutex);
    // A prepare that came meanwhile took the converter over for the device.
    if (released && converterReleasePending)
        releaseConverter();
}

//==============================================================================
void VideoPlayer::failAndClose (const char* where, const std::exception& e)
{
    debugLog ("EXCEPTION in %s: %s\n", where, e.what());
    closeOpen (openCount.load());
    sendChangeMessage();
}

void VideoPlayer::failFromWorker (const char* where, const std::exception& e)
{
    debugLog ("EXCEPTION in %s: %s\n", where, e.what());
    closed = true;
    opened = false;
    setPlaying (false);

    // The worker cannot join itself: the owner's message thread closes, unless
    // the file was closed and another opened before the message arrived.
    juce::MessageManager::callAsync ([token = aliveToken, failedOpen = openCount.load()]
    {
        const std::lock_guard<std::mutex> tl (token->lock);
        if (token->player != nullptr)
            token->player->closeOpen (failedOpen);
    });
}
