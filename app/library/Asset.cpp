#include "library/Asset.h"

#include "library/AssetIds.h"
#include "library/ThumbnailFiles.h"
#include "platform/FileNames.h"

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
    // may name anything (a FIFO would hold the message thread for good). The
    // browser's thumbnail pass reads it, checked, on its own thread.
}
