#pragma once

#include "engine/IMediaPlayer.h"
#include "engine/MediaInfo.h"
#include "engine/PullEpoch.h"
#include "engine/ReadAheadAudioSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

/*  Plays the audio files that the framework's own readers understand (WAV, AIFF,
    FLAC, Ogg Vorbis, MP3), resampled to the device rate by the transport.

    Threads: getNextAudioBlock runs on the one thread that pulls sound (the audio
    device, or a worker rendering a save). prepareToPlay/releaseResources run on
    the thread that starts or stops the pulling. Everything else runs on the
    message thread, or on the worker that owns the player for an import or save.
    The puller reads the trims, the source and any pending seek through atomics;
    seeks are handed to the puller so that only it moves the reader. The file
    is read ahead on the player's own background thread (a live puller never
    reads it: what is not read ahead yet plays as silence; a render, pulled on
    the thread that started playing, reads it itself), which also carries
    out the stop the puller asks for at the trim end; the player has no timer,
    so it may be destroyed on any thread. Change messages (playing state may
    have changed) arrive on the message thread.
*/
class AudioPlayer final : public IMediaPlayer,
                          public juce::ChangeBroadcaster,
                          private juce::ChangeListener,
                          private juce::TimeSliceClient
{
public:
    AudioPlayer();
    ~AudioPlayer() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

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

    void setGain (float gain) override;
    float getGain() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** The background thread's watch for a stop the puller asked for. */
    int useTimeSlice() override;

    void finishAtTrimEnd (const juce::AudioSourceChannelInfo& bufferToFill);
    void detachSourceFromPuller();
    void stopTransport();
    void stopWithoutPull();
    bool anotherThreadIsPulling() const;
    /** A reader of a regular file only, opened without waiting; null otherwise. */
    juce::AudioFormatReader* createReader (const juce::File& file);

    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "Audio read-ahead" };   // outlives the source
    std::unique_ptr<ReadAheadAudioSource> readerSource;
    juce::AudioTransportSource transportSource;
    MediaInfo info;
    std::atomic<double> trimStart { 0.0 };
    std::atomic<double> trimEnd { 0.0 };

    // What the puller sees of readerSource; null while nothing is open or while
    // the message thread swaps the transport's source.
    std::atomic<ReadAheadAudioSource*> activeSource { nullptr };
    PullEpoch pullEpoch;

    // A seek waits here (NaN: none) until the puller applies it; position is what
    // getPosition reports, kept by the puller and by setPosition.
    std::atomic<double> pendingSeek;
    std::atomic<double> position { 0.0 };
    std::atomic<bool> hasSampleRate { false };

    // Without a device the transport has no rate and no length; the file's own
    // length holds regardless.
    double fileLength = 0.0;
    double sourceRate = 0.0;

    // The thread that last started playing: a pull on it is a render.
    std::atomic<juce::Thread::ThreadID> playStarter { nullptr };

    // Who pulled last and when: the transport's own stop waits for a later pull,
    // which only a device on another thread will make.
    std::atomic<juce::Thread::ThreadID> lastPuller { nullptr };
    std::atomic<juce::uint32> lastPullMs { 0 };

    // Serialises the operations that start, stop or swap the transport between
    // the message thread (trim-end stop) and a worker driving a render.
    std::mutex transportControl;

    // Set by the puller when playback passed the trim end; the background
    // thread then stops the transport.
    std::atomic<bool> trimStopPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayer)
};
