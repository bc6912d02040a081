#include "platform/Trash.h"

#include "platform/CheckedCopy.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String systemError (const juce::String& what, int error)
    {
        return what + ": " + juce::String (std::strerror (error));
    }

    bool makeFolder (const juce::File& folder, juce::String& errorText)
    {
        if (folder.isDirectory())
            return true;

        const auto parent = folder.getParentDirectory();
        if (parent != folder && ! makeFolder (parent, errorText))
            return false;

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        {
            errorText = systemError ("Cannot create " + folder.getFullPathName(), errno);
            return false;
        }
        if (! folder.isDirectory())
        {
            errorText = folder.getFullPathName() + " is not a folder";
            return false;
        }
        return true;
    }

    juce::String candidateName (const juce::File& file, int number)
    {
        if (number == 1)
            return file.getFileName();
        return file.getFileNameWithoutExtension() + "(" + juce::String (number) + ")" + file.getFileExtension();
    }

    juce::String deletionDate()
    {
        const std::time_t now = std::time (nullptr);
        std::tm local {};
        localtime_r (&now, &local);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    bool writeAll (int fd, const juce::String& text)
    {
        const char* bytes = text.toRawUTF8();
        size_t left = std::strlen (bytes);
        while (left > 0)
        {
            const ssize_t written = ::write (fd, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            left -= (size_t) written;
        }
        return true;
    }

    /** Claims a name by creating its info file exclusively; the name must
        also be free under files/. Returns the info file, or a default File. */
    juce::File claimName (const juce::File& trash, const juce::File& file, juce::String& name, juce::String& errorText)
    {
        const auto info = trash.getChildFile ("info");
        const auto files = trash.getChildFile ("files");

        for (int number = 1; number < 10000; ++number)
        {
            name = candidateName (file, number);
            const auto infoFile = info.getChildFile (name + ".trashinfo");
            const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;
                errorText = systemError ("Cannot write in the trash", errno);
                return {};
            }

            struct stat taken {};
            if (::lstat (files.getChildFile (name).getFullPathName().toRawUTF8(), &taken) == 0)
            {
                // A file without its info entry: leave both alone, try the next name.
                ::close (fd);
                ::unlink (infoFile.getFullPathName().toRawUTF8());
                continue;
            }

            const juce::String contents = "[Trash Info]\nPath=" + Trash::encodePath (file.getFullPathName())
                                          + "\nDeletionDate=" + deletionDate() + "\n";
            const bool written = writeAll (fd, contents) && ::fsync (fd) == 0;
            const int writeError = errno;
            if (::close (fd) != 0 || ! written)
            {
                ::unlink (infoFile.getFullPathName().toRawUTF8());
                errorText = systemError ("Cannot write in the trash", written ? errno : writeError);
                return {};
            }
            return infoFile;
        }

        errorText = "No free name in the trash for " + file.getFileName();
        return {};
    }

    bool moveAcrossFileSystems (const juce::File& source, const juce::File& target, juce::String& errorText)
    {
        juce::File copy = target;
        if (CheckedCopy::copyFile (source, copy, {}, errorText) != CheckedCopy::Result::copied)
            return false;

        // The name was claimed for us; a copy that had to take another one
        // would not match its info entry.
        if (copy != target || ::unlink (source.getFullPathName().toRawUTF8()) != 0)
        {
            if (errorText.isEmpty())
                errorText = copy != target ? juce::String ("The trash name was taken meanwhile")
                                           : systemError ("Cannot remove " + source.getFullPathName(), errno);
            copy.deleteFile();
            return false;
        }
        return true;
    }
}

namespace Trash
{
    juce::File getHomeTrash()
    {
        // Only an absolute XDG_DATA_HOME counts, as the base directory rules say.
        const char* dataHome = std::getenv ("XDG_DATA_HOME");
        if (dataHome != nullptr && dataHome[0] == '/')
            return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

        const char* home = std::getenv ("HOME");
        const juce::File base = home != nullptr && home[0] == '/'
                                    ? juce::File (juce::String::fromUTF8 (home))
                                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        return base.getChildFile (".local/share/Trash");
    }

    juce::String encodePath (const juce::String& absolutePath)
    {
        static const char* const hex = "0123456789ABCDEF";
        juce::String encoded;
        for (const char* p = absolutePath.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            if (std::isalnum (c) || std::strchr ("/-_.!~*'()", c) != nullptr)
                encoded += (char) c;
            else
                encoded << '%' << hex[c >> 4] << hex[c & 15];
        }
        return encoded;
    }

    Result moveToTrash (const juce::File& file, juce::String& errorText)
    {
        const auto path = file.getFullPathName();
        struct stat status {};
        if (::lstat (path.toRawUTF8(), &status) != 0)
        {
            if (errno == ENOENT)
                return Result::missing;
            errorText = systemError ("Cannot examine " + path, errno);
            return Result::failed;
        }
        if (! S_ISREG (status.st_mode))
        {
            errorText = path + " is not a file";
            return Result::failed;
        }

        const auto trash = getHomeTrash();
        if (! makeFolder (trash.getChildFile ("files"), errorText) || ! makeFolder (trash.getChildFile ("info"), errorText))
            return Result::failed;

        juce::String name;
        const auto infoFile = claimName (trash, file, name, errorText);
        if (infoFile == juce::File())
            return Result::failed;

        const auto target = trash.getChildFile ("files").getChildFile (name);
        bool moved = ::renameat2 (AT_FDCWD, path.toRawUTF8(), AT_FDCWD, target.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0;
        if (! moved)
        {
            if (errno == EXDEV)
                moved = moveAcrossFileSystems (file, target, errorText);
            else
                errorText = systemError ("Cannot move " + path + " to the trash", errno);
        }

        if (! moved)
        {
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            return Result::failed;
        }
        return Result::moved;
    }
}
