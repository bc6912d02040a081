#pragma once

#include "platform/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/*  The clip or sound file a save reads, opened once for the whole save. The
    render's sound and the ffmpeg tool's pictures are both read through this
    one descriptor, so they come from the same file; a file that is no longer
    the one the player opened (replaced, or written to since) stops the save
    with a message, before anything is read and again before the result
    replaces anything. One thread (the save's).
*/
class SaveSource final
{
public:
    /** Opens file and checks it against the identity the player noted when it
        opened it; null with a text for the user when it cannot be read or
        is no longer that file. */
    static std::unique_ptr<SaveSource> open (const juce::File& file, const FileIdentity& opened, juce::String& errorText);

    ~SaveSource();

    /** The user's name for the file, for every text about it. */
    const juce::File& getFile() const   { return file; }

    /** The path this process reads the opened file by (/proc/self/fd/<n>). */
    std::string pathForThisProcess() const;
    /** The path a program started by this one reads it by (/proc/<our pid>/fd/<n>). */
    std::string pathForChildren() const;

    /** Empty while the file is as the player opened it; else why the save stops. */
    juce::String whyChanged() const;

private:
    SaveSource (int descriptor, juce::File file, FileIdentity opened);

    int fd;
    juce::File file;
    FileIdentity opened;

    JUCE_DECLARE_NON_COPYABLE (SaveSource)
};
