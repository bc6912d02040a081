#include "library/Asset.h"

#include "library/AssetIds.h"
#include "library/ThumbnailCache.h"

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
    name = node.getProperty (AssetProperties::name).toString();

    // An empty path stays an empty File: File("") is not a path.
    const auto thumbPath = node.getProperty (AssetProperties::thumbUrl).toString();
    thumbnail = thumbPath.isEmpty() || ! juce::File::isAbsolutePath (thumbPath) ? juce::File() : juce::File (thumbPath);
    importTime = (juce::int64) node.getProperty (AssetProperties::importMs, 0);

    // The picture is not read here: the path comes from the library file and
    // may name anything (a FIFO would hold the message thread for good), and
    // a library of thousands would hold thousands of pictures. The library
    // screen reads it, checked, on a thread of its own when it shows the item.
    thumbnailState = thumbnail == juce::File() ? ThumbnailState::none : ThumbnailState::unchecked;
}
