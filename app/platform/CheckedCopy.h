#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  Copies a file so that the copy is either whole or not there at all: the
    bytes go to a hidden temporary file in the target's folder, every write is
    checked, the size is compared with the source's (a source written to
    while it is read fails the copy), the bytes are synced to the disk, and
    only then is it moved to its name, never over an existing file; the
    folder is synced after the move, so a whole copy keeps its name through a
    power cut. A cancelled or failed copy removes what it wrote. Any thread.
*/
namespace CheckedCopy
{
    enum class Result { copied, cancelled, failed };

    /** Copies source (a regular file; anything else is refused without
        waiting on it) to target. When target is taken (by any entry, also one
        that appears during the copy), the copy gets the next free name,
        "name(2).ext" and so on (FileNames::firstFreeChild), and target is
        updated to it. The modification time and the permission bits are kept. shouldStop (may be empty) is asked between
        blocks; when it says yes the copy ends as cancelled. */
    Result copyFile (const juce::File& source, juce::File& target,
                     const std::function<bool()>& shouldStop, juce::String& errorText);

    /** Removes the temporary files that copies into folder cut off by a kill
        left (".corvela-copy-<hex>.part", regular files of this user's only).
        Only while no copy into folder runs: at start, the program running
        once per user. */
    void removeLeftovers (const juce::File& folder);
}
