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
        return juce::String (std::strerror (error));
    }

    const char* pathOf (const juce::File& f)
    {
        return f.getFullPathName().toRawUTF8();
    }

    bool writeAll (int fd, const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);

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

        if (targetPath.isEmpty() || ! juce::File::isAbsolutePath (targetPath))
        {
            errorText = "No folder was given for \"" + FileNames::displayName (target) + "\".";
            return false;
        }

        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory())
        {
            errorText = "The folder \"" + folder.getFullPathName() + "\" does not exist.";
            return false;
        }

        // Hidden and unique, in the target's folder so the rename stays on one drive.
        std::string pattern = FileNames::childOf (folder, "." + FileNames::nameOf (target) + ".XXXXXX")
                                  .getFullPathName().toStdString();

        const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);

        if (fd < 0)
        {
            errorText = "Could not write in \"" + folder.getFullPathName() + "\": " + describeErrno (errno);
            return false;
        }

        // mkostemp makes the file 0600: keep the permissions of the file it
        // replaces, else the usual ones.
        struct stat old {};
        ::fchmod (fd, ::stat (targetPath.toRawUTF8(), &old) == 0 ? (old.st_mode & 07777) : 0644);

        bool ok = writeAll (fd, data, numBytes);
        int error = ok ? 0 : errno;

        if (ok && durability == Durability::flushToDisk && ::fsync (fd) != 0)
        {
            ok = false;
            error = errno;
        }

        if (::close (fd) != 0 && ok)
        {
            ok = false;
            error = errno;
        }

        if (ok && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        {
            ok = false;
            error = errno;
        }

        if (! ok)
        {
            ::unlink (pattern.c_str());
            errorText = "Could not write \"" + FileNames::displayPath (target) + "\": " + describeErrno (error);
            return false;
        }

        if (durability == Durability::cacheOnly)
            return true;

        // Makes the rename itself survive a power cut.
        const int dirFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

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

        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    bool moveWithoutReplacing (const juce::File& source, const juce::File& target, juce::String& errorText)
    {
        const auto from = source.getFullPathName();
        const auto to = target.getFullPathName();

        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return true;

        int error = errno;

        if (error == EINVAL || error == ENOSYS)
        {
            // A drive without the no-replace rename: a hard link fails when the
            // target exists; drives without hard links get a checked rename.
            if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
            {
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
                error = target.exists() ? EEXIST : errno;
            }
        }

        errorText = "Could not rename \"" + FileNames::displayName (source) + "\" to \"" + FileNames::displayName (target)
                    + "\": " + describeErrno (error);
        return false;
    }

    bool renameSameFile (const juce::File& source, const juce::File& target, juce::String& errorText)
    {
        if (::rename (pathOf (source), pathOf (target)) == 0)
            return true;

        errorText = "Could not rename \"" + FileNames::displayName (source) + "\" to \"" + FileNames::displayName (target)
                    + "\": " + describeErrno (errno);
        return false;
    }
}
