#include "platform/TrustedFile.h"

#include <cerrno>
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
}
