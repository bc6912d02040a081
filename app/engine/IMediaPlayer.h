#pragma once

#include "engine/MediaInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

/*  The player interface: an audio source with the operations of a transport.
    Times are seconds from the start of the file; gain is a linear factor.
    Implementations add juce::ChangeBroadcaster: a change message means the
    playing state may have changed.

    getNextAudioBlock runs on the thread that pulls sound (the audio device, or
    the worker rendering a save); everything else on the message thread or on
    the worker that owns the player at the time.
*/
class IMediaPlayer : public juce::AudioSource
{
public:
    ~IMediaPlayer() override = default;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override = 0;
    void releaseResources() override = 0;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override = 0;

    virtual bool open (const juce::File& file, std::string* errorText) = 0;
    virtual void close() = 0;
    virtual bool canPlay (const juce::File& file) = 0;
    virtual MediaInfo getInfo() = 0;
    virtual int getMediaType() = 0;

    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
    virtual void playWithStep (int framesPerStep) = 0;

    virtual void setTrimStart (double seconds) = 0;
    virtual double getTrimStart() = 0;
    virtual void setTrimEnd (double seconds) = 0;
    virtual double getTrimEnd() = 0;

    virtual double getPosition() = 0;
    virtual void setPosition (double seconds) = 0;
    virtual double getLength() = 0;

    virtual void stepForward() {}
    virtual void stepBackward() {}

    virtual void setGain (float gain) = 0;
    virtual float getGain() = 0;
};
