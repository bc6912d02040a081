/*
 * Saves the player's trimmed range in one of two ways. A ".wav" destination gets the rendered
 * sound, written under a staged file and committed onto the target only when the render succeeded.
 * Any other destination needs the video player and is cut by runCut, which is given a temporary
 * rendered WAV when the sound changes. Rendering pulls 4096-sample blocks from the player inside a
 * RenderSession, runs them through the effect host, hands each to a consumer and tracks the peak
 * that normalizeWav then applies through a second staged file. Destructors of UnityGain and
 * RenderSession restore the player however a call returns.
 */
#include "engine/save/SaveJob.h"
#include "platform/FileNames.h"

#include "core/InstallPaths.h"
#include "engine/EffectHost.h"
#include "engine/IMediaPlayer.h"
#include "engine/VideoPlayer.h"
#include "engine/save/CheckedFileStream.h"
#include "engine/save/FfmpegCut.h"
#include "engine/save/StagedFile.h"
#include "platform/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
    juce::String inUseText()
    {
        return TRANS("This file is currently in use. Please save the file with a different name or in a different folder.");
    }

    juce::String nothingOpenText()   { return TRANS("Nothing is open to save."); }
    juce::String noSoundText()       { return TRANS("The clip has no sound to save."); }

    /** Restores the player's gain when the save ends, however it ends. */
    struct UnityGain
    {
        // Keeps the user's gain and forces unity, so the render is taken without the playback
        // volume and the destructor puts the old value back on every return path.
        explicit UnityGain (IMediaPlayer& p) : player (p), previous (p.getGain())   { player.setGain (1.0f); }
        ~UnityGain()   { player.setGain (previous); }
        IMediaPlayer& player;
        float previous;
    };

    /** For the length of a render: the device plays silence, the players and
        the chain are prepared for 4096-sample blocks at the media's rate and
        the video player decodes sound only, waiting for it rather than leaving
        gaps. Afterwards everything is as before, prepared for the device as
        it is then; without an audio device the players are left released
        rather than prepared at a rate of 0. */
    class RenderSession
    {
    public:
        // The audio-only and offline flags are touched only when the current player is the video
        // player, and their previous values are kept for the destructor. Audio is disabled before
        // the release and re-prepare, so the device callback plays silence while the players
        // switch to the media's rate.
        RenderSession (const SaveRig& r, double mediaRate)
            : rig (r)
        {
            if (rig.videoPlayer != nullptr && rig.videoPlayer == rig.player)
            {
                previousAudioOnly = rig.videoPlayer->setAudioOnly (true);
                previousOffline = rig.videoPlayer->setOfflineRender (true);
                flagsSet = true;
            }

            if (rig.audioEnabled != nullptr)
                rig.audioEnabled->store (false);

            if (rig.releaseResources)
                rig.releaseResources();
            if (rig.prepareToPlay)
                rig.prepareToPlay (SaveJob::blockSize, mediaRate);
        }

        // Stops the player first and restores the flags. The device setup is then read afresh,
        // because the rate captured when the render began may no longer hold.
        ~RenderSession()
        {
            rig.player->stop();
            if (flagsSet)
            {
                rig.videoPlayer->setAudioOnly (previousAudioOnly);
                rig.videoPlayer->setOfflineRender (previousOffline);
            }

            // The device as it is now: it may have restarted at another rate
            // while the render ran.
            const auto device = rig.deviceSetup ? rig.deviceSetup() : SaveRig::DeviceSetup {};
            if (rig.releaseResources)
                rig.releaseResources();
            // With no open device the setup is {0, 0}, so the players stay released rather than
            // being prepared at rate 0.
            if (rig.prepareToPlay && device.sampleRate > 0.0 && device.bufferSize > 0)
                rig.prepareToPlay (device.bufferSize, device.sampleRate);

            // Audio is re-enabled only after the players are prepared for the device's current
            // setup.
            if (rig.audioEnabled != nullptr)
                rig.audioEnabled->store (true);
        }

    private:
        const SaveRig& rig;
        bool flagsSet = false, previousAudioOnly = false, previousOffline = false;
    };

    // These are the only depths asked of the WAV writer. A 20-bit source, for example, is refused
    // with a text rather than converted.
    bool isWritableBitDepth (int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    // Uses the stream's own description when it reports a nonzero error. Otherwise the writer
    // failed without a stream error and the encoding text is shown.
    juce::String writeFailure (const juce::File& file, const CheckedFileStream::Status& status)
    {
        return TRANS("Could not write the file:") + "\n" + FileNames::displayPath (file) + "\n"
               + (status.error != 0 ? status.describe() : TRANS("The sound could not be encoded."));
    }
}

SaveJob::SaveJob (SaveRig r, SaveHooks h)
    : rig (std::move (r)), hooks (std::move (h))
{
}

// A configured path wins; an empty one falls back to getFfmpegPath.
juce::String SaveJob::ffmpeg() const
{
    return rig.ffmpegPath.isNotEmpty() ? rig.ffmpegPath : juce::String (getFfmpegPath());
}

// The destination is checked against both the player's info path and the video player's source
// path, since the two are read from different calls. The writability check runs only if neither
// matches.
juce::String SaveJob::refuseSource (const juce::File& destination) const
{
    const juce::File source (rig.player->getInfo().path);
    if (SafeFiles::isSameFile (destination, source))
        return inUseText();
    if (rig.videoPlayer != nullptr && rig.videoPlayer == rig.player
        && SafeFiles::isSameFile (destination, FileNames::fromBytes (rig.videoPlayer->getSourcePath())))
        return inUseText();
    return SaveTargets::whyNotWritable (destination);
}

// A save that completed while a cancel was pending still counts as saved; cancelled is set only
// when nothing was saved.
SaveResult SaveJob::noteCancel (SaveResult result) const
{
    result.cancelled = ! result.saved && cancelled();
    return result;
}

SaveResult SaveJob::exportFile (const juce::File& destination, NormalizeMode mode)
{
    return noteCancel (exportWithPlayer (destination, mode));
}

// UnityGain is created after the refusal checks, so the gain is changed only for a save that
// actually starts, and it is restored on both branches below.
SaveResult SaveJob::exportWithPlayer (const juce::File& destination, NormalizeMode mode)
{
    SaveResult result;
    if (rig.player == nullptr)
    {
        result.errorText = nothingOpenText();
        return result;
    }

    if ((result.errorText = refuseSource (destination)).isNotEmpty())
        return result;

    const UnityGain unity (*rig.player);

    if (FileNames::hasExtension (destination, "wav"))
        return renderStaged (destination, mode);

    if (rig.videoPlayer == nullptr || rig.videoPlayer != rig.player)
    {
        result.errorText = TRANS("Sound can only be saved as a WAV file.");
        return result;
    }

    return exportVideo (destination, mode);
}

SaveResult SaveJob::renderToWav (const juce::File& target, NormalizeMode mode)
{
    return noteCancel (renderStaged (target, mode));
}

// Renders into the staged file. It is committed onto target only when the render saved, and a
// failed commit turns the result back to not saved with the commit's text.
SaveResult SaveJob::renderStaged (const juce::File& target, NormalizeMode mode)
{
    SaveResult result;
    if (rig.player == nullptr)
    {
        result.errorText = nothingOpenText();
        return result;
    }

    if ((result.errorText = refuseSource (target)).isNotEmpty())
        return result;

    auto staged = StagedFile::besides (target, result.errorText);
    if (staged == nullptr)
        return result;

    result = renderAndNormalize (staged->getFile(), mode);
    if (result.saved && ! staged->commitTo (target, result.errorText))
        result.saved = false;
    return result;
}

// The trim start is clamped at 0, so trims of -0.5 to 10 s cut from 0. A NaN trim end also fails e
// > s and is refused as empty.
SaveResult SaveJob::exportVideo (const juce::File& destination, NormalizeMode mode)
{
    SaveResult result;
    auto& player = *rig.videoPlayer;
    player.stop();

    const double s = juce::jmax (0.0, player.getTrimStart());
    const double e = player.getTrimEnd();
    const double length = player.getLength();
    const bool hasSound = player.getInfo().numChannels > 0;

    if (! (e > s))
    {
        result.errorText = TRANS("The trimmed range is empty: nothing to save.");
        return result;
    }

    // Only the range that is kept is rendered, so a normalised peak is the
    // peak of the saved sound; a clip without sound keeps its picture only.
    const bool effects = rig.effectHost != nullptr && rig.effectHost->anyActive();
    // A new sound is rendered only when it differs from the clip's. For example, a full range (s =
    // 0, e = length) with no active effects and mode off renders nothing, and runCut gets an empty
    // soundFile.
    const bool newSound = hasSound && (s != 0.0 || e != length || effects || mode != NormalizeMode::off);

    std::unique_ptr<StagedFile> sound;   // never committed: deleted when the save ends
    if (newSound)
    {
        sound = StagedFile::create (juce::File::getSpecialLocation (juce::File::tempDirectory), "temp", ".wav",
                                    result.errorText);
        if (sound == nullptr)
            return result;
        report (-1.0);
        result = renderAndNormalize (sound->getFile(), mode);
        if (! result.saved)
        {
            // The player is put back at the trim start even when the render fails, as on the
            // success path.
            player.setPosition (s);
            return result;
        }
    }

    player.setPosition (s);

    auto staged = StagedFile::besides (destination, result.errorText);
    if (staged == nullptr)
    {
        result.saved = false;
        return result;
    }

    CutRequest cut;
    cut.ffmpegPath = ffmpeg();
    cut.source = FileNames::textFromBytes (player.getSourcePath());
    cut.soundFile = newSound ? sound->getPathForChildren() : juce::String();
    cut.destination = staged->getPathForChildren();
    // The cut time adds the player's start offset to the trim start, while the rendered WAV
    // already begins at the trim start, hence soundStart 0.
    cut.start = s + player.getStartOffsetSeconds();
    cut.soundStart = 0.0;
    cut.duration = e - s;

    report (-1.0);
    // runCut is given the cancel hook. Its error is replaced by the cancel text when the failure
    // came from a cancel.
    const auto cutError = runCut (cut, hooks.shouldCancel);
    if (cutError.isNotEmpty())
    {
        result.saved = false;
        result.errorText = cancelled() ? TRANS("The save was cancelled.") : cutError;
        return result;
    }

    if (! staged->commitTo (destination, result.errorText))
    {
        result.saved = false;
        return result;
    }

    result.saved = true;
    return result;
}

// A completed render counts as saved even when normalising fails. The failure only adds a warning
// and leaves the file as rendered.
SaveResult SaveJob::renderAndNormalize (const juce::File& file, NormalizeMode mode)
{
    SaveResult result;
    const auto render = renderInto (file, mode);
    if (! render.ok)
    {
        result.errorText = render.errorText;
        return result;
    }

    result.saved = true;
    if (! normalizes (mode))
        return result;

    // The rendered file is kept as it is when normalising fails.
    if (! render.peakFinite)
        result.warningText = TRANS("The sound was saved without normalising: the effects gave invalid samples.");
    else if (const auto why = normalizeWav (file, render.peak, normalizeLevelDb (mode)); why.isNotEmpty())
        result.warningText = TRANS("The sound was saved without normalising:") + "\n" + why;
    return result;
}

// Checks the player and its sound itself, because it bypasses renderInto. A consumer that returns
// false gives saved false with an empty errorText.
SaveResult SaveJob::renderBlocks (const BlockConsumer& consume)
{
    SaveResult result;
    if (rig.player == nullptr)
    {
        result.errorText = nothingOpenText();
        return result;
    }

    const MediaInfo info = rig.player->getInfo();
    if (! (info.sampleRate > 0.0) || info.numChannels <= 0)
    {
        result.errorText = noSoundText();
        return result;
    }

    const auto render = renderThrough (info, NormalizeMode::off, consume);
    result.saved = render.ok;
    result.errorText = render.errorText;
    return result;
}

// Refuses sources without sound or with a bit depth the writer cannot take before any file is
// opened.
SaveJob::Render SaveJob::renderInto (const juce::File& file, NormalizeMode mode)
{
    Render render;
    const MediaInfo info = rig.player->getInfo();

    if (! (info.sampleRate > 0.0) || info.numChannels <= 0)
    {
        render.errorText = noSoundText();
        return render;
    }
    if (! isWritableBitDepth (info.bitsPerSample))
    {
        render.errorText = TRANS("The clip's sound (<bits> bits) cannot be written as WAV.").replace ("<bits>", juce::String (info.bitsPerSample));
        return render;
    }

    auto stream = CheckedFileStream::open (file, render.errorText, streamBufferSize);
    if (stream == nullptr)
        return render;
    const auto status = stream->getStatus();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), info.sampleRate, juce::AudioChannelSet::canonicalChannelSet (info.numChannels),
                             info.bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        render.errorText = TRANS("Could not write the file:") + "\n" + FileNames::displayPath (file) + "\n"
                           + TRANS("The sound's format is not supported by WAV.");
        return render;
    }
    // Ownership passes only once the writer exists. If createWriterFor fails, the unique_ptr still
    // deletes the stream on return.
    stream.release();   // the writer owns it now

    // Channels past the two the chain plays are written silent.
    juce::HeapBlock<float> silence (blockSize, true);
    // Every channel starts at the zeroed silence block and only the first two are repointed per
    // block. A 6-channel clip, for example, gets channels 2 to 5 silent.
    std::vector<const float*> channels ((size_t) info.numChannels, silence.get());
    bool written = true;

    // A failed write returns false, which ends renderThrough with ok false and no text. The text
    // is then supplied below by writeFailure.
    render = renderThrough (info, mode, [&] (const juce::AudioBuffer<float>& block, int k)
    {
        channels[0] = block.getReadPointer (0);
        if (info.numChannels > 1)
            channels[1] = block.getReadPointer (1);
        written = writer->writeFromFloatArrays (channels.data(), info.numChannels, k);
        return written;
    });

    // The status is read only after the writer is destroyed, because closing is what flushes and
    // marks it closed.
    writer.reset();   // completes the header and closes the file
    // Stream errors are checked only when the render succeeded, so a cancelled render keeps its
    // cancel text.
    if (! written || (render.ok && (status->error != 0 || ! status->closed)))
    {
        render.ok = false;
        render.errorText = writeFailure (file, *status);
    }
    return render;
}

// The sample count comes from the trimmed seconds. For example, 1.0 to 3.5 s at 48000 Hz gives
// 120000 samples: 29 full blocks of 4096 (118784) and a last one of 1216. A non-finite or
// non-positive length renders no blocks.
SaveJob::Render SaveJob::renderThrough (const MediaInfo& info, NormalizeMode mode, const BlockConsumer& consume)
{
    Render render;
    auto& player = *rig.player;

    const double start = juce::jmax (0.0, player.getTrimStart());
    const double seconds = player.getTrimEnd() - start;
    int64_t n = std::isfinite (seconds) && seconds > 0.0 ? (int64_t) (seconds * info.sampleRate) : 0;
    const int64_t total = n;

    // The session begins after the count and ends at whichever return leaves this function, so
    // every exit restores the device and the players.
    const RenderSession session (rig, info.sampleRate);
    EffectHost* effects = rig.effectHost;
    const bool loaded = effects != nullptr && effects->loaded.load();
    const bool mute = mode == NormalizeMode::mute;
    const bool measure = normalizes (mode);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    player.play();
    player.setPosition (start);

    // The first k samples are cleared first, so mute hands out silence and the player writes onto
    // a clean block. The effects see a view of exactly k samples of both channels.
    auto fill = [&] (int k)
    {
        buffer.clear (0, k);
        if (mute)
            return;
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, k));
        if (loaded)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, k);
            effects->processBlock (view, midi);
        }
    };

    while (n > 0)
    {
        if (cancelled())
        {
            render.errorText = TRANS("The save was cancelled.");
            return render;
        }

        const int k = (int) juce::jmin<int64_t> (n, blockSize);
        fill (k);

        // The consumer may stop the render. This returns with ok false and no text of its own.
        if (! consume (buffer, k))
            return render;
        n -= k;

        // The peak is measured over the samples as handed out, effects included. A non-finite
        // sample marks the peak invalid but does not stop the render.
        if (measure)
            for (int c = 0; c < 2; ++c)
                for (auto* x = buffer.getReadPointer (c), *end = x + k; x != end; ++x)
                {
                    if (! std::isfinite (*x))
                        render.peakFinite = false;
                    else
                        render.peak = juce::jmax (render.peak, std::abs (*x));
                }

        // Progress is samples done over total. jmax keeps the divisor at least 1.
        report ((double) (total - n) / (double) juce::jmax<int64_t> (1, total));
    }

    // The effects' tail, faded out over one block.
    if (effects != nullptr && effects->anyActive())
    {
        // Renders one extra full block past the trimmed range and fades it linearly from 1 down to
        // 1 - 1/4096. This tail is not included in the measured peak.
        fill (blockSize);
        for (int c = 0; c < 2; ++c)
        {
            auto* x = buffer.getWritePointer (c);
            for (int i = 0; i < blockSize; ++i)
                x[i] *= 1.0f - (float) i / (float) blockSize;
        }
        if (! consume (buffer, blockSize))
            return render;
    }

    render.ok = true;
    return render;
}

// Reads the rendered file and writes the scaled copy to a staged file beside it, which is
// committed over the original only at the end. Every earlier return leaves the original untouched.
juce::String SaveJob::normalizeWav (const juce::File& file, float peak, float levelDb)
{
    // An infinite peak would scale every sample to 0, a NaN one to NaN.
    if (! std::isfinite (peak) || ! std::isfinite (levelDb))
        return TRANS("The sound holds invalid samples.");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return TRANS("The file could not be read as WAV:") + "\n" + FileNames::displayPath (file);

    juce::String error;
    auto staged = StagedFile::besides (file, error);
    if (staged == nullptr)
        return error;

    auto stream = CheckedFileStream::open (staged->getFile(), error, streamBufferSize, file);
    if (stream == nullptr)
        return error;
    const auto status = stream->getStatus();

    const int numChannels = (int) reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader->sampleRate, juce::AudioChannelSet::canonicalChannelSet (numChannels),
                             (int) reader->bitsPerSample, reader->metadataValues, 0));
    if (writer == nullptr)
        return TRANS("The WAV format of the file cannot be written:") + "\n" + FileNames::displayPath (file);
    stream.release();

    const double target = std::pow (10.0, (double) levelDb / 20.0);
    // For example, levelDb -1 gives a target of about 0.891, and a peak of 0.5 gives a gain of
    // about 1.78. A zero peak divides by 1, so the gain is just the target.
    const float gain = (float) (target / (peak != 0.0f ? (double) peak : 1.0));

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    // Each block is cleared before the read, and the reader is asked to fill whatever it cannot
    // read with zeros. A failed read stops with a text instead.
    for (juce::int64 position = 0; position < reader->lengthInSamples;)
    {
        const int k = (int) juce::jmin<juce::int64> (blockSize, reader->lengthInSamples - position);
        buffer.clear();
        if (! reader->read (&buffer, 0, k, position, true, true))
            return TRANS("The file could not be read to the end:") + "\n" + FileNames::displayPath (file);
        // A gain of exactly 1 copies the samples unchanged.
        if (gain != 1.0f)
            buffer.applyGain (0, k, gain);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, k))
        {
            writer.reset();
            return writeFailure (file, *status);
        }
        position += k;
    }

    // The writer is destroyed so the stream closes and reports its status, and the reader so the
    // original is no longer read when commitTo replaces it.
    writer.reset();
    reader.reset();
    if (status->error != 0 || ! status->closed)
        return writeFailure (file, *status);

    if (! staged->commitTo (file, error))
        return error;
    return {};
}
