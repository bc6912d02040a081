#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

#include <sys/stat.h>

/*  The byte copy under every copy of a user's file: the caller opens both
    ends (and owns the names, the temporary file and the final rename), this
    moves the bytes, checks each write and gives the copy what belongs to the
    file: its permission bits and its modification time. Any thread.
*/
namespace FileCopy
{
    enum class Result { copied, cancelled, failed };

    /** Copies sourceFd (an open regular file, read from its start) into
        targetFd (a new, empty file that the caller created with mode 0600, so
        that it is never readable by more people than the source while it
        fills). At the end the target gets the source's permission bits
        (read, write and execute for owner, group and others; set-id and
        sticky bits are dropped) and modification time.
        The copy fails when the source changed while it was read (another
        size or modification time at the end than at the start).
        copiedStatus receives the source's fstat after the last read: before
        the original is removed, FileCopy::isStillAt tells whether its path
        still holds the file that was copied.
        shouldStop (may be empty) is asked before each block; yes ends the
        copy as cancelled. Nothing is removed here: on failure or cancel the
        caller deletes its target. */
    Result copyContents (int sourceFd, int targetFd, const std::function<bool()>& shouldStop,
                         struct stat& copiedStatus, juce::String& errorText);

    /** Writes all count bytes, going on after a signal; false on an error. */
    bool writeAll (int fd, const char* bytes, size_t count);

    /** True when pathBytes (not followed if it is a link) is still the file
        that status describes: same device, inode, size and modification time. */
    bool isStillAt (const std::string& pathBytes, const struct stat& status);
}
