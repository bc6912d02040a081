#include "library/PermanentThumbnail.h"

#include "platform/SafeFiles.h"

namespace PermanentThumbnail
{
juce::File fileFor (const juce::File& libraryFolder, int assetId)
{
    return libraryFolder.getChildFile ("Thumbnails").getChildFile ("img" + juce::String (assetId) + ".jpg");
}

bool write (Asset& asset, const juce::Image& picture, const juce::File& libraryFolder, juce::String& errorText)
{
    if (! picture.isValid())
        return true;

    const auto file = fileFor (libraryFolder, asset.getAssetId());
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        errorText = "Could not make the folder " + folder.getFullPathName();
        return false;
    }

    juce::MemoryOutputStream jpegBytes;
    juce::JPEGImageFormat jpeg;

    if (! jpeg.writeImageToStream (picture, jpegBytes))
    {
        errorText = "Could not encode the thumbnail.";
        return false;
    }

    // The picture can be taken again from the media file: no need to wait
    // for the disk.
    if (! SafeFiles::writeAtomically (file, jpegBytes.getData(), jpegBytes.getDataSize(), errorText,
                                      SafeFiles::Durability::cacheOnly))
        return false;

    // The picture in hand is what the file holds: no need to decode it again.
    asset.setThumbnail (file, picture);
    return true;
}
}
