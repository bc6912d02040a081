/*
 * Creates an empty file inside a staging folder made in the destination folder, and on commit
 * syncs it, sets its permissions and renames it over the target. Every step goes through the
 * StagingFolder's descriptors rather than through plain paths. create checks the folder, has
 * StagingFolder make the staging folder and creates the file exclusively; besides takes the
 * folder, stem and extension from a target. commitTo runs after the save has written the file, and
 * it refuses a target in any other folder. whyNotWritable checks a target before any of this
 * starts.
 */
#include "engine/save/StagedFile.h"
#include "platform/FileNames.h"

#include "engine/save/CheckedFileStream.h"
#include "platform/StagingFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Retries fsync for as long as a signal interrupts it, so an EINTR is never reported as a
    // failed sync; any other error returns false.
    bool syncFolder (int folderFd)
    {
        int result = 0;
        do { result = ::fsync (folderFd); } while (result != 0 && errno == EINTR);
        return result == 0;
    }

    juce::String fromBytes (const std::string& bytes)
    {
        return FileNames::textFromBytes (bytes);
    }

    juce::String failedToWrite (const juce::File& target, int error)
    {
        return TRANS("Could not write the file:") + "\n" + FileNames::displayPath (target) + "\n" + systemErrorText (error);
    }
}

// The file initialiser calls staging, which works only because staging is declared before file in
// the class and so is initialised first.
StagedFile::StagedFile (std::unique_ptr<StagingFolder> s, std::string n, juce::File f)
    : staging (std::move (s)), name (std::move (n)), folder (std::move (f)),
      file (fromBytes (staging->pathFor (name)))
{
}

// Checks the folder first, so a missing folder gets its own message instead of the one makeIn
// would give.
std::unique_ptr<StagedFile> StagedFile::create (const juce::File& folder, const juce::String& stem,
                                                const juce::String& suffix, juce::String& errorText)
{
    if (! folder.isDirectory())
    {
        errorText = TRANS("The folder does not exist:") + "\n" + FileNames::displayPath (folder);
        return nullptr;
    }

    auto cannotWrite = [&] (const juce::String& reason)
    {
        errorText = TRANS("Could not write in the folder:") + "\n" + FileNames::displayPath (folder) + "\n" + reason;
        return nullptr;
    };

    std::string reason;
    auto staging = StagingFolder::makeIn (folder.getFullPathName().toStdString(), reason);
    if (staging == nullptr)
        return cannotWrite (juce::translate (fromBytes (reason)));

    const auto name = (stem + suffix).toStdString();
    // O_EXCL fails if the name already exists in the staging folder, and O_NOFOLLOW refuses a
    // symlink there. The file is closed at once and left empty at mode 0600 until the save writes
    // it through getFile.
    const int fd = ::openat (staging->getDescriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return cannotWrite (systemErrorText (errno));
    ::close (fd);

    return std::unique_ptr<StagedFile> (new StagedFile (std::move (staging), name, folder));
}

// For a target such as "clip.mov", this stages "clip.mov" in the target's parent folder.
std::unique_ptr<StagedFile> StagedFile::besides (const juce::File& target, juce::String& errorText)
{
    return create (target.getParentDirectory(), FileNames::textFromBytes (FileNames::stemOf (target)),
                   FileNames::textFromBytes (FileNames::extensionOf (target)), errorText);
}

StagedFile::~StagedFile() = default;   // the staging folder takes what was not committed

juce::String StagedFile::getPathForChildren() const
{
    return fromBytes (staging->pathForChildren (name));
}

// Refuses with EXDEV when the target is in another folder, because the rename goes through the
// parent descriptor of this staging folder only.
bool StagedFile::commitTo (const juce::File& target, juce::String& errorText)
{
    if (target.getParentDirectory() != folder)
    {
        errorText = failedToWrite (target, EXDEV);
        return false;
    }

    // Only this user can reach the staging folder: what is in it is what the
    // save wrote there.
    errno = 0;
    // errno is cleared above so that when every call succeeds but the entry is not a regular file,
    // the error falls back to ESTALE.
    const int fd = ::openat (staging->getDescriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat written {};
    if (fd < 0 || ::fsync (fd) != 0 || ::fstat (fd, &written) != 0 || ! S_ISREG (written.st_mode))
    {
        const int error = errno != 0 ? errno : ESTALE;
        errorText = failedToWrite (target, error);
        if (fd >= 0)
            ::close (fd);
        return false;
    }

    const auto targetName = FileNames::nameOf (target);
    struct stat old {};
    // AT_SYMLINK_NOFOLLOW means a symlink at the target's name is not taken as the file being
    // replaced. The committed file then gets 0644 rather than the link target's mode. For an
    // existing file with mode 0100640, masking with 07777 keeps 0640.
    const bool replacesFile = ::fstatat (staging->getParentDescriptor(), targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0
                              && S_ISREG (old.st_mode);
    ::fchmod (fd, replacesFile ? (old.st_mode & 07777) : 0644);
    ::close (fd);

    // Passes the stat taken above, so moveOut can tell whether the entry it renames is the file
    // that was synced.
    if (! staging->moveOut (name, written, targetName))
    {
        errorText = failedToWrite (target, errno);
        return false;
    }

    // Syncs the parent folder after the rename so that the new directory entry reaches the disk
    // too.
    syncFolder (staging->getParentDescriptor());
    return true;
}

namespace SaveTargets
{
    // Checks run from the cheapest to the most specific: the path, the folder, then the target
    // itself. When stat fails, for example because the target does not exist yet, the result is
    // empty and a new file may be made.
    juce::String whyNotWritable (const juce::File& target)
    {
        const auto path = target.getFullPathName();
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return TRANS("No folder was given for the file:") + "\n" + FileNames::displayName (target);

        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            return TRANS("The folder does not exist:") + "\n" + FileNames::displayPath (folder);

        struct stat st {};
        if (::stat (path.toRawUTF8(), &st) != 0)
            return {};
        if (S_ISDIR (st.st_mode))
            return TRANS("A folder has the name of the file:") + "\n" + FileNames::displayPath (target);
        // A file its owner marked read-only stays as it is, also for root.
        if ((st.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
            return TRANS("The file is read-only:") + "\n" + FileNames::displayPath (target);
        return {};
    }
}
