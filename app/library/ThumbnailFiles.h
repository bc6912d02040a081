#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Reading thumbnail pictures from disk, with the care their paths need: the
    library file names them, so a damaged or crafted file can point anywhere.
    Any thread.
*/
namespace ThumbnailFiles
{
    /** Larger files are not thumbnails and are not read. */
    constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

    /** Pictures with more pixels than this (or a side longer than
        maxSide) are not decoded. */
    constexpr juce::int64 maxPixels = 64 * 1024 * 1024;
    constexpr int maxSide = 16384;

    /** Pictures are decoded at the smallest of 1/8, 2/8 ... 8/8 of their size
        that keeps at least a given width; by default this one (the widest
        tile's), so a library of full-frame thumbnails stays within memory
        and loads quickly. */
    constexpr int minDecodedWidth = 400;

    /** True when file is a direct child of folder once links in the folders'
        paths are resolved. Neither needs to exist for a false answer. */
    bool isDirectlyInside (const juce::File& file, const juce::File& folder);

    /** The picture of a JPEG file; a null image when the path is not a regular
        file (a link, a FIFO or a device is never opened for reading), is
        larger than maxFileBytes, is not a JPEG, is too large a picture, or
        does not decode cleanly (a truncated or damaged file). Wide pictures
        come back scaled down (see minDecodedWidth). */
    juce::Image read (const juce::File& file, int minWidth = minDecodedWidth);

    /** The picture of JPEG bytes in memory, as read() gives it for a file. */
    juce::Image decode (const juce::MemoryBlock& jpegBytes, int minWidth = minDecodedWidth);

    /** How many pictures that read() or decode() made are alive now, wherever
        they are held. */
    int getNumPicturesHeld();

    /** "Thumbnails" in the library folder of the settings: the only folder a
        thumbnail named by the library file is read from. None when the
        setting is not an absolute path. */
    juce::File libraryFolder();
}
