#pragma once

#include "library/Asset.h"

#include <juce_graphics/juce_graphics.h>

/*  The thumbnail an item keeps for good: "Thumbnails/img<id>.jpg" in the
    library folder, a JPEG at the size of the picture given. Any thread, for an
    item that thread alone touches (one being imported, or on the message
    thread the one open in the editor).
*/
namespace PermanentThumbnail
{
    /** Where the item's thumbnail lives in the library folder. */
    juce::File fileFor (const juce::File& libraryFolder, int assetId);

    /** Writes the picture as the item's thumbnail (through a temporary file,
        so an earlier thumbnail stays whole until the new one is complete) and
        points the item at it. A null picture does nothing and returns true.
        False, with errorText filled, when the folder or the file cannot be
        written; the item then keeps the picture it had. */
    bool write (Asset& asset, const juce::Image& picture, const juce::File& libraryFolder, juce::String& errorText);
}
