#include "library/ThumbnailUpdater.h"

#include "core/Settings.h"
#include "library/FileAsset.h"
#include "library/ThumbnailFiles.h"
#include "platform/FileNames.h"
#include "platform/SafeFiles.h"
#include "library/WaveformImage.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace
{
    constexpr int renderBlockSize = 4096;
    constexpr int renderChannels = 2;
}

ThumbnailUpdater::ThumbnailUpdater (PlayerFactory playerFactory)
    : juce::Thread ("ThumbnailUpdater"),
      createPlayer (std::move (playerFactory))
{
}

ThumbnailUpdater::~ThumbnailUpdater()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.clear();
        ++generation;
    }

    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    cancelPendingUpdate();
}

juce::File ThumbnailUpdater::defaultFolder()
{
    return juce::File (Settings::getLibraryPath()).getChildFile ("TempThumbs");
}

juce::String ThumbnailUpdater::thumbnailName (const juce::File& mediaFile)
{
    // Text every juce::File function takes, not the name's own bytes. A stem
    // that is not UTF-8 shows replacement characters, which several names
    // share: a hash of its bytes keeps their thumbnails apart.
    const auto stem = FileNames::stemOf (mediaFile);
    auto shown = FileNames::displayStem (mediaFile);

    if (shown.toStdString() != stem)
        shown << "-" << juce::String::toHexString ((juce::int64) std::hash<std::string> {} (stem));

    return shown
           + juce::String (mediaFile.getCreationTime().toMilliseconds())
           + ".jpg";
}

void ThumbnailUpdater::start (AssetCollection& newCollection, const juce::File& folder)
{
    std::deque<Clip> clips;

    for (int i = 0; i < newCollection.size(); ++i)
        if (auto* fileAsset = dynamic_cast<FileAsset*> (newCollection.getAsset (i)))
            clips.push_back ({ fileAsset->getAssetId(), fileAsset->getFile(),
                               folder.getChildFile (thumbnailName (fileAsset->getFile())), true, true });

    startClips (newCollection, folder, std::move (clips));
}

void ThumbnailUpdater::startStored (AssetCollection& newCollection, const juce::File& folder, int part, int parts)
{
    std::deque<Clip> clips;
    parts = juce::jmax (1, parts);

    for (int i = juce::jlimit (0, parts - 1, part); i < newCollection.size(); i += parts)
        if (auto clip = storedClip (newCollection.getAsset (i), folder))
            clips.push_back (*clip);

    startClips (newCollection, folder, std::move (clips));
}

std::optional<ThumbnailUpdater::Clip> ThumbnailUpdater::storedClip (Asset* asset, const juce::File& folder)
{
    auto* fileAsset = dynamic_cast<FileAsset*> (asset);

    // The path comes from the library file: only our own folder is read.
    if (fileAsset == nullptr || ! ThumbnailFiles::isDirectlyInside (fileAsset->getThumbnailFile(), folder))
        return {};

    return Clip { fileAsset->getAssetId(), fileAsset->getFile(), fileAsset->getThumbnailFile(), false, false };
}

void ThumbnailUpdater::remakeStored (AssetCollection& newCollection, const juce::File& folder, int id)
{
    auto clip = storedClip (newCollection.findById (id), folder);

    if (! clip.has_value())
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // Added to the run under way: a new start would drop the clip in
        // progress, and a screen that finds broken thumbnails one by one
        // would never see one made.
        if (collection == &newCollection && thumbnailFolder == folder)
        {
            queue.push_back (*clip);
            clip.reset();
        }
    }

    if (clip.has_value())
    {
        startClips (newCollection, folder, { *clip });
        return;
    }

    if (! isThreadRunning())
        startThread();

    notify();
}

void ThumbnailUpdater::startClips (AssetCollection& newCollection, const juce::File& folder, std::deque<Clip> clips)
{
    const auto folderPath = folder.getFullPathName();

    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        queue = std::move (clips);
        thumbnailFolder = folder;
        // Results of earlier calls belong to items that may be gone.
        results.clear();
        ++generation;
    }

    collection = &newCollection;

    if (! isThreadRunning())
        startThread();

    notify();
}

bool ThumbnailUpdater::stop (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    queue.clear();
    results.clear();
    ++generation;
    collection = nullptr;

    return idleChanged.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                 [this] { return ! busy; });
}

bool ThumbnailUpdater::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return busy || ! queue.empty();
}

bool ThumbnailUpdater::isCancelled (juce::uint32 clipGeneration) const
{
    return threadShouldExit() || generation.load() != clipGeneration;
}

void ThumbnailUpdater::run()
{
    while (! threadShouldExit())
    {
        Clip clip;
        juce::File folder;
        juce::uint32 clipGeneration = 0;
        bool haveClip = false;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (! queue.empty())
            {
                clip = queue.front();
                queue.pop_front();
                folder = thumbnailFolder;
                clipGeneration = generation.load();
                busy = haveClip = true;
            }
            else
            {
                busy = false;
            }
        }

        if (! haveClip)
        {
            idleChanged.notify_all();
            player.reset();   // one player per run of clips
            wait (-1);
            continue;
        }

        // Decoded here: a camera full of reused thumbnails, or a library of
        // thousands, would otherwise hold the message thread for seconds.
        const auto thumbnail = makeThumbnail (clip, folder, clipGeneration);

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (generation.load() == clipGeneration && (clip.announceAlways || thumbnail.picture.isValid()))
                results.push_back ({ clipGeneration, clip, thumbnail });
        }

        triggerAsyncUpdate();
    }

    player.reset();

    {
        const std::lock_guard<std::mutex> guard (lock);
        busy = false;
    }

    idleChanged.notify_all();
}

ThumbnailUpdater::Thumbnail ThumbnailUpdater::makeThumbnail (const Clip& clip, const juce::File& folder,
                                                              juce::uint32 clipGeneration)
{
    if (isCancelled (clipGeneration))
        return {};

    const auto& thumbnail = clip.thumbnail;

    if (thumbnail.exists())
    {
        // Reused only when it decodes: a file cut short by a crash is made again.
        if (auto picture = ThumbnailFiles::read (thumbnail); picture.isValid())
            return { thumbnail, picture };

        // Something that is not a file (a folder, a FIFO) is left alone.
        if (! thumbnail.existsAsFile() || ! ThumbnailFiles::isDirectlyInside (thumbnail, folder))
            return {};
    }
    else if (! clip.makeWhenMissing)
    {
        return {};
    }

    if (! clip.file.existsAsFile())
        return {};

    if (! folder.isDirectory())
        folder.createDirectory();

    juce::Image image;

    try
    {
        image = makeImage (clip.file, clipGeneration);
    }
    catch (...)
    {
        // A clip the player cannot decode keeps its built-in picture; the
        // player may be left in any state, so the next clip gets a new one.
        player.reset();
        image = {};
    }

    if (! image.isValid() || isCancelled (clipGeneration))
        return {};

    juce::MemoryOutputStream jpegBytes;
    juce::JPEGImageFormat jpeg;

    if (! jpeg.writeImageToStream (image, jpegBytes))
        return {};

    juce::String error;

    // A lost thumbnail is made again by the next pass: no need to wait for the disk.
    if (! SafeFiles::writeAtomically (thumbnail, jpegBytes.getData(), jpegBytes.getDataSize(), error,
                                      SafeFiles::Durability::cacheOnly))
        return {};

    // Read back as every reused thumbnail is, so the picture is the file's.
    auto picture = ThumbnailFiles::read (thumbnail);
    return { picture.isValid() ? thumbnail : juce::File(), picture };
}

juce::Image ThumbnailUpdater::makeImage (const juce::File& mediaFile, juce::uint32 clipGeneration)
{
    // By the name's bytes: juce reads a name that is not UTF-8 wrongly, an
    // overlong NUL in it as its end.
    if (FileNames::hasExtension (mediaFile, "wav"))
        return makeWaveformImage (mediaFile);

    const bool isVideo = FileNames::hasExtension (mediaFile, "mov");

    if (! isVideo && ! FileNames::hasExtension (mediaFile, "m4a"))
        return {};

    if (player == nullptr && createPlayer != nullptr)
        player = createPlayer();

    if (player == nullptr)
        return {};

    // A stop ends a read that stalls on the camera's storage.
    if (isVideo)
        return player->firstPicture (mediaFile, [this, clipGeneration] { return isCancelled (clipGeneration); });

    auto& media = player->getPlayer();
    std::string errorText;

    if (! media.open (mediaFile, &errorText))
        return {};

    auto image = renderSoundWaveform (*player, clipGeneration);
    media.close();
    return image;
}

juce::Image ThumbnailUpdater::renderSoundWaveform (ThumbnailPlayer& thumbnailPlayer, juce::uint32 clipGeneration)
{
    auto& media = thumbnailPlayer.getPlayer();
    const auto info = media.getInfo();
    const double sampleRate = info.sampleRate;

    if (! (sampleRate > 0.0))
        return {};

    const auto totalSamples = (juce::int64) (media.getLength() * sampleRate);

    media.setPosition (0.0);
    thumbnailPlayer.setRenderingSound (true);
    media.prepareToPlay (renderBlockSize, sampleRate);
    media.play();

    // The picture needs only each column's level range: the sound is taken
    // block by block, whatever its length.
    WaveformBuilder waveform (totalSamples);
    juce::AudioBuffer<float> block (renderChannels, renderBlockSize);
    bool rendered = true;

    for (juce::int64 done = 0; done < totalSamples; done += renderBlockSize)
    {
        if (isCancelled (clipGeneration))
        {
            rendered = false;
            break;
        }

        const int n = (int) juce::jmin ((juce::int64) renderBlockSize, totalSamples - done);
        block.clear();
        juce::AudioSourceChannelInfo request (&block, 0, n);
        media.getNextAudioBlock (request);
        waveform.addBlock (block, 0, n);
    }

    media.stop();
    thumbnailPlayer.setRenderingSound (false);
    media.releaseResources();

    return rendered && totalSamples > 0 ? waveform.makeImage() : juce::Image();
}

void ThumbnailUpdater::handleAsyncUpdate()
{
    std::vector<Done> done;

    {
        const std::lock_guard<std::mutex> guard (lock);
        done.swap (results);
    }

    for (auto& result : done)
    {
        if (collection == nullptr || result.generation != generation.load())
            return;

        auto* fileAsset = dynamic_cast<FileAsset*> (collection->findById (result.clip.id));

        // The collection may have been emptied or refilled since the copy.
        if (fileAsset == nullptr || fileAsset->getFile() != result.clip.file)
            continue;

        if (result.thumbnail.file != juce::File())
            fileAsset->setThumbnail (result.thumbnail.file, std::move (result.thumbnail.picture));

        collection->assetUpdated (result.clip.id);
    }
}
