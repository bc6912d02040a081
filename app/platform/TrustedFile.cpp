#include "platform/TrustedFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TrustedFile
{
    bool isTrusted (const struct stat& status)
    {
        const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::geteuid();
        const bool writableByOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        return S_ISREG (status.st_mode) && trustedOwner && ! writableByOthers;
    }

    int openForReading (const std::string& path, std::string& reason)
    {
        // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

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

        if (! isTrusted (status))
        {
            reason = S_ISREG (status.st_mode) ? "it may have been written by another user" : "it is not a file";
            ::close (fd);
            return -1;
        }

        // Regular files never block; later reads behave as usual.
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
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

        const int fd = openForReading (resolved, reason);
        if (fd < 0)
            return false;
        ::close (fd);

        const auto slash = resolved.find_last_of ('/');
        const std::string folder = slash == 0 ? std::string ("/") : resolved.substr (0, slash);
        struct stat status {};
        if (::stat (folder.c_str(), &status) != 0)
        {
            reason = std::strerror (errno);
            return false;
        }

        const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::geteuid();
        if (! S_ISDIR (status.st_mode) || ! trustedOwner || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        {
            reason = "its folder may have been written by another user";
            return false;
        }
        return true;
    }
}
