#include "library/Importer.h"

#include "core/Settings.h"
#include "engine/save/JpegFile.h"
#include "platform/SafeFiles.h"
#include "library/WaveformImage.h"
#include "platform/CheckedCopy.h"
#include "platform/DriveType.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <exception>

namespace
{
    constexpr int renderBlockSize = 4096;
    constexpr int renderChannels = 2;
}

Importer::Importer (VideoPlayer& videoPlayer, AudioPlayer& audioPlayer, AssetCollection& collection)
    : video (videoPlayer), audio (audioPlayer), allMedia (collection)
{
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
    errors.add (file.getFileName() + ": " + text);
}

void Importer::importFiles (const juce::StringArray& paths, const std::function<void (const juce::String&)>& status)
{
    for (const auto& path : paths)
    {
        if (isCancelled())
            return;

        if (status != nullptr)
            status (path.fromLastOccurrenceOf ("/", false, false));

        importFile (juce::File (path));
    }
}

bool Importer::importFile (const juce::File& given)
{
    juce::File file;
    bool imported = false;
    const auto placement = placeInLibrary (given, file);

    if (placement == Placed::inPlace || placement == Placed::copied)
    {
        std::string errorText;
        bool accepted = false;

        if (video.canPlay (file))
        {
            accepted = true;
            imported = importWithVideoPlayer (file, errorText);
        }

        if (! imported && ! isCancelled() && audio.canPlay (file))
        {
            accepted = true;
            imported = importWithAudioPlayer (file, errorText);
        }

        if (! imported && accepted && ! isCancelled())
            addError (given, errorText.empty() ? juce::String ("Could not open file.")
                                               : juce::String::fromUTF8 (errorText.c_str()));

        // A copy that made no item belongs to nothing in the library.
        if (! imported && placement == Placed::copied)
            file.deleteFile();
    }

    if (fileDone != nullptr)
        onMessageThread (fileDone);

    return imported;
}

Importer::Placed Importer::placeInLibrary (const juce::File& file, juce::File& placed)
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
        addError (file, "Could not make the library folder " + folder.getFullPathName());
        return Placed::failed;
    }

    auto target = folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), true);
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

    addError (file, "Could not copy it into the library (" + errorText + ")");
    return Placed::failed;
}

bool Importer::importWithVideoPlayer (const juce::File& file, std::string& errorText)
{
    std::unique_ptr<FileAsset> asset;

    try
    {
        if (! video.open (file, &errorText))
            return false;

        asset = std::make_unique<FileAsset> (file);

        if (file.hasFileExtension ("mov"))
            writeThumbnail (*asset, video.getCurrentFrameImage());
        else
            writeThumbnail (*asset, renderWaveform());
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
        asset.reset();
    }

    video.close();

    if (asset == nullptr || isCancelled())
        return false;

    return addToLibrary (std::move (asset));
}

bool Importer::importWithAudioPlayer (const juce::File& file, std::string& errorText)
{
    if (! audio.open (file, &errorText))
        return false;

    auto asset = std::make_unique<FileAsset> (file);
    audio.close();
    writeThumbnail (*asset, makeWaveformImage (file));

    return addToLibrary (std::move (asset));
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
    // Without a thumbnail the item shows the built-in picture of its kind;
    // the import itself goes on.
    if (! picture.isValid())
        return;

    const auto folder = getLibraryFolder();

    if (JpegFile::writePosterFrame (picture, folder, asset.getAssetId()).isEmpty())
        asset.setThumbnail (JpegFile::posterFrameFile (folder, asset.getAssetId()), picture);
}

bool Importer::addToLibrary (std::unique_ptr<FileAsset> asset)
{
    const int id = asset->getAssetId();
    const bool added = onMessageThread ([&] { allMedia.add (asset.release()); });

    if (added)
        importedIds.push_back (id);
    else
        JpegFile::posterFrameFile (getLibraryFolder(), id).deleteFile();

    return added;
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
