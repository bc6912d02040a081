/*
 * Buffered file output over a POSIX descriptor that keeps the first errno in a Status shared with
 * callers, so the error outlives the stream. open creates the stream, write fills the buffer and
 * flushes it through writeAll, and finish flushes, syncs and closes. A destructor that runs before
 * finish flushes and closes without syncing. Once an error is recorded, every later write is
 * refused.
 */
#include "engine/save/CheckedFileStream.h"

#include "platform/FileNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

juce::String systemErrorText (int error)
{
    return juce::translate (juce::String (std::strerror (error)));
}

juce::String CheckedFileStream::Status::describe() const
{
    return error == 0 ? juce::String() : systemErrorText (error);
}

std::unique_ptr<CheckedFileStream> CheckedFileStream::open (const juce::File& file, juce::String& errorText,
                                                            size_t bufferSize, const juce::File& shownAs)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        // errno is saved first, because building the message may change it.
        const int error = errno;
        errorText = TRANS("Could not open the file for writing:") + "\n"
                    + FileNames::displayPath (shownAs == juce::File() ? file : shownAs) + "\n" + systemErrorText (error);
        return nullptr;
    }
    // The buffer is never smaller than 4096 bytes; a requested size of 0 gives 4096.
    return std::unique_ptr<CheckedFileStream> (new CheckedFileStream (fd, juce::jmax ((size_t) 4096, bufferSize)));
}

CheckedFileStream::CheckedFileStream (int descriptor, size_t size)
    : fd (descriptor), buffer (size), bufferSize (size), status (std::make_shared<Status>())
{
}

CheckedFileStream::~CheckedFileStream()
{
    if (fd >= 0)
    {
        writeBuffer();
        closeDescriptor();
    }
}

void CheckedFileStream::fail (int error)
{
    // Only the first failure is kept, and a zero errno becomes EIO so a failure can never read as
    // success.
    if (status->error == 0)
        status->error = error != 0 ? error : EIO;
}

void CheckedFileStream::closeDescriptor()
{
    if (::close (fd) != 0)
        fail (errno);
    // The descriptor is dropped even when close fails, so the destructor never closes it twice.
    fd = -1;
    status->closed = status->error == 0;
}

bool CheckedFileStream::finish()
{
    if (fd < 0)
        return status->closed;

    // fsync runs only after a successful flush; either way the descriptor is closed.
    if (writeBuffer() && ::fsync (fd) != 0)
        fail (errno);
    closeDescriptor();
    return status->closed;
}

bool CheckedFileStream::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const ssize_t written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            fail (errno);
            return false;
        }
        data += written;
        numBytes -= (size_t) written;
        filePosition += written;
    }
    return true;
}

bool CheckedFileStream::writeBuffer()
{
    if (fd < 0 || status->error != 0)
        return false;
    // used is cleared before writing, so a failed flush discards the buffered bytes.
    const size_t n = used;
    used = 0;
    return writeAll (buffer.get(), n);
}

void CheckedFileStream::flush()
{
    writeBuffer();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    // Seeking to the current position needs no flush and only reports whether the stream is still
    // healthy.
    if (newPosition == getPosition())
        return status->error == 0;
    if (! writeBuffer())
        return false;
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail (errno);
        return false;
    }
    filePosition = newPosition;
    return true;
}

juce::int64 CheckedFileStream::getPosition()
{
    return filePosition + (juce::int64) used;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || status->error != 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    // With bufferSize 4096 and used 4000, 200 bytes flush the 4000 and start a new buffer, while
    // 5000 bytes flush the buffer and then go straight to the file.
    if (used + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + used, bytes, numBytes);
        used += numBytes;
        return true;
    }

    if (! writeBuffer())
        return false;

    if (numBytes >= bufferSize)
        return writeAll (bytes, numBytes);

    std::memcpy (buffer.get(), bytes, numBytes);
    used = numBytes;
    return true;
}
