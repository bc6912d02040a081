#pragma once

#include <juce_core/juce_core.h>

/*  File operations that never lose the user's data on Linux. Any thread.
    Each returns false and fills errorText on failure.
*/
namespace SafeFiles
{
    enum class Durability { flushToDisk, cacheOnly };

    /** Writes the bytes to a new temporary file in the target's folder, checks
        every write, flushes it to the disk (unless the content can be made
        again: cacheOnly) and renames it over the target, so the target holds
        either its old or its complete new content. The folder is not created. */
    bool writeAtomically (const juce::File& target, const void* data, size_t numBytes,
                          juce::String& errorText, Durability durability = Durability::flushToDisk);

    /** True when both paths exist and name one file (same device and inode). */
    bool isSameFile (const juce::File& a, const juce::File& b);

    /** Moves source to target only when nothing exists at target, in one step
        (the check and the move cannot be separated by another writer). */
    bool moveWithoutReplacing (const juce::File& source, const juce::File& target,
                               juce::String& errorText);

    /** Renames a file to another spelling of its own name (a change of case on a
        case-insensitive drive, another hard link); only for isSameFile paths. */
    bool renameSameFile (const juce::File& source, const juce::File& target,
                         juce::String& errorText);
}
