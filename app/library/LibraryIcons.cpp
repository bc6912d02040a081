/*
 * Returns the built-in item pictures, one per kind of item, each decoded from PNG bytes compiled
 * into the program and handed out through the image cache.
 */
#include "library/LibraryIcons.h"

#include "BinaryData.h"

namespace LibraryIcons
{
    juce::Image videoAsset()
    {
        // A video item's picture; the other two functions differ only in which bytes they decode.
        return juce::ImageCache::getFromMemory (BinaryData::Library_ICON_VideoAsset_png,
                                                BinaryData::Library_ICON_VideoAsset_pngSize);
    }

    juce::Image audioAsset()
    {
        return juce::ImageCache::getFromMemory (BinaryData::Library_ICON_AudioAsset_png,
                                                BinaryData::Library_ICON_AudioAsset_pngSize);
    }

    juce::Image albumAsset()
    {
        return juce::ImageCache::getFromMemory (BinaryData::Library_ICON_AlbumAsset_png,
                                                BinaryData::Library_ICON_AlbumAsset_pngSize);
    }
}
