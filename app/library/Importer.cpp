#include "library/Importer.h"

#include "core/Settings.h"
#include "engine/save/JpegFile.h"
#include "platform/SafeFiles.h"
#include "library/WaveformImage.h"
#include "platform/CheckedCopy.h"
#include "platform/DriveType.h"
#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <deque>
#include <exception>

namespace
{
    constexpr int renderBlockSize = 4096;
    constexpr int renderChannels = 2;

    // Threads reading clips' pictures during an import, beside the copying one.
    int pictureWorkerCount()
    {
        return juce::jlimit (1, 4, juce::SystemStats::getNumCpus() / 2);
    }
}

Importer::Importer (VideoPlayer& videoPlayer, AudioPlayer& audioPlayer, AssetCollection& collection)
    : video (videoPlayer), audio (audioPlayer), allMedia (collection)
{
}

Importer::~Importer()
{
    // Items nobody took in after a cancel leave nothing behind.
    for (auto& outcome : waiting)
        discard (outcome);
}

void Importer::setWorker (juce::Thread* newWorker)                { worker = newWorker; }
void Importer::setLibraryFolder (const juce::File& folder)        { libraryFolder = folder; }

juce::File Importer::getLibraryFolder() const
{
    // Settings never give an empty or relative library folder: an unset one
    // is the default, so nothing is ever copied to the root.
    return libraryFolder != juce::File() ? libraryFolder : juce::File (Settings::getLibraryPath());
}

void Importer::clearResults()
{
    errors.clear();
    importedIds.clear();
}

bool Importer::isCancelled() const
{
    return worker != nullptr && worker->threadShouldExit();
}

void Importer::addError (const juce::File& file, const juce::String& text)
{
    errors.add (FileNames::displayName (file) + ": " + text);
}

juce::String Importer::translated (const std::string& text)
{
    return juce::translate (FileNames::displayText (text));
}

bool Importer::isReadAhead (const juce::File& file)
{
    // Video clips need no player: their pictures are read on the workers.
    // Sound files go through the owner's players, one at a time.
    return FileNames::hasExtension (file, "mov");
}

void Importer::importFiles (const juce::StringArray& paths, const std::function<void (const juce::String&)>& status)
{
    const int workerCount = pictureWorkerCount();
    // A cancel does not cut the pictures short: the clips already copied
    // finish their import.
    ClipPictureWorkers pictures (workerCount, {});
    std::deque<PlacedClip> placed;

    // Decoded pictures wait here for their turn: a few at a time bound the memory.
    const size_t maxAhead = (size_t) workerCount + 1;

    // The clips at the front whose pictures are ready (at least count of
    // them, waiting when needed) join the library together, under one lock.
    auto finishFront = [&] (size_t count)
    {
        std::vector<Outcome> outcomes;

        while (! placed.empty() && (outcomes.size() < count || placed.front().picture == nullptr
                                    || pictures.isDone (placed.front().picture)))
        {
            const auto clip = std::move (placed.front());
            placed.pop_front();

            if (clip.picture == nullptr)
            {
                outcomes.push_back (examine (clip, nullptr));
            }
            else
            {
                const auto picture = pictures.take (clip.picture);
                outcomes.push_back (examine (clip, &picture));
            }
        }

        conclude (outcomes);
    };

    for (const auto& path : paths)
    {
        if (isCancelled())
            break;

        if (status != nullptr)
            status (FileNames::displayName (FileNames::fromBytes (path.toStdString())));

        const auto given = FileNames::fromBytes (path.toStdString());

        if (! isReadAhead (given))
        {
            finishFront (placed.size());
            importFile (given);
            continue;
        }

        PlacedClip clip;
        clip.given = given;
        clip.placement = placeInLibrary (given, clip.file, clip.placementError);

        if (clip.placement == Placed::inPlace || clip.placement == Placed::copied)
            clip.picture = pictures.submit (clip.file);

        placed.push_back (std::move (clip));

        if (placed.size() > maxAhead || placed.front().picture == nullptr || pictures.isDone (placed.front().picture))
            finishFront (placed.size() > maxAhead ? 1 : 0);
    }

    // After a cancel these still become items: their copies are whole.
    finishFront (placed.size());
}

bool Importer::importFile (const juce::File& given)
{
    PlacedClip clip;
    clip.given = given;
    clip.placement = placeInLibrary (given, clip.file, clip.placementError);
    std::vector<Outcome> outcomes;
    outcomes.push_back (examine (clip, nullptr));
    conclude (outcomes);
    return outcomes.front().added;
}

Importer::Outcome Importer::examine (const PlacedClip& clip, const ClipPictureWorkers::Picture* picture)
{
    Outcome outcome;
    outcome.given = clip.given;
    outcome.file = clip.file;
    outcome.placement = clip.placement;
    outcome.placementError = clip.placementError;

    const auto& file = clip.file;

    if (clip.placement != Placed::inPlace && clip.placement != Placed::copied)
        return outcome;

    // Refused before any player opens it: a FIFO would hold the open for good.
    std::string notRegular;
    thumbnailFailed = false;

    if ((video.canPlay (file) || audio.canPlay (file)) && ! RegularFile::check (file.getFullPathName().toStdString(), notRegular))
    {
        outcome.accepted = true;
        outcome.errorText = notRegular;
        return outcome;
    }

    if (video.canPlay (file))
    {
        outcome.accepted = true;

        if (isReadAhead (file) && picture != nullptr)
        {
            outcome.asset = importVideoClip (file, *picture, outcome.errorText);
        }
        else if (isReadAhead (file))
        {
            juce::Image scratch;
            outcome.asset = importVideoClip (file, ClipPictureWorkers::read (file, scratch, [this] { return isCancelled(); }),
                                             outcome.errorText);
        }
        else
        {
            outcome.asset = importWithVideoPlayer (file, outcome.errorText);
        }
    }

    if (outcome.asset == nullptr && ! isCancelled() && audio.canPlay (file))
    {
        outcome.accepted = true;
        outcome.asset = importWithAudioPlayer (file, outcome.errorText);
    }

    outcome.thumbnailFailed = outcome.asset != nullptr && thumbnailFailed;
    return outcome;
}

void Importer::conclude (std::vector<Outcome>& outcomes)
{
    if (outcomes.empty())
        return;

    // One lock for the lot: an import of many clips would otherwise wait on
    // the message thread twice per clip.
    const bool delivered = onMessageThread ([&]
    {
        for (auto& outcome : outcomes)
            addToLibrary (outcome);
    });

    for (auto& outcome : outcomes)
    {
        // The item stays, with the built-in picture of its kind.
        if (outcome.thumbnailFailed && (outcome.added || ! delivered))
            addError (outcome.given, TRANS("Could not write thumbnail."));

        if (outcome.added)
            continue;

        if (outcome.placementError.isNotEmpty())
            addError (outcome.given, outcome.placementError);

        // A cancel gives up the lock; a finished item waits for the message
        // thread to take it in after the worker has ended.
        if (outcome.asset != nullptr && ! delivered)
        {
            waiting.push_back (std::move (outcome));
            continue;
        }

        if (outcome.asset == nullptr && outcome.accepted && ! isCancelled())
            addError (outcome.given, outcome.errorText.empty() ? TRANS("Could not open file.") : translated (outcome.errorText));

        discard (outcome);
    }
}

void Importer::addToLibrary (Outcome& outcome)
{
    if (outcome.asset != nullptr)
    {
        importedIds.push_back (outcome.asset->getAssetId());
        allMedia.add (outcome.asset.release());
        outcome.added = true;
    }

    if (fileDone != nullptr)
        fileDone();
}

void Importer::addWaitingItems()
{
    for (auto& outcome : waiting)
        addToLibrary (outcome);

    waiting.clear();
}

void Importer::discard (Outcome& outcome)
{
    // An item that was made but not added leaves nothing behind.
    if (outcome.asset != nullptr)
    {
        JpegFile::posterFrameFile (getLibraryFolder(), outcome.asset->getAssetId()).deleteFile();
        outcome.asset.reset();
    }

    // A copy that made no item belongs to nothing in the library.
    if (outcome.placement == Placed::copied)
        outcome.file.deleteFile();
}

Importer::Placed Importer::placeInLibrary (const juce::File& file, juce::File& placed, juce::String& failure)
{
    placed = file;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile()
        || ! DriveType::isCopiedOnImport (DriveType::getDriveType (file)))
        return Placed::inPlace;

    const auto folder = getLibraryFolder();

    // A library folder that is itself on such a drive already holds the file.
    if (SafeFiles::isSameFile (file.getParentDirectory(), folder))
        return Placed::inPlace;

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        failure = TRANS("Could not make the library folder.") + " " + folder.getFullPathName();
        return Placed::failed;
    }

    auto target = FileNames::firstFreeChild (folder, FileNames::nameOf (file));
    juce::String errorText;

    switch (CheckedCopy::copyFile (file, target, [this] { return isCancelled(); }, errorText))
    {
        case CheckedCopy::Result::copied:
            placed = target;
            return Placed::copied;

        case CheckedCopy::Result::cancelled:
            return Placed::cancelled;

        case CheckedCopy::Result::failed:
            break;
    }

    failure = TRANS("Could not copy it into the library.") + " " + juce::translate (errorText);
    return Placed::failed;
}

std::unique_ptr<FileAsset> Importer::importVideoClip (const juce::File& file, const ClipPictureWorkers::Picture& picture,
                                                     std::string& errorText)
{
    if (! picture.probe.opened)
    {
        errorText = picture.probe.errorText;
        return {};
    }

    auto asset = std::make_unique<FileAsset> (file);

    if (picture.probe.hasPicture && picture.jpeg.isEmpty())
        thumbnailFailed = true;   // the picture could not be encoded

    writeThumbnail (*asset, picture.picture, picture.jpeg);
    return asset;
}

std::unique_ptr<FileAsset> Importer::importWithVideoPlayer (const juce::File& file, std::string& errorText)
{
    std::unique_ptr<FileAsset> asset;

    try
    {
        if (! video.open (file, &errorText))
            return {};

        asset = std::make_unique<FileAsset> (file);
        writeThumbnail (*asset, renderWaveform());
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
        asset.reset();
    }

    video.close();

    if (asset != nullptr && isCancelled())
    {
        JpegFile::posterFrameFile (getLibraryFolder(), asset->getAssetId()).deleteFile();
        asset.reset();
    }

    return asset;
}

std::unique_ptr<FileAsset> Importer::importWithAudioPlayer (const juce::File& file, std::string& errorText)
{
    if (! audio.open (file, &errorText))
        return {};

    auto asset = std::make_unique<FileAsset> (file);
    audio.close();
    writeThumbnail (*asset, makeWaveformImage (file));
    return asset;
}

juce::Image Importer::renderWaveform()
{
    const double sampleRate = video.getInfo().sampleRate;

    if (! (sampleRate > 0.0))
        return {};

    // The picture keeps only each column's level range, so the sound is taken
    // block by block and never stored, however long the clip.
    WaveformBuilder waveform ((juce::int64) (video.getLength() * sampleRate));
    const SoundConsumer consume = [&] (const juce::AudioBuffer<float>& block, int numSamples)
    {
        waveform.addBlock (block, 0, numSamples);
        return ! isCancelled();
    };

    const bool rendered = renderSound != nullptr ? renderSound (consume) : renderPlainSound (consume);

    if (! rendered || isCancelled() || waveform.getNumSamplesAdded() == 0)
        return {};

    return waveform.makeImage();
}

bool Importer::renderPlainSound (const SoundConsumer& consume)
{
    const double sampleRate = video.getInfo().sampleRate;
    const auto totalSamples = (juce::int64) (video.getLength() * sampleRate);
    const bool wasAudioOnly = video.setAudioOnly (true);
    const bool wasOffline = video.setOfflineRender (true);

    video.setPosition (0.0);
    video.prepareToPlay (renderBlockSize, sampleRate);
    video.play();

    juce::AudioBuffer<float> block (renderChannels, renderBlockSize);
    bool rendered = true;

    for (juce::int64 done = 0; done < totalSamples && rendered; done += renderBlockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) renderBlockSize, totalSamples - done);
        block.clear();
        juce::AudioSourceChannelInfo request (&block, 0, n);
        video.getNextAudioBlock (request);
        rendered = consume (block, n);
    }

    video.stop();
    video.setOfflineRender (wasOffline);
    video.setAudioOnly (wasAudioOnly);
    video.releaseResources();
    return rendered;
}

void Importer::writeThumbnail (Asset& asset, const juce::Image& picture)
{
    if (! picture.isValid())
        return;

    juce::MemoryBlock jpeg;
    {
        juce::MemoryOutputStream encoded (jpeg, false);
        if (! juce::JPEGImageFormat().writeImageToStream (picture, encoded))
        {
            thumbnailFailed = true;
            return;
        }
    }

    writeThumbnail (asset, picture, jpeg);
}

void Importer::writeThumbnail (Asset& asset, const juce::Image& picture, const juce::MemoryBlock& jpeg)
{
    // Without a picture the item shows the built-in one of its kind; the
    // import itself goes on.
    if (! picture.isValid() || jpeg.isEmpty())
        return;

    const auto file = JpegFile::posterFrameFile (getLibraryFolder(), asset.getAssetId());

    if (! file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();

    // Written under a temporary name and renamed, but not waited for on the
    // disk, like the copied clip itself: a thumbnail cut short by a crash
    // does not decode, and the library makes it again when it loads.
    juce::String error;
    if (SafeFiles::writeAtomically (file, jpeg.getData(), jpeg.getSize(), error, SafeFiles::Durability::cacheOnly))
        asset.setThumbnail (file, picture);
    else
        thumbnailFailed = true;
}

bool Importer::onMessageThread (const std::function<void()>& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return true;
    }

    // The lock is given up when the worker is asked to stop (Cancel).
    const juce::MessageManagerLock lock (worker);

    if (! lock.lockWasGained())
        return false;

    work();
    return true;
}
