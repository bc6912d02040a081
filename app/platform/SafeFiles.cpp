/*
 * Holds file writes and renames that leave the user's data whole. writeAtomically writes into a
 * hidden mkostemp file beside the target and gives it the target's old permissions. It optionally
 * fsyncs the file, checks close, renames it over the target and then fsyncs the folder. Any
 * failure unlinks the temporary file and leaves the target as it was. moveWithoutReplacing tries
 * renameat2 with RENAME_NOREPLACE and falls back to link then unlink, and lastly to an existence
 * test and a rename. Failures fill errorText with a translated heading, the path on its own line
 * and the strerror text.
 */
#include "platform/SafeFiles.h"
#include "platform/FileNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String describeErrno (int error)
    {
        return juce::translate (juce::String (std::strerror (error)));
    }

    // The user's path on a line of its own, then why.
    juce::String failure (const juce::String& what, const juce::File& file, const juce::String& why)
    {
        // For example, "Could not write the file:", then the path, then the system's reason: three
        // lines, or two when why is empty.
        return what + "\n" + FileNames::displayPath (file) + (why.isEmpty() ? juce::String() : "\n" + why);
    }

    const char* pathOf (const juce::File& f)
    {
        return f.getFullPathName().toRawUTF8();
    }

    bool writeAll (int fd, const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);

        // Short writes continue from where they stopped, and EINTR retries the same write.
        while (numBytes > 0)
        {
            const ssize_t written = ::write (fd, bytes, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }

            bytes += written;
            numBytes -= (size_t) written;
        }

        return true;
    }
}

namespace SafeFiles
{
    bool writeAtomically (const juce::File& target, const void* data, size_t numBytes, juce::String& errorText,
                          Durability durability)
    {
        const auto targetPath = target.getFullPathName();

        // An empty or relative path is refused before anything touches the disk.
        if (targetPath.isEmpty() || ! juce::File::isAbsolutePath (targetPath))
        {
            errorText = TRANS ("No folder was given for the file:") + "\n" + FileNames::displayName (target);
            return false;
        }

        const auto folder = FileNames::folderOf (target);

        if (! folder.isDirectory())
        {
            errorText = failure (TRANS ("The folder does not exist:"), folder, {});
            return false;
        }

        // Hidden and unique, in the target's folder so the rename stays on one drive.
        std::string pattern = FileNames::childOf (folder, "." + FileNames::nameOf (target) + ".XXXXXX")
                                  .getFullPathName().toStdString();

        // mkostemp rewrites the XXXXXX in pattern in place, for example /d/a.txt gives
        // /d/.a.txt.Q3x9Lp, so pattern then names the temporary file for the rename and unlink
        // below.
        const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);

        if (fd < 0)
        {
            const int error = errno;
            errorText = failure (TRANS ("Could not write in the folder:"), folder, describeErrno (error));
            return false;
        }

        // mkostemp makes the file 0600: keep the permissions of the file it
        // replaces, else the usual ones.
        struct stat old {};
        ::fchmod (fd, ::stat (targetPath.toRawUTF8(), &old) == 0 ? (old.st_mode & 07777) : 0644);

        bool ok = writeAll (fd, data, numBytes);
        // errno is saved at once, before close or unlink can overwrite it.
        int error = ok ? 0 : errno;

        if (ok && durability == Durability::flushToDisk && ::fsync (fd) != 0)
        {
            ok = false;
            error = errno;
        }

        // close can report a write error that write did not, so its result also decides success.
        if (::close (fd) != 0 && ok)
        {
            ok = false;
            error = errno;
        }

        // rename swaps the new content in at one step, because both names are on one drive.
        if (ok && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        {
            ok = false;
            error = errno;
        }

        // Unlinking the temporary file on any failure leaves the target untouched.
        if (! ok)
        {
            ::unlink (pattern.c_str());
            errorText = failure (TRANS ("Could not write the file:"), target, describeErrno (error));
            return false;
        }

        if (durability == Durability::cacheOnly)
            return true;

        // Makes the rename itself survive a power cut.
        const int dirFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        // A failure to open or fsync the folder is not reported, since the new content is already
        // in place.
        if (dirFd >= 0)
        {
            ::fsync (dirFd);
            ::close (dirFd);
        }

        return true;
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        struct stat sa {}, sb {};

        if (a.getFullPathName().isEmpty() || b.getFullPathName().isEmpty())
            return false;

        if (::stat (pathOf (a), &sa) != 0 || ::stat (pathOf (b), &sb) != 0)
            return false;

        // Hard links, and two spellings of one name on a case-insensitive drive, compare equal.
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    bool moveWithoutReplacing (const juce::File& source, const juce::File& target, juce::String& errorText)
    {
        const auto from = source.getFullPathName();
        const auto to = target.getFullPathName();

        // With RENAME_NOREPLACE the call fails with EEXIST when the target exists.
        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return true;

        int error = errno;

        // EINVAL or ENOSYS means the kernel or drive lacks the flag; every other error, EEXIST
        // included, is reported as it is.
        if (error == EINVAL || error == ENOSYS)
        {
            // A drive without the no-replace rename: a hard link fails when the
            // target exists; drives without hard links get a checked rename.
            if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
            {
                // After link both names exist; unlinking the source completes the move. If that
                // unlink fails, the new name is removed so the source is again the only name, and
                // the unlink error is reported.
                if (::unlink (from.toRawUTF8()) == 0)
                    return true;

                error = errno;
                ::unlink (to.toRawUTF8());
            }
            else if (errno == EEXIST)
            {
                error = EEXIST;
            }
            else if (! target.exists() && ::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
            {
                return true;
            }
            else
            {
                // When the target exists, the reported error is EEXIST.
                error = target.exists() ? EEXIST : errno;
            }
        }

        errorText = failure (TRANS ("Could not rename the file:"), source, describeErrno (error));
        return false;
    }

    bool renameSameFile (const juce::File& source, const juce::File& target, juce::String& errorText)
    {
        // A plain rename. When both names are already links to the same file, rename does nothing
        // and succeeds.
        if (::rename (pathOf (source), pathOf (target)) == 0)
            return true;

        const int error = errno;
        errorText = failure (TRANS ("Could not rename the file:"), source, describeErrno (error));
        return false;
    }
}
