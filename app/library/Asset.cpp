#include "library/Asset.h"

#include "library/AssetIds.h"
#include "library/ThumbnailCache.h"
#include "library/ThumbnailFiles.h"
#include "platform/FileNames.h"

#include <atomic>

namespace
{
    juce::uint64 newPictureKey()
    {
        static std::atomic<juce::uint64> lastKey { 0 };
        return ++lastKey;
    }
}

Asset::Asset (const juce::String& initialName)
    : pictureKey (newPictureKey()),
      id (nextAssetId()),
      name (initialName),
      importTime (juce::Time::currentTimeMillis())
{
}

Asset::~Asset()
{
    ThumbnailCache::shared().forget (pictureKey);
    releaseAssetId (id);
}

void Asset::setId (int newId)
{
    if (newId == id)
        return;

    retainAssetId (newId);
    releaseAssetId (id);
    id = newId;
}

void Asset::setThumbnail (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The file may have been written anew under the same name.
    ThumbnailCache::shared().forget (pictureKey);
    setThumbnail (file, ThumbnailFiles::read (file));
}

void Asset::setThumbnail (const juce::File& file, juce::Image picture, int decodedForWidth)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    thumbnail = file;
    thumbnailState = picture.isValid() ? ThumbnailState::decodes : ThumbnailState::none;
    ThumbnailCache::shared().keep (pictureKey, file, std::move (picture), decodedForWidth);
}

void Asset::setThumbnailUnreadable()
{
    thumbnailState = ThumbnailState::none;
    ThumbnailCache::shared().forget (pictureKey);
}

juce::Image Asset::getThumbnailImage() const
{
    if (thumbnailState != ThumbnailState::decodes)
        return builtInPicture;

    auto& cache = ThumbnailCache::shared();

    if (auto picture = cache.find (pictureKey, thumbnail, ThumbnailFiles::minDecodedWidth); picture.isValid())
        return picture;

    auto picture = ThumbnailFiles::read (thumbnail);

    if (! picture.isValid())
        return builtInPicture;

    cache.keep (pictureKey, thumbnail, picture, ThumbnailFiles::minDecodedWidth);
    return picture;
}

juce::Image Asset::findCachedThumbnail (int& decodedForWidth) const
{
    if (thumbnailState != ThumbnailState::decodes)
        return {};

    return ThumbnailCache::shared().findAny (pictureKey, thumbnail, decodedForWidth);
}

juce::File Asset::storedPath (const juce::String& stored)
{
    const auto bytes = stored.toStdString();

    // An empty or relative path stays an empty File: File("") is not a path.
    if (bytes.empty())
        return {};

    // A path that is UTF-8 reads as it always has; one that is not is the
    // file's own bytes, which the framework's File must not take apart.
    if (FileNames::displayText (bytes).toStdString() == bytes)
        return juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();

    return bytes.front() == '/' ? FileNames::fromBytes (bytes) : juce::File();
}

void Asset::writeTo (juce::ValueTree& node) const
{
    node.setProperty (AssetProperties::id, id, nullptr);
    node.setProperty (AssetProperties::name, name, nullptr);
    node.setProperty (AssetProperties::thumbUrl, thumbnail.getFullPathName(), nullptr);
    node.setProperty (AssetProperties::importMs, importTime, nullptr);
}

void Asset::readFrom (const juce::ValueTree& node)
{
    setId ((int) node.getProperty (AssetProperties::id, 0));
    // Texts from the file are bytes (a file written elsewhere may hold any):
    // the name is shown, so it becomes text every juce function takes.
    name = FileNames::displayText (node.getProperty (AssetProperties::name).toString().toStdString());
    thumbnail = storedPath (node.getProperty (AssetProperties::thumbUrl).toString());
    importTime = (juce::int64) node.getProperty (AssetProperties::importMs, 0);

    // The picture is not read here: the path comes from the library file and
    // may name anything (a FIFO would hold the message thread for good), and
    // a library of thousands would hold thousands of pictures. The library
    // screen reads it, checked, on a thread of its own when it shows the item.
    thumbnailState = thumbnail == juce::File() ? ThumbnailState::none : ThumbnailState::unchecked;
}
