#pragma once

#include "engine/save/NormalizeMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

struct MediaInfo;
class IMediaPlayer;
class VideoPlayer;
class EffectHost;

/*  Saving an edited clip: the trimmed sound, run through the effect chain, is
    rendered faster than real time into a WAV file, normalised or muted when
    asked, and for a video cut and multiplexed with the trimmed picture by the
    ffmpeg tool. Nothing the user has is overwritten until the new file is
    complete: every file is written under a staged name in its folder and
    renamed into place, and a destination that is the clip itself (by any
    spelling) is refused.

    Threads: one job at a time, on a worker (the exporter or the importer),
    while the audio device plays silence (the job clears `audioEnabled` for
    its run) and nothing else drives the player or the effect chain.
*/

/** What a save drives: the player and effect chain that play in the editor
    and the audio wiring around them. */
struct SaveRig
{
    IMediaPlayer* player = nullptr;        // the current player
    VideoPlayer* videoPlayer = nullptr;    // the same player when it is the video player, else null
    EffectHost* effectHost = nullptr;      // null: no effects
    std::atomic<bool>* audioEnabled = nullptr;   // the device callback plays silence while false

    /** Prepares both players and the chain (the main content's prepareToPlay). */
    std::function<void (int blockSize, double sampleRate)> prepareToPlay;
    /** Releases both players and the chain (the main content's releaseResources). */
    std::function<void()> releaseResources;

    struct DeviceSetup { double sampleRate = 0.0; int bufferSize = 0; };
    /** The audio device's current setup; a rate of 0 when no device is open. */
    std::function<DeviceSetup()> deviceSetup;

    /** The ffmpeg tool; empty: the one of the install folder. */
    juce::String ffmpegPath;
};

/** Progress (0 to 1, or -1 while unknown) and cancelling, both asked on the
    job's thread; either may be empty. */
struct SaveHooks
{
    std::function<void (double)> progress;
    std::function<bool()> shouldCancel;
};

struct SaveResult
{
    bool saved = false;
    bool cancelled = false;     // nothing was saved because the job was asked to stop
    juce::String errorText;     // why nothing was saved
    juce::String warningText;   // saved, but not all as asked (normalisation failed)

    explicit operator bool() const   { return saved; }
};

class SaveJob final
{
public:
    explicit SaveJob (SaveRig rig, SaveHooks hooks = {});

    /** Saves the current player's trimmed range to destination: a ".wav"
        (any letter case) gets the rendered sound; any other name gets the
        video, which needs the video player. On failure the destination is
        untouched. The player ends stopped, its gain, trims and flags as before
        (the position at the trim start for a video). */
    SaveResult exportFile (const juce::File& destination, NormalizeMode mode);

    /** Renders the trimmed range into a WAV file at target (replacing it when
        the render succeeded) and normalises it per mode. */
    SaveResult renderToWav (const juce::File& target, NormalizeMode mode);

    /** Takes a rendered block: the first numSamples samples of both channels.
        Returning false ends the render. */
    using BlockConsumer = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    /** Renders the trimmed range as renderToWav does, but hands each block to
        consume instead of writing a file: nothing is written anywhere. Saved
        when every block was taken. */
    SaveResult renderBlocks (const BlockConsumer& consume);

    /** Rewrites a WAV file scaled so that peak lands on levelDb; the file stays
        as it was when anything fails. Empty on success, else why not. */
    static juce::String normalizeWav (const juce::File& file, float peak, float levelDb);

    /** Render constants: block length and output stream buffer. */
    static constexpr int blockSize = 4096;
    static constexpr size_t streamBufferSize = 32768;

private:
    struct Render { bool ok = false; juce::String errorText; float peak = 0.0f; bool peakFinite = true; };

    SaveResult exportVideo (const juce::File& destination, NormalizeMode mode);
    SaveResult exportWithPlayer (const juce::File& destination, NormalizeMode mode);
    SaveResult renderStaged (const juce::File& target, NormalizeMode mode);
    SaveResult noteCancel (SaveResult result) const;
    SaveResult renderAndNormalize (const juce::File& file, NormalizeMode mode);
    Render renderInto (const juce::File& file, NormalizeMode mode);
    Render renderThrough (const MediaInfo& info, NormalizeMode mode, const BlockConsumer& consume);
    juce::String refuseSource (const juce::File& destination) const;
    juce::String ffmpeg() const;
    bool cancelled() const   { return hooks.shouldCancel && hooks.shouldCancel(); }
    void report (double p) const   { if (hooks.progress) hooks.progress (p); }

    SaveRig rig;
    SaveHooks hooks;
};
