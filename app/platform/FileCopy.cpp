/*
 * Moves a regular file's bytes from one open descriptor to another: by sendfile when the file
 * systems allow it, else by pread and write. copyContents drives the loop through copyBlock and
 * writeAll, then checks that the source held still and that the target has its size, and only then
 * gives the target the source's mode bits and times. isStillAt later compares a path with the
 * fstat that copyContents handed back.
 */
#include "platform/FileCopy.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/sendfile.h>
#include <unistd.h>

namespace FileCopy
{
namespace
{
    // 8 MiB per call, so shouldStop is asked at least once per 8388608 bytes.
    constexpr size_t blockSize = 8 * 1024 * 1024;

    juce::String lastError()    { return juce::String (std::strerror (errno)); }

    bool sameTime (const struct timespec& a, const struct timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    bool sameContentStamp (const struct stat& a, const struct stat& b)
    {
        return a.st_size == b.st_size && sameTime (a.st_mtim, b.st_mtim);
    }

    // sendfile keeps the bytes in the kernel; file systems that cannot do it
    // get the plain read and write loop. Returns the bytes copied, 0 at the
    // end of the source, -1 with errno on failure.
    ssize_t copyBlock (int in, int out, off_t& offset, std::vector<char>& buffer)
    {
        // An empty buffer means sendfile has not been refused yet; once the buffer is resized
        // below, every later block takes the pread and write path.
        if (buffer.empty())
        {
            const auto sent = ::sendfile (out, in, &offset, blockSize);
            // EINVAL or ENOSYS mean sendfile cannot serve this pair of files, so the same offset
            // is read below instead; other errors, and 0 at the end, go back as they are.
            if (sent >= 0 || (errno != EINVAL && errno != ENOSYS))
                return sent;
            buffer.resize (blockSize);
        }

        ssize_t got = 0;
        // pread reads at the explicit offset, as sendfile does, and leaves the descriptor's own
        // position alone.
        do { got = ::pread (in, buffer.data(), buffer.size(), offset); } while (got < 0 && errno == EINTR);

        if (got > 0)
        {
            if (! writeAll (out, buffer.data(), (size_t) got))
                return -1;
            offset += got;
        }
        return got;
    }
}

Result copyContents (int sourceFd, int targetFd, const std::function<bool()>& shouldStop,
                     struct stat& copiedStatus, juce::String& errorText)
{
    struct stat before {};
    if (::fstat (sourceFd, &before) != 0)
    {
        errorText = lastError();
        return Result::failed;
    }
    if (! S_ISREG (before.st_mode))
    {
        errorText = "It is not a regular file.";
        return Result::failed;
    }

    off_t offset = 0;
    std::vector<char> buffer;

    for (;;)
    {
        if (shouldStop != nullptr && shouldStop())
            return Result::cancelled;

        const auto copied = copyBlock (sourceFd, targetFd, offset, buffer);
        if (copied < 0)
        {
            errorText = lastError();
            return Result::failed;
        }
        if (copied == 0)
            break;
    }

    if (::fstat (sourceFd, &copiedStatus) != 0)
    {
        errorText = lastError();
        return Result::failed;
    }

    // Written to while it was read: the copy may be half old, half new.
    if (! sameContentStamp (before, copiedStatus) || offset != copiedStatus.st_size)
    {
        errorText = "The file changed while it was copied.";
        return Result::failed;
    }

    struct stat copyInfo {};
    if (::fstat (targetFd, &copyInfo) != 0 || copyInfo.st_size != copiedStatus.st_size)
    {
        errorText = "The copy is not the size of the original.";
        return Result::failed;
    }

    const struct timespec times[2] = { copiedStatus.st_atim, copiedStatus.st_mtim };
    // & 0777 keeps only the rwx bits: a source of mode 04755 gives a copy of 0755. times[0] is the
    // access time and times[1] the modification time, the order futimens takes.
    if (::fchmod (targetFd, copiedStatus.st_mode & 0777) != 0 || ::futimens (targetFd, times) != 0)
    {
        errorText = lastError();
        return Result::failed;
    }

    return Result::copied;
}

bool writeAll (int fd, const char* bytes, size_t count)
{
    while (count > 0)
    {
        // write may take fewer bytes than asked, and the loop moves on past what it took; a return
        // of 0 with bytes left counts as failure, so the loop cannot spin.
        const auto written = ::write (fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= (size_t) written;
    }
    return true;
}

bool isStillAt (const std::string& pathBytes, const struct stat& status)
{
    struct stat now {};
    // lstat, so a link put in the file's place has its own inode and does not match.
    return ::lstat (pathBytes.c_str(), &now) == 0
           && now.st_dev == status.st_dev && now.st_ino == status.st_ino
           && sameContentStamp (now, status);
}
}
