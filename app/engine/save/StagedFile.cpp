#include "engine/save/StagedFile.h"

#include "engine/save/CheckedFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    void syncFolder (const juce::File& folder)
    {
        const int dirFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0)
        {
            ::fsync (dirFd);
            ::close (dirFd);
        }
    }
}

std::unique_ptr<StagedFile> StagedFile::create (const juce::File& folder, const juce::String& stem,
                                                const juce::String& suffix, juce::String& errorText)
{
    if (! folder.isDirectory())
    {
        errorText = TRANS("The folder does not exist:") + "\n" + folder.getFullPathName();
        return nullptr;
    }

    const auto pattern = folder.getChildFile ("." + stem + ".XXXXXX" + suffix).getFullPathName();
    std::string name (pattern.toRawUTF8());
    const int fd = ::mkostemps (name.data(), (int) suffix.getNumBytesAsUTF8(), O_CLOEXEC);
    if (fd < 0)
    {
        errorText = TRANS("Could not write in the folder:") + "\n" + folder.getFullPathName() + "\n" + systemErrorText (errno);
        return nullptr;
    }
    ::close (fd);
    return std::unique_ptr<StagedFile> (new StagedFile (juce::File (juce::String::fromUTF8 (name.c_str()))));
}

std::unique_ptr<StagedFile> StagedFile::besides (const juce::File& target, juce::String& errorText)
{
    return create (target.getParentDirectory(), target.getFileNameWithoutExtension(),
                   target.getFileExtension(), errorText);
}

StagedFile::~StagedFile()
{
    if (! committed)
        ::unlink (file.getFullPathName().toRawUTF8());
}

bool StagedFile::commitTo (const juce::File& target, juce::String& errorText)
{
    const auto from = file.getFullPathName();
    const auto to = target.getFullPathName();

    const int fd = ::open (from.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync (fd) != 0)
    {
        errorText = TRANS("Could not write the file:") + "\n" + to + "\n" + systemErrorText (errno);
        if (fd >= 0)
            ::close (fd);
        return false;
    }

    struct stat old {};
    ::fchmod (fd, ::stat (to.toRawUTF8(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    ::close (fd);

    if (::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
    {
        errorText = TRANS("Could not write the file:") + "\n" + to + "\n" + systemErrorText (errno);
        return false;
    }

    committed = true;
    syncFolder (target.getParentDirectory());
    return true;
}

namespace SaveTargets
{
    juce::String whyNotWritable (const juce::File& target)
    {
        const auto path = target.getFullPathName();
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return TRANS("No folder was given for the file:") + "\n" + target.getFileName();

        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            return TRANS("The folder does not exist:") + "\n" + folder.getFullPathName();

        struct stat st {};
        if (::stat (path.toRawUTF8(), &st) != 0)
            return {};
        if (S_ISDIR (st.st_mode))
            return TRANS("A folder has the name of the file:") + "\n" + path;
        // A file its owner marked read-only stays as it is, also for root.
        if ((st.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
            return TRANS("The file is read-only:") + "\n" + path;
        return {};
    }
}
