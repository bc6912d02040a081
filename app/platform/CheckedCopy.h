#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  Copies a file so that the copy is either whole or not there at all: the
    bytes go to a hidden temporary file in the target's folder, every write is
    checked, the size is compared with the source's (a source written to
    while it is read fails the copy), and only then is it
    moved to its name, never over an existing file. A cancelled or failed
    copy removes what it wrote. Any thread.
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
}
