/*
 * Lets a user's file be read only when it is a regular file. check uses stat on the path, which
 * follows links. openForReading opens without blocking, so a FIFO or device returns at once; it
 * then tests the opened descriptor with fstat and turns blocking back on only for a regular file.
 * createInputStream wraps that descriptor in a stream that owns it, takes the file's size at open
 * time as its length and reads with pread from its own position.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
    /** Reads a descriptor it owns by position, so it never shares a file offset. */
    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        // The stream takes ownership of fd and closes it when destroyed.
        DescriptorInputStream (int fd, juce::int64 size) : handle (fd), length (size) {}
        ~DescriptorInputStream() override   { ::close (handle); }

        juce::int64 getTotalLength() override   { return length; }
        bool isExhausted() override             { return position >= length; }
        juce::int64 getPosition() override      { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Positions are clamped into [0, length], and the call always reports success: -5
            // becomes 0.
            position = juce::jlimit ((juce::int64) 0, length, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            if (maxBytes <= 0)
                return 0;

            ssize_t got = 0;
            // pread is retried on EINTR and leaves the descriptor's own offset untouched.
            do { got = ::pread (handle, destination, (size_t) maxBytes, (off_t) position); } while (got < 0 && errno == EINTR);

            // An error and the end of the file both read as zero bytes.
            if (got <= 0)
                return 0;

            position += got;
            return (int) got;
        }

    private:
        const int handle;
        const juce::int64 length;
        juce::int64 position = 0;

        JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
    };
}

bool check (const std::string& path, std::string& reason)
{
    struct stat info {};

    // Links are followed, so a link to a regular file passes.
    if (::stat (path.c_str(), &info) != 0)
    {
        reason = std::strerror (errno);
        return false;
    }

    if (! S_ISREG (info.st_mode))
    {
        reason = notRegularText;
        return false;
    }

    return true;
}

int openForReading (const std::string& path, std::string& reason)
{
    // O_NONBLOCK makes the open of a FIFO return at once; fstat then tells.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);

    if (fd < 0)
    {
        reason = std::strerror (errno);
        return -1;
    }

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        reason = S_ISREG (info.st_mode) ? std::strerror (errno) : notRegularText;
        ::close (fd);
        return -1;
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::unique_ptr<juce::InputStream> createInputStream (const juce::File& file, std::string& reason)
{
    const int fd = openForReading (file.getFullPathName().toStdString(), reason);

    if (fd < 0)
        return {};

    struct stat info {};
    ::fstat (fd, &info);
    return std::make_unique<DescriptorInputStream> (fd, (juce::int64) info.st_size);
}
}
