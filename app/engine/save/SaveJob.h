#pragma once

#include "engine/save/NormalizeMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

#include <cstdint>
#include <memory>

struct MediaInfo;
class RenderSound;
class IMediaPlayer;
class VideoPlayer;
class EffectHost;
class SaveSource;

/*  Saving an edited clip: the trimmed sound, run through the effect chain, is
    rendered faster than real time into a WAV file, normalised or muted when
    asked, and for a video cut and multiplexed with the trimmed picture by the
    ffmpeg tool. Nothing the user has is overwritten until the new file is
    complete: every file is written under a staged name in its folder and
    renamed into place, and a destination that is the clip itself (by any
    spelling) is refused.

    The render owns what it renders with for its whole run: the sound is read
    from the file on a reader of its own and runs through a copy of the effect
    chain of its own, so nothing the device (a restart at another rate), the
    view or another thread does to the player or the playing chain reaches
    the saved sound. The file is opened once and checked to be the one the
    player opened: the render and the ffmpeg tool read that one descriptor.
    A video is cut at the very pictures trimmed to, whatever the streams'
    start times, edit lists or reordered pictures, and its new sound sits
    where the clip's sat against the pictures, gaps included.

    Threads: one job at a time, on a worker (the exporter or the importer),
    while the audio device plays silence (the job clears `audioEnabled` for
    its run).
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
    ~SaveJob();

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

    /** What a render reads: the sound from its first sample on, and how many samples. */
    struct SoundRange
    {
        std::unique_ptr<RenderSound> sound;
        int64_t samples = 0;
        juce::File file;   // what it is read from, for the texts
    };

    SaveResult exportVideo (const juce::File& destination, NormalizeMode mode);
    SaveResult exportWithPlayer (const juce::File& destination, NormalizeMode mode);
    SaveResult renderStaged (const juce::File& target, NormalizeMode mode);
    class PlayingSide;
    /** Ends the playing side's part and notes a cancel: every public call's last step. */
    SaveResult finish (SaveResult result);
    /** Renders into file, which texts call shown (file may be a staged name). */
    SaveResult renderAndNormalize (const juce::File& file, const juce::File& shown, NormalizeMode mode, SoundRange& range);
    Render renderInto (const juce::File& file, const juce::File& shown, NormalizeMode mode, SoundRange& range);
    Render renderThrough (SoundRange& range, NormalizeMode mode, const BlockConsumer& consume);
    /** The player's file, opened for the whole save; null with a text. */
    std::unique_ptr<SaveSource> openSource (juce::String& errorText) const;
    /** The player's file, opened for the whole save, with its trimmed range
        of sound in range; null with a text when it has no sound or cannot be read. */
    std::unique_ptr<SaveSource> openTrimmedSound (SoundRange& range, juce::String& errorText);
    /** The player's trimmed range of sound, read from source; empty with a text. */
    SoundRange trimmedSoundOf (const SaveSource& source, juce::String& errorText);
    static juce::String normalizeWav (const juce::File& file, const juce::File& shown, float peak, float levelDb);
    juce::String refuseSource (const juce::File& destination) const;
    juce::String ffmpeg() const;
    bool cancelled() const   { return hooks.shouldCancel && hooks.shouldCancel(); }
    void report (double p) const   { if (hooks.progress) hooks.progress (p); }

    SaveRig rig;
    SaveHooks hooks;
    std::unique_ptr<PlayingSide> playingSide;   // from the render's start to the end of the call
};
