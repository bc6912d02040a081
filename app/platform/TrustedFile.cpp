#include "platform/TrustedFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    /** Closes the descriptor it holds, once. */
    struct Descriptor
    {
        explicit Descriptor (int f) : fd (f) {}
        ~Descriptor()   { if (fd >= 0) ::close (fd); }
        Descriptor& operator= (int f)   { if (fd >= 0) ::close (fd); fd = f; return *this; }
        int fd;

        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
    };

    bool ownedByRootOrUser (const struct stat& status)
    {
        return status.st_uid == 0 || status.st_uid == ::geteuid();
    }

    bool writableByOthers (const struct stat& status)
    {
        return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    }

    /** Nobody but root and the user can put another entry in this folder's
        place. Above the program's own folder a sticky folder (/tmp) passes
        too: there nobody may rename or remove an entry of someone else's,
        and the entry below it is checked to be root's or the user's. */
    bool isTrustedFolder (const struct stat& status, bool holdsTheProgram)
    {
        const bool shared = writableByOthers (status) && (holdsTheProgram || (status.st_mode & S_ISVTX) == 0);
        return S_ISDIR (status.st_mode) && ownedByRootOrUser (status) && ! shared;
    }

    // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
    int openTrustedAt (int folder, const char* name, std::string& reason)
    {
        const int fd = ::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
        {
            reason = errno == ELOOP ? "it is a symbolic link" : std::strerror (errno);
            return -1;
        }

        struct stat status {};

        if (::fstat (fd, &status) != 0)
        {
            reason = std::strerror (errno);
            ::close (fd);
            return -1;
        }

        if (! TrustedFile::isTrusted (status))
        {
            reason = S_ISREG (status.st_mode) ? "it may have been written by another user" : "it is not a file";
            ::close (fd);
            return -1;
        }

        // Regular files never block; later reads behave as usual.
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    std::vector<std::string> namesOf (const std::string& absolutePath)
    {
        std::vector<std::string> names;
        size_t start = 1;
        while (start < absolutePath.size())
        {
            const auto end = std::min (absolutePath.find ('/', start), absolutePath.size());
            if (end > start)
                names.push_back (absolutePath.substr (start, end - start));
            start = end + 1;
        }
        return names;
    }

    /** Walks down the resolved path from the root, each folder opened in the
        one checked before it, so the folders checked are the ones the names
        are looked up in. True when every folder and the file pass. */
    bool checkEveryFolderDown (const std::string& resolved, std::string& reason)
    {
        const auto names = namesOf (resolved);
        if (names.empty())
        {
            reason = "it is not a file";
            return false;
        }

        Descriptor folder (::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (size_t i = 0;; ++i)
        {
            struct stat status {};
            if (folder.fd < 0 || ::fstat (folder.fd, &status) != 0)
            {
                reason = std::strerror (errno);
                return false;
            }

            const bool holdsTheProgram = i + 1 == names.size();
            if (! isTrustedFolder (status, holdsTheProgram))
            {
                reason = holdsTheProgram ? "its folder may have been written by another user"
                                         : "a folder above it may have been written by another user";
                return false;
            }

            if (holdsTheProgram)
                break;

            // A link here was put after the path was resolved: refused, not followed.
            folder = ::openat (folder.fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }

        const Descriptor file (openTrustedAt (folder.fd, names.back().c_str(), reason));
        return file.fd >= 0;
    }
}

namespace TrustedFile
{
    bool isTrusted (const struct stat& status)
    {
        return S_ISREG (status.st_mode) && ownedByRootOrUser (status) && ! writableByOthers (status);
    }

    int openForReading (const std::string& path, std::string& reason)
    {
        return openTrustedAt (AT_FDCWD, path.c_str(), reason);
    }

    bool checkProgram (const std::string& path, std::string& resolved, std::string& reason)
    {
        resolved.clear();
        char buffer[PATH_MAX];
        if (path.empty() || ::realpath (path.c_str(), buffer) == nullptr)
        {
            reason = std::strerror (path.empty() ? ENOENT : errno);
            return false;
        }
        resolved = buffer;

        // With every folder on the way closed to others, what the resolved
        // path names cannot be changed between this check and the start.
        return checkEveryFolderDown (resolved, reason);
    }
}
