#include "library/Asset.h"

#include "library/AssetIds.h"
#include "library/ThumbnailFiles.h"

Asset::Asset (const juce::String& initialName)
    : id (nextAssetId()),
      name (initialName),
      importTime (juce::Time::currentTimeMillis())
{
}

Asset::~Asset()
{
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

    thumbnail = file;
    thumbnailImage = ThumbnailFiles::read (file);
}

void Asset::setThumbnail (const juce::File& file, const juce::Image& picture)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    thumbnail = file;
    thumbnailImage = picture;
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
    // may name anything (a FIFO would hold the message thread for good). The
    // browser's thumbnail pass reads it, checked, on its own thread.
}
