#include "engine/AudioPlayer.h"

#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr double noSeek = std::numeric_limits<double>::quiet_NaN();

    // The background thread looks for a stop requested by the puller this often.
    constexpr int trimStopPollMs = 10;

    // A device pulls every few milliseconds; a puller silent for longer than this
    // is taken to have stopped (a render that ended, a closed device).
    constexpr juce::uint32 livePullerMs = 100;
}

AudioPlayer::AudioPlayer()
    : pendingSeek (noSeek)
{
    formatManager.registerBasicFormats();
    transportSource.addChangeListener (this);
    readAheadThread.addTimeSliceClient (this);
    readAheadThread.startThread();
}

AudioPlayer::~AudioPlayer()
{
    readAheadThread.removeTimeSliceClient (this);
    {
        const std::scoped_lock lock (transportControl);
        transportSource.removeChangeListener (this);
        detachSourceFromPuller();
        transportSource.setSource (nullptr);
        readerSource.reset();
    }
    // Signalled and waited for: a time-out would kill the thread.
    readAheadThread.signalThreadShouldExit();
    readAheadThread.notify();
    readAheadThread.waitForThreadToExit (-1);
}

void AudioPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    transportSource.prepareToPlay (samplesPerBlockExpected, sampleRate);
    hasSampleRate = sampleRate > 0.0;
}

void AudioPlayer::releaseResources()
{
    transportSource.releaseResources();
}

void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    const PullEpoch::Scope pull (pullEpoch);
    lastPuller.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    lastPullMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    auto* source = activeSource.load();
    if (source == nullptr)
    {
        bufferToFill.clearActiveBufferRegion();
        return;
    }

    // The device's thread never starts playing: a pull on the thread that did
    // is a render, which may read what the ring lacks instead of going silent.
    source->setRendering (playStarter.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId());

    double reported = position.load();
    const double seek = pendingSeek.exchange (noSeek);
    if (! std::isnan (seek))
        transportSource.setPosition (seek);

    if (transportSource.getCurrentPosition() > trimEnd.load (std::memory_order_relaxed))
        finishAtTrimEnd (bufferToFill);
    else
        transportSource.getNextAudioBlock (bufferToFill);

    // A seek requested meanwhile keeps its position until the next pull applies it.
    position.compare_exchange_strong (reported, transportSource.getCurrentPosition());
}

void AudioPlayer::finishAtTrimEnd (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // The transport's own stop waits for a later pull, so it cannot run here:
    // the message thread stops it, and until then the blocks stay silent.
    if (transportSource.isPlaying())
        trimStopPending = true;
    else
        transportSource.getNextAudioBlock (bufferToFill);   // lets a stop in progress complete

    bufferToFill.clearActiveBufferRegion();
}

int AudioPlayer::useTimeSlice()
{
    // Only tries the lock: the message thread may hold it while it waits for
    // this thread to let go of a source it is replacing.
    if (trimStopPending.load())
    {
        std::unique_lock<std::mutex> lock (transportControl, std::try_to_lock);
        if (lock.owns_lock())
            stopTransport();
    }
    return trimStopPollMs;
}

bool AudioPlayer::anotherThreadIsPulling() const
{
    return lastPuller.load (std::memory_order_relaxed) != juce::Thread::getCurrentThreadId()
        && juce::Time::getMillisecondCounter() - lastPullMs.load (std::memory_order_relaxed) < livePullerMs;
}

void AudioPlayer::stopTransport()
{
    if (transportSource.isPlaying())
    {
        // A device on another thread lets the transport fade its last block out.
        // Past the trim end the blocks are silent already, and a render stops on
        // the thread that pulls: there the transport's stop would wait a second.
        if (! trimStopPending.load() && anotherThreadIsPulling())
            transportSource.stop();
        else
            stopWithoutPull();
    }

    trimStopPending = false;
}

void AudioPlayer::stopWithoutPull()
{
    if (readerSource == nullptr)
        return;

    detachSourceFromPuller();
    const auto readPosition = readerSource->getNextReadPosition();

    // Taking the source away ends playing at once; a pull without a source marks
    // the transport stopped, so that no faded block of old sound follows.
    transportSource.setSource (nullptr);
    juce::AudioBuffer<float> noSamples (2, 0);
    transportSource.getNextAudioBlock (juce::AudioSourceChannelInfo (&noSamples, 0, 0));

    transportSource.setSource (readerSource.get(), 0, nullptr, sourceRate);
    readerSource->setNextReadPosition (readPosition);
    activeSource = readerSource.get();

    transportSource.sendChangeMessage();   // as the transport's own stop does
}

void AudioPlayer::detachSourceFromPuller()
{
    activeSource = nullptr;

    // A pull that started after this point sees no source; wait only for one
    // that may still hold the old one, however long it takes: the source is
    // freed next.
    pullEpoch.waitForBlockInProgress();
}

bool AudioPlayer::open (const juce::File& file, std::string* errorText)
{
    // Looked at before the file is read: should it be replaced meanwhile, a
    // save finds the identity wrong and stops rather than mix two files.
    const auto identity = FileIdentity::ofPath (file.getFullPathName().toStdString());
    std::unique_ptr<juce::AudioFormatReader> reader (createReader (file));
    std::unique_ptr<juce::AudioFormatReader> backgroundReader (reader != nullptr ? createReader (file) : nullptr);

    if (reader == nullptr || backgroundReader == nullptr || reader->sampleRate <= 0.0)
    {
        if (errorText != nullptr)
            *errorText = "Error opening audio file.";
        return false;
    }

    const double readerRate = reader->sampleRate;
    const auto bits = (int) reader->bitsPerSample;
    const auto channels = (int) reader->numChannels;
    const double length = (double) reader->lengthInSamples / readerRate;

    auto newSource = std::make_unique<ReadAheadAudioSource> (std::move (backgroundReader), std::move (reader), readAheadThread);

    const std::scoped_lock lock (transportControl);
    detachSourceFromPuller();
    pendingSeek = noSeek;
    trimStopPending = false;
    transportSource.setSource (newSource.get(), 0, nullptr, readerRate);
    readerSource = std::move (newSource);   // the transport has let go of the old one
    fileLength = length;
    sourceRate = readerRate;
    position = 0.0;
    activeSource = readerSource.get();

    trimEnd = length;

    info.path = file.getFullPathName();
    info.type = MediaType::audio;
    info.length = length;
    info.width = (double) bits;
    info.height = readerRate;
    info.sampleRate = readerRate;
    info.bitsPerSample = bits;
    info.numChannels = channels;
    info.sourceIdentity = identity;
    return true;
}

juce::AudioFormatReader* AudioPlayer::createReader (const juce::File& file)
{
    // The format manager's own open would wait for good on a FIFO.
    std::string reason;
    auto stream = RegularFile::createInputStream (file, reason);
    return stream != nullptr ? formatManager.createReaderFor (std::move (stream)) : nullptr;
}

void AudioPlayer::close()
{
    const std::scoped_lock lock (transportControl);
    stopTransport();
    detachSourceFromPuller();
    pendingSeek = noSeek;
    trimStopPending = false;
    transportSource.setSource (nullptr);
    readerSource.reset();
    fileLength = 0.0;
    position = 0.0;
}

bool AudioPlayer::canPlay (const juce::File& file)
{
    const auto extension = juce::String (FileNames::extensionOf (file));
    return extension.isNotEmpty() && formatManager.findFormatForFileExtension (extension) != nullptr;
}

MediaInfo AudioPlayer::getInfo()
{
    return info;
}

int AudioPlayer::getMediaType()
{
    return MediaType::audio;
}

void AudioPlayer::play()
{
    const std::scoped_lock lock (transportControl);
    trimStopPending = false;   // a late request of the last run; past the trim end the puller asks again
    playStarter = juce::Thread::getCurrentThreadId();
    transportSource.start();
}

void AudioPlayer::stop()
{
    const std::scoped_lock lock (transportControl);
    stopTransport();
}

bool AudioPlayer::isPlaying()
{
    return transportSource.isPlaying();
}

void AudioPlayer::playWithStep (int) {}

void AudioPlayer::setTrimStart (double seconds)
{
    if (seconds > trimEnd.load())
        return;

    trimStart = seconds;

    if (getPosition() < seconds)
        setPosition (seconds);
}

double AudioPlayer::getTrimStart()
{
    return trimStart;
}

void AudioPlayer::setTrimEnd (double seconds)
{
    if (seconds < trimStart.load())
        return;

    trimEnd = seconds;

    if (getPosition() > seconds)
        setPosition (seconds);
}

double AudioPlayer::getTrimEnd()
{
    return trimEnd;
}

double AudioPlayer::getPosition()
{
    return hasSampleRate ? position.load() : 0.0;
}

void AudioPlayer::setPosition (double seconds)
{
    if (! hasSampleRate || readerSource == nullptr)
        return;   // as the transport: no rate or no file, no position

    position = seconds;
    pendingSeek = seconds;
}

double AudioPlayer::getLength()
{
    return fileLength;
}

void AudioPlayer::setGain (float gain)
{
    transportSource.setGain (gain);
}

float AudioPlayer::getGain()
{
    return transportSource.getGain();
}

void AudioPlayer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendSynchronousChangeMessage();
}
