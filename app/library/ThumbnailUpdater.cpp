#include "library/ThumbnailUpdater.h"

#include "core/Settings.h"
#include "library/FileAsset.h"
#include "library/SafeFiles.h"
#include "library/WaveformImage.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr int renderBlockSize = 4096;
    constexpr int renderChannels = 2;
    constexpr int renderBitsPerSample = 16;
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
    return mediaFile.getFileNameWithoutExtension()
           + juce::String (mediaFile.getCreationTime().toMilliseconds())
           + ".jpg";
}

void ThumbnailUpdater::start (AssetCollection& newCollection, const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName();

    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath))
        return;

    std::deque<Clip> clips;

    for (int i = 0; i < newCollection.size(); ++i)
        if (auto* fileAsset = dynamic_cast<FileAsset*> (newCollection.getAsset (i)))
            clips.push_back ({ fileAsset->getAssetId(), fileAsset->getFile() });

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

        const auto thumbnail = makeThumbnail (clip, folder, clipGeneration);

        // Decoded here: a camera full of reused thumbnails would otherwise hold
        // the message thread for seconds.
        const auto picture = thumbnail != juce::File() && ! isCancelled (clipGeneration)
                                 ? juce::ImageFileFormat::loadFrom (thumbnail)
                                 : juce::Image();

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (generation.load() == clipGeneration)
                results.push_back ({ clipGeneration, clip.id, clip.file, thumbnail, picture });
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

juce::File ThumbnailUpdater::makeThumbnail (const Clip& clip, const juce::File& folder, juce::uint32 clipGeneration)
{
    if (! folder.isDirectory())
        folder.createDirectory();

    const auto thumbnail = folder.getChildFile (thumbnailName (clip.file));

    if (thumbnail.existsAsFile())
        return thumbnail;

    if (! clip.file.existsAsFile())
        return {};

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

    return thumbnail;
}

juce::Image ThumbnailUpdater::makeImage (const juce::File& mediaFile, juce::uint32 clipGeneration)
{
    if (mediaFile.hasFileExtension ("wav"))
        return makeWaveformImage (mediaFile);

    const bool isVideo = mediaFile.hasFileExtension ("mov");

    if (! isVideo && ! mediaFile.hasFileExtension ("m4a"))
        return {};

    if (player == nullptr && createPlayer != nullptr)
        player = createPlayer();

    if (player == nullptr)
        return {};

    auto& media = player->getPlayer();
    std::string errorText;

    if (! media.open (mediaFile, &errorText))
        return {};

    juce::Image image;

    if (isVideo)
        image = player->getCurrentFrameImage();
    else
        image = renderSoundWaveform (*player, clipGeneration);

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

    // The waveform needs only the levels: a fixed WAV format works whatever
    // sample format the clip reports.
    juce::TemporaryFile sound;
    bool rendered = false;

    if (auto out = sound.getFile().createOutputStream())
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), sampleRate, (unsigned int) renderChannels, renderBitsPerSample, {}, 0));

        if (writer != nullptr)
        {
            out.release();   // the writer owns it now
            juce::AudioBuffer<float> block (renderChannels, renderBlockSize);
            rendered = true;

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

                if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                {
                    rendered = false;
                    break;
                }
            }
        }
    }

    media.stop();
    thumbnailPlayer.setRenderingSound (false);
    media.releaseResources();

    return rendered ? makeWaveformImage (sound.getFile()) : juce::Image();
}

void ThumbnailUpdater::handleAsyncUpdate()
{
    std::vector<Done> done;

    {
        const std::lock_guard<std::mutex> guard (lock);
        done.swap (results);
    }

    for (const auto& result : done)
    {
        if (collection == nullptr || result.generation != generation.load())
            return;

        auto* fileAsset = dynamic_cast<FileAsset*> (collection->findById (result.id));

        // The collection may have been emptied or refilled since the copy.
        if (fileAsset == nullptr || fileAsset->getFile() != result.mediaFile)
            continue;

        if (result.thumbnail != juce::File())
            fileAsset->setThumbnail (result.thumbnail, result.picture);

        collection->assetUpdated (result.id);
    }
}
