#pragma once

#include <juce_graphics/juce_graphics.h>

/*  JPEG pictures the user keeps: snapshots and the library's poster frames.
    Each is encoded (the framework's JPEG writer at its default quality) into a
    staged file beside the target, checked for write errors that the writer
    itself would not report (a full disk), and renamed into place, so a failed
    write leaves the old picture as it was. Any thread.
*/
namespace JpegFile
{
    /** Empty on success, else why nothing was written. A null image writes nothing. */
    juce::String write (const juce::Image& image, const juce::File& target);

    /** "Thumbnails/img<id>.jpg" in the library folder. */
    juce::File posterFrameFile (const juce::File& libraryFolder, int assetId);

    /** Writes the picture as the item's poster frame, making the "Thumbnails"
        folder when it is missing. Empty on success, else why not. */
    juce::String writePosterFrame (const juce::Image& image, const juce::File& libraryFolder, int assetId);
}
