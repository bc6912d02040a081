/*
 * Opens the clip once, holds the descriptor for the object's life and compares its identity with
 * the one the player noted. The /proc paths let this process and the programs it starts read that
 * same open file.
 */
#include "engine/save/SaveSource.h"

#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <unistd.h>

namespace
{
    juce::String changedText (const juce::File& file)
    {
        return TRANS("The file was changed on disk after it was opened. Open it again, then save:") + "\n"
               + FileNames::displayPath (file);
    }
}

SaveSource::SaveSource (int descriptor, juce::File f, FileIdentity o)
    : fd (descriptor), file (std::move (f)), opened (o)
{
}

SaveSource::~SaveSource()
{
    ::close (fd);
}

// Checks the identity right after opening. On a mismatch the returned null drops the object, whose
// destructor closes the descriptor.
std::unique_ptr<SaveSource> SaveSource::open (const juce::File& file, const FileIdentity& opened, juce::String& errorText)
{
    std::string reason;
    const int fd = RegularFile::openForReading (file.getFullPathName().toStdString(), reason);
    if (fd < 0)
    {
        errorText = TRANS("The file could not be read:") + "\n" + FileNames::displayPath (file) + "\n"
                    + juce::translate (FileNames::displayText (reason));
        return nullptr;
    }

    std::unique_ptr<SaveSource> source (new SaveSource (fd, file, opened));
    if ((errorText = source->whyChanged()).isNotEmpty())
        return nullptr;
    return source;
}

std::string SaveSource::pathForThisProcess() const
{
    return "/proc/self/fd/" + std::to_string (fd);
}

// Uses the pid, since /proc/self in a child names the child's own descriptor table.
std::string SaveSource::pathForChildren() const
{
    return "/proc/" + std::to_string (::getpid()) + "/fd/" + std::to_string (fd);
}

// With no identity noted there is nothing to compare, so the file is taken as unchanged.
juce::String SaveSource::whyChanged() const
{
    // A player that could not look at its file gives nothing to compare with.
    if (! opened.known)
        return {};
    return FileIdentity::ofDescriptor (fd).isUnchangedFrom (opened) ? juce::String() : changedText (file);
}
