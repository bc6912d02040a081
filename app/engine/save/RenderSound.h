#pragma once

#include "engine/FfmpegHandles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/*  The sound a save renders, read from the file on a reader of the save's
    own, never through the player: its rate, place and state belong to the
    render alone, so nothing the device, the view or another thread does to
    the player reaches the saved sound. Samples come at the file's own rate,
    two channels, each where its timestamp puts it: a stretch of the clip
    without sound (sound starting after the first picture) renders as
    silence, never as later sound moved earlier. One thread (the save's).
*/
class RenderSound
{
public:
    virtual ~RenderSound() = default;

    double getSampleRate() const   { return sampleRate; }

    /** Fills the first numSamples samples of both channels of block with the
        next stretch; silence past the end of the sound. False when the file
        could not be read on (FFmpeg's or the reader's text in errorText). */
    virtual bool read (juce::AudioBuffer<float>& block, int numSamples, std::string& errorText) = 0;

protected:
    double sampleRate = 0.0;
};

/** A clip's sound stream through FFmpeg (the player's ".mov" and ".m4a"). */
class ClipSound final : public RenderSound
{
public:
    /** Opens the sound of the clip at path; null with FFmpeg's text when it
        has none or cannot be read. interrupt ends a read that would block. */
    static std::unique_ptr<ClipSound> open (const std::string& path, AVIOInterruptCB interrupt, std::string& errorText);

    /** Decoder time (microseconds) of the first sound; where a recording's
        times count from. */
    int64_t getFirstSoundTime() const   { return firstSound; }

    /** Reads from this decoder time (microseconds) on. Throws FFmpeg's text. */
    void startAt (int64_t time);

    bool read (juce::AudioBuffer<float>& block, int numSamples, std::string& errorText) override;

private:
    ClipSound() = default;
    /** Decodes the next frame into the waiting samples, placed by its time;
        false at the end of the sound. */
    bool decodeMore();
    bool receiveFrame();
    void place (const AVFrame& frame);

    ffmpeg::FormatContextPtr context;
    std::unique_ptr<class StreamDecoder> decoder;
    std::unique_ptr<class SoundConverter> converter;
    ffmpeg::PacketPtr packet, pending;
    bool packetPending = false;
    ffmpeg::FramePtr frame;
    int streamIndex = -1;
    AVRational timeBase { 1, 1 };
    int64_t firstSound = 0;

    int64_t rangeStart = 0;          // decoder time of the first sample handed out
    int64_t handedOut = 0;           // samples handed out and waiting, counted from rangeStart
    int64_t expectedNext = -1;       // where the next frame starts if it follows on; -1: unknown
    bool endOfSound = false;
    std::vector<float> left, right;  // samples waiting to be handed out
    size_t waitingFrom = 0;
};

/** A sound file through the framework's readers (the audio player's files). */
class SoundFileSound final : public RenderSound
{
public:
    /** Opens the sound file at path; null with a reason when no reader knows it. */
    static std::unique_ptr<SoundFileSound> open (const std::string& path, std::string& errorText);

    /** Reads from this sample on. */
    void startAt (int64_t sample)   { next = sample; }

    bool read (juce::AudioBuffer<float>& block, int numSamples, std::string& errorText) override;

private:
    SoundFileSound() = default;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t next = 0;
};
