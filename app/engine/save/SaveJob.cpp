#include "engine/save/SaveJob.h"
#include "platform/FileNames.h"

#include "core/InstallPaths.h"
#include "engine/EffectHost.h"
#include "engine/IMediaPlayer.h"
#include "engine/VideoPlayer.h"
#include "engine/save/CheckedFileStream.h"
#include "engine/save/ClipTiming.h"
#include "engine/save/FfmpegCut.h"
#include "engine/save/MovEditList.h"
#include "engine/save/RenderSound.h"
#include "engine/save/SaveSource.h"
#include "engine/save/StagedFile.h"
#include "platform/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
    juce::String inUseText()
    {
        return TRANS("This file is currently in use. Please save the file with a different name or in a different folder.");
    }

    juce::String nothingOpenText()   { return TRANS("Nothing is open to save."); }
    juce::String noSoundText()       { return TRANS("The clip has no sound to save."); }

    /** FFmpeg's reads for a save give up once the save is cancelled. */
    AVIOInterruptCB interruptOn (const SaveHooks& hooks)
    {
        return { [] (void* h) { const auto& cancel = static_cast<const SaveHooks*> (h)->shouldCancel;
                                return cancel && cancel() ? 1 : 0; },
                 const_cast<SaveHooks*> (&hooks) };
    }

    constexpr double microsecondsPerSecond = 1.0e6;

    int64_t toMicroseconds (double seconds)   { return (int64_t) std::llround (seconds * microsecondsPerSecond); }

    int64_t samplesIn (int64_t microseconds, double rate)
    {
        return std::max<int64_t> (0, std::llround ((double) microseconds * rate / microsecondsPerSecond));
    }

    juce::String unreadableText (const juce::File& file, const std::string& reason)
    {
        return TRANS("The file could not be read:") + "\n" + FileNames::displayPath (file) + "\n"
               + juce::translate (FileNames::displayText (reason));
    }

    bool isWritableBitDepth (int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    juce::String writeFailure (const juce::File& shown, const CheckedFileStream::Status& status)
    {
        return TRANS("Could not write the file:") + "\n" + FileNames::displayPath (shown) + "\n"
               + (status.error != 0 ? status.describe() : TRANS("The sound could not be encoded."));
    }
}

/*  The playing side while a save runs: the device plays silence, and the
    players and the playing chain are held ready for the render's blocks at
    the media's rate, then prepared for the device as it is once the render
    is over (it may have restarted at another rate meanwhile). The render reads
    and runs nothing of theirs, so this is done on a thread of its own, beside
    the render and the cut; the save waits for it only at its end. Preparing
    again needs no release first, and a player whose rate stays keeps its
    queues. Without an audio device they are not prepared at a rate of 0.
    Made and ended on the save's thread; its worker is joined at the end.
*/
class SaveJob::PlayingSide
{
public:
    PlayingSide (const SaveRig& r, double mediaRate)
        : rig (r)
    {
        if (rig.audioEnabled != nullptr)
            rig.audioEnabled->store (false);
        worker = std::thread ([this, mediaRate] { holdReady (mediaRate); });
    }

    ~PlayingSide()
    {
        renderIsOver();
        worker.join();
        if (rig.audioEnabled != nullptr)
            rig.audioEnabled->store (true);
    }

    void renderIsOver()
    {
        if (over)
            return;
        rig.player->stop();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            over = true;
        }
        renderDone.notify_one();
    }

private:
    void holdReady (double mediaRate)
    {
        if (rig.prepareToPlay)
            rig.prepareToPlay (blockSize, mediaRate);
        {
            std::unique_lock<std::mutex> lock (mutex);
            renderDone.wait (lock, [this] { return over; });
        }
        const auto device = rig.deviceSetup ? rig.deviceSetup() : SaveRig::DeviceSetup {};
        if (rig.prepareToPlay && device.sampleRate > 0.0 && device.bufferSize > 0)
            rig.prepareToPlay (device.bufferSize, device.sampleRate);
    }

    const SaveRig& rig;
    std::mutex mutex;
    std::condition_variable renderDone;
    bool over = false;   // under mutex; read without it on the save's thread, its only writer
    std::thread worker;
};

SaveJob::SaveJob (SaveRig r, SaveHooks h)
    : rig (std::move (r)), hooks (std::move (h))
{
}

SaveJob::~SaveJob() = default;

SaveResult SaveJob::finish (SaveResult result)
{
    // The playing side is as the device wants it before the caller hears.
    playingSide.reset();
    result.cancelled = ! result.saved && cancelled();
    return result;
}

juce::String SaveJob::ffmpeg() const
{
    return rig.ffmpegPath.isNotEmpty() ? rig.ffmpegPath : juce::String (getFfmpegPath());
}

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

SaveResult SaveJob::exportFile (const juce::File& destination, NormalizeMode mode)
{
    return finish (exportWithPlayer (destination, mode));
}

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
    return finish (renderStaged (target, mode));
}

std::unique_ptr<SaveSource> SaveJob::openSource (juce::String& errorText) const
{
    const auto info = rig.player->getInfo();
    const bool video = rig.videoPlayer != nullptr && rig.videoPlayer == rig.player;
    const auto file = video ? FileNames::fromBytes (rig.videoPlayer->getSourcePath()) : juce::File (info.path);
    return SaveSource::open (file, info.sourceIdentity, errorText);
}

std::unique_ptr<SaveSource> SaveJob::openTrimmedSound (SoundRange& range, juce::String& errorText)
{
    const auto info = rig.player->getInfo();
    if (! (info.sampleRate > 0.0) || info.numChannels <= 0)
    {
        errorText = noSoundText();
        return nullptr;
    }

    auto source = openSource (errorText);
    if (source == nullptr)
        return nullptr;
    range = trimmedSoundOf (*source, errorText);
    return range.sound != nullptr ? std::move (source) : nullptr;
}

SaveJob::SoundRange SaveJob::trimmedSoundOf (const SaveSource& source, juce::String& errorText)
{
    SoundRange range;
    range.file = source.getFile();
    auto& player = *rig.player;
    const double start = juce::jmax (0.0, player.getTrimStart());
    const double seconds = player.getTrimEnd() - start;
    const bool video = rig.videoPlayer != nullptr && rig.videoPlayer == rig.player;

    std::string reason;
    if (! video)
    {
        auto sound = SoundFileSound::open (source.pathForThisProcess(), reason);
        if (sound == nullptr)
        {
            errorText = unreadableText (source.getFile(), reason);
            return range;
        }
        sound->startAt ((int64_t) std::llround (start * sound->getSampleRate()));
        range.samples = std::isfinite (seconds) && seconds > 0.0 ? (int64_t) (seconds * sound->getSampleRate()) : 0;
        range.sound = std::move (sound);
        return range;
    }

    auto sound = ClipSound::open (source.pathForThisProcess(), interruptOn (hooks), reason);
    if (sound == nullptr)
    {
        errorText = unreadableText (source.getFile(), reason);
        return range;
    }

    try
    {
        // A recording's times count from its first sound, a clip's from its
        // first picture; a clip's trim start names a picture, taken as the
        // file times it.
        int64_t from = sound->getFirstSoundTime() + toMicroseconds (start);
        if (player.getMediaType() == MediaType::video)
        {
            auto timing = ClipTiming::read (source.pathForThisProcess(), interruptOn (hooks), reason);
            if (timing == nullptr)
                throw std::runtime_error (reason);
            from = timing->pictureFrom (timing->getFirstPicture() + toMicroseconds (start));
        }
        sound->startAt (from);
        range.samples = std::isfinite (seconds) && seconds > 0.0 ? (int64_t) (seconds * sound->getSampleRate()) : 0;
    }
    catch (const std::exception& e)
    {
        errorText = unreadableText (source.getFile(), e.what());
        return range;
    }
    range.sound = std::move (sound);
    return range;
}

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

    SoundRange range;
    const auto source = openTrimmedSound (range, result.errorText);
    if (source == nullptr)
        return result;

    auto staged = StagedFile::besides (target, result.errorText);
    if (staged == nullptr)
        return result;

    result = renderAndNormalize (staged->getFile(), target, mode, range);
    if (result.saved && (result.errorText = source->whyChanged()).isNotEmpty())
        result.saved = false;
    if (result.saved && ! staged->commitTo (target, result.errorText))
        result.saved = false;
    return result;
}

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

    const auto source = openSource (result.errorText);
    if (source == nullptr)
        return result;

    // The pictures trimmed to, as the file times them: the tool's -ss counts
    // from the container's start, the player's times from the first picture.
    // The cut starts at most a millisecond (the tool's resolution) before
    // the first picture, and the new sound starts exactly where the cut does.
    std::string reason;
    auto timing = ClipTiming::read (source->pathForThisProcess(), interruptOn (hooks), reason);
    int64_t first = 0, end = 0, cutStart = 0;
    try
    {
        if (timing == nullptr)
            throw std::runtime_error (reason);
        first = timing->pictureFrom (timing->getFirstPicture() + toMicroseconds (s));
        end = timing->pictureFrom (timing->getFirstPicture() + toMicroseconds (e));
        cutStart = std::max<int64_t> (0, (first - timing->getContainerStart()) / 1000 * 1000);
    }
    catch (const std::exception& failure)
    {
        result.errorText = unreadableText (source->getFile(), failure.what());
        return result;
    }
    if (end <= first)
    {
        result.errorText = TRANS("The trimmed range is empty: nothing to save.");
        return result;
    }
    const int64_t outputZero = timing->getContainerStart() + cutStart;
    const int64_t duration = end - first;
    timing.reset();

    const bool effects = rig.effectHost != nullptr && rig.effectHost->anyActive();
    const bool newSound = hasSound && (s != 0.0 || e != length || effects || mode != NormalizeMode::off);

    std::unique_ptr<StagedFile> sound;   // never committed: deleted when the save ends
    if (newSound)
    {
        const juce::File temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        sound = StagedFile::create (temporaryFolder, "temp", ".wav", result.errorText);
        if (sound == nullptr)
            return result;

        SoundRange range;
        range.file = source->getFile();
        auto clipSound = ClipSound::open (source->pathForThisProcess(), interruptOn (hooks), reason);
        if (clipSound == nullptr)
        {
            result.errorText = unreadableText (source->getFile(), reason);
            return result;
        }
        try
        {
            clipSound->startAt (outputZero);
        }
        catch (const std::exception& failure)
        {
            result.errorText = unreadableText (source->getFile(), failure.what());
            return result;
        }
        range.samples = samplesIn (duration, clipSound->getSampleRate());
        range.sound = std::move (clipSound);

        report (-1.0);
        result = renderAndNormalize (sound->getFile(), temporaryFolder.getChildFile ("temp.wav"), mode, range);
        if (! result.saved)
        {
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
    cut.source = juce::String (source->pathForChildren());
    cut.soundFile = newSound ? sound->getPathForChildren() : juce::String();
    cut.destination = staged->getPathForChildren();
    cut.start = (double) cutStart / microsecondsPerSecond;
    cut.soundStart = 0.0;
    cut.duration = (double) duration / microsecondsPerSecond;
    cut.shownAs = { { cut.source, FileNames::displayPath (source->getFile()) },
                    { cut.destination, FileNames::displayPath (destination) } };

    report (-1.0);
    const auto cutError = runCut (cut, hooks.shouldCancel);
    if (cutError.isNotEmpty())
    {
        result.saved = false;
        result.errorText = cancelled() ? TRANS("The save was cancelled.") : cutError;
        return result;
    }

    // Pictures kept only to decode the last ones are never shown, so the
    // pictures end with the trim end's, as long as the sound.
    const double shown = (double) (end - outputZero) / microsecondsPerSecond;
    if (! MovEditList::limitPictureTrack (staged->getFile().getFullPathName().toStdString(), shown, reason))
    {
        result.saved = false;
        result.errorText = TRANS("Could not write the file:") + "\n" + FileNames::displayPath (destination) + "\n"
                           + juce::translate (juce::String (reason));
        return result;
    }

    if ((result.errorText = source->whyChanged()).isNotEmpty()
        || ! staged->commitTo (destination, result.errorText))
    {
        result.saved = false;
        return result;
    }

    result.saved = true;
    return result;
}

SaveResult SaveJob::renderAndNormalize (const juce::File& file, const juce::File& shown, NormalizeMode mode, SoundRange& range)
{
    SaveResult result;
    const auto render = renderInto (file, shown, mode, range);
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
    else if (const auto why = normalizeWav (file, shown, render.peak, normalizeLevelDb (mode)); why.isNotEmpty())
        result.warningText = TRANS("The sound was saved without normalising:") + "\n" + why;
    return result;
}

SaveResult SaveJob::renderBlocks (const BlockConsumer& consume)
{
    SaveResult result;
    if (rig.player == nullptr)
    {
        result.errorText = nothingOpenText();
        return result;
    }

    SoundRange range;
    const auto source = openTrimmedSound (range, result.errorText);
    if (source == nullptr)
        return result;

    const auto render = renderThrough (range, NormalizeMode::off, consume);
    result.saved = render.ok;
    result.errorText = render.errorText;
    return finish (result);
}

SaveJob::Render SaveJob::renderInto (const juce::File& file, const juce::File& shown, NormalizeMode mode, SoundRange& range)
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

    auto stream = CheckedFileStream::open (file, render.errorText, streamBufferSize, shown);
    if (stream == nullptr)
        return render;
    const auto status = stream->getStatus();

    // The sound's own rate, as read: the render is never resampled.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), range.sound->getSampleRate(), juce::AudioChannelSet::canonicalChannelSet (info.numChannels),
                             info.bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        render.errorText = TRANS("Could not write the file:") + "\n" + FileNames::displayPath (shown) + "\n"
                           + TRANS("The sound's format is not supported by WAV.");
        return render;
    }
    stream.release();   // the writer owns it now

    // Channels past the two the chain plays are written silent.
    juce::HeapBlock<float> silence (blockSize, true);
    std::vector<const float*> channels ((size_t) info.numChannels, silence.get());
    bool written = true;

    render = renderThrough (range, mode, [&] (const juce::AudioBuffer<float>& block, int k)
    {
        channels[0] = block.getReadPointer (0);
        if (info.numChannels > 1)
            channels[1] = block.getReadPointer (1);
        written = writer->writeFromFloatArrays (channels.data(), info.numChannels, k);
        return written;
    });

    writer.reset();   // completes the header and closes the file
    if (! written || (render.ok && (status->error != 0 || ! status->closed)))
    {
        render.ok = false;
        render.errorText = writeFailure (shown, *status);
    }
    return render;
}

SaveJob::Render SaveJob::renderThrough (SoundRange& range, NormalizeMode mode, const BlockConsumer& consume)
{
    Render render;
    auto& sound = *range.sound;
    int64_t n = range.samples;
    const int64_t total = n;

    // The chain of the render's own, made before anything else moves: the
    // settings as the user chose them, and nothing the device or the window
    // does to the playing chain from here on reaches it.
    std::unique_ptr<EffectHost> effects;
    if (rig.effectHost != nullptr && rig.effectHost->anyActive())
    {
        effects = rig.effectHost->makeIndependentCopy (sound.getSampleRate(), blockSize);
        if (effects == nullptr)
        {
            render.errorText = TRANS("The effects could not be started for the save.");
            return render;
        }
    }

    playingSide = std::make_unique<PlayingSide> (rig, sound.getSampleRate());
    struct RenderOver { PlayingSide& side; ~RenderOver() { side.renderIsOver(); } } renderOver { *playingSide };
    const bool mute = mode == NormalizeMode::mute;
    const bool measure = normalizes (mode);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::string readError;

    auto fill = [&] (int k)
    {
        buffer.clear (0, k);
        if (! mute && ! sound.read (buffer, k, readError))
            return false;
        if (mute)
            buffer.clear (0, k);
        if (effects != nullptr)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, k);
            effects->processBlock (view, midi);
        }
        return true;
    };

    while (n > 0)
    {
        if (cancelled())
        {
            render.errorText = TRANS("The save was cancelled.");
            return render;
        }

        const int k = (int) juce::jmin<int64_t> (n, blockSize);
        if (! fill (k))
        {
            render.errorText = TRANS("The file could not be read to the end:") + "\n" + FileNames::displayPath (range.file)
                               + "\n" + juce::translate (FileNames::displayText (readError));
            return render;
        }

        if (! consume (buffer, k))
            return render;
        n -= k;

        if (measure)
            for (int c = 0; c < 2; ++c)
                for (auto* x = buffer.getReadPointer (c), *stop = x + k; x != stop; ++x)
                {
                    if (! std::isfinite (*x))
                        render.peakFinite = false;
                    else
                        render.peak = juce::jmax (render.peak, std::abs (*x));
                }

        report ((double) (total - n) / (double) juce::jmax<int64_t> (1, total));
    }

    // The effects' tail, faded out over one block.
    if (effects != nullptr && effects->anyActive())
    {
        if (! fill (blockSize))
        {
            render.errorText = TRANS("The file could not be read to the end:") + "\n" + FileNames::displayPath (range.file)
                               + "\n" + juce::translate (FileNames::displayText (readError));
            return render;
        }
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

juce::String SaveJob::normalizeWav (const juce::File& file, float peak, float levelDb)
{
    return normalizeWav (file, file, peak, levelDb);
}

juce::String SaveJob::normalizeWav (const juce::File& file, const juce::File& shown, float peak, float levelDb)
{
    // An infinite peak would scale every sample to 0, a NaN one to NaN.
    if (! std::isfinite (peak) || ! std::isfinite (levelDb))
        return TRANS("The sound holds invalid samples.");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return TRANS("The file could not be read as WAV:") + "\n" + FileNames::displayPath (shown);

    juce::String error;
    auto staged = StagedFile::besides (file, error);
    if (staged == nullptr)
        return error;

    auto stream = CheckedFileStream::open (staged->getFile(), error, streamBufferSize, shown);
    if (stream == nullptr)
        return error;
    const auto status = stream->getStatus();

    const int numChannels = (int) reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader->sampleRate, juce::AudioChannelSet::canonicalChannelSet (numChannels),
                             (int) reader->bitsPerSample, reader->metadataValues, 0));
    if (writer == nullptr)
        return TRANS("The WAV format of the file cannot be written:") + "\n" + FileNames::displayPath (shown);
    stream.release();

    const double target = std::pow (10.0, (double) levelDb / 20.0);
    const float gain = (float) (target / (peak != 0.0f ? (double) peak : 1.0));

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    for (juce::int64 position = 0; position < reader->lengthInSamples;)
    {
        const int k = (int) juce::jmin<juce::int64> (blockSize, reader->lengthInSamples - position);
        buffer.clear();
        if (! reader->read (&buffer, 0, k, position, true, true))
            return TRANS("The file could not be read to the end:") + "\n" + FileNames::displayPath (shown);
        if (gain != 1.0f)
            buffer.applyGain (0, k, gain);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, k))
        {
            writer.reset();
            return writeFailure (shown, *status);
        }
        position += k;
    }

    writer.reset();
    reader.reset();
    if (status->error != 0 || ! status->closed)
        return writeFailure (shown, *status);

    if (! staged->commitTo (file, error))
        return error;
    return {};
}
