#include "platform/CheckedCopy.h"

#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CheckedCopy
{
namespace
{
    constexpr size_t blockSize = 8 * 1024 * 1024;

    juce::String lastError()    { return juce::String (std::strerror (errno)); }

    class FileDescriptor
    {
    public:
        explicit FileDescriptor (int fd) : handle (fd) {}
        ~FileDescriptor()       { if (handle >= 0) ::close (handle); }
        int get() const         { return handle; }

        /** Closes now and says whether the last writes reached the file. */
        bool close()
        {
            const int result = ::close (handle);
            handle = -1;
            return result == 0;
        }

    private:
        int handle;
        JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
    };

    // sendfile keeps the bytes in the kernel; file systems that cannot do it
    // get the plain read and write loop.
    ssize_t copyBlock (int in, int out, std::vector<char>& buffer)
    {
        if (buffer.empty())
        {
            const auto sent = ::sendfile (out, in, nullptr, blockSize);
            if (sent >= 0 || (errno != EINVAL && errno != ENOSYS))
                return sent;
            buffer.resize (blockSize);
        }

        ssize_t got = 0;
        do { got = ::read (in, buffer.data(), buffer.size()); } while (got < 0 && errno == EINTR);

        for (ssize_t done = 0; done < got;)
        {
            const auto written = ::write (out, buffer.data() + done, (size_t) (got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return -1;
            done += written;
        }

        return got;
    }

    juce::File temporaryFileBeside (const juce::File& target)
    {
        // Not derived from the target's name, which may already be as long as
        // a name can be.
        return target.getParentDirectory().getChildFile (
            ".corvela-copy-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part");
    }

    bool moveIntoPlace (const juce::File& temporary, juce::File& target, juce::String& errorText)
    {
        const auto folder = target.getParentDirectory();
        const auto name = FileNames::nameOf (target);

        // Another writer may take the name between the check and the move; the
        // move never replaces, so the next free name is tried.
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            target = FileNames::firstFreeChild (folder, name);

            if (::renameat2 (AT_FDCWD, temporary.getFullPathName().toRawUTF8(),
                             AT_FDCWD, target.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
                return true;

            if (errno != EEXIST)
            {
                errorText = lastError();
                return false;
            }
        }

        errorText = "No free name for the copy.";
        return false;
    }
}

Result copyFile (const juce::File& source, juce::File& target,
                 const std::function<bool()>& shouldStop, juce::String& errorText)
{
    std::string reason;
    FileDescriptor in (RegularFile::openForReading (source.getFullPathName().toStdString(), reason));
    struct stat sourceInfo {};

    if (in.get() < 0 || ::fstat (in.get(), &sourceInfo) != 0)
    {
        errorText = in.get() < 0 ? juce::String (reason) : lastError();
        return Result::failed;
    }

    // Made private, and given the source's permission bits before it gets its
    // name: a copy is never readable by more people than the original.
    const auto temporary = temporaryFileBeside (target);
    FileDescriptor out (::open (temporary.getFullPathName().toRawUTF8(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));

    if (out.get() < 0)
    {
        errorText = lastError();
        return Result::failed;
    }

    auto discard = [&] (Result result, const juce::String& text)
    {
        errorText = text;
        out.close();
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return result;
    };

    std::vector<char> buffer;

    for (;;)
    {
        if (shouldStop != nullptr && shouldStop())
            return discard (Result::cancelled, {});

        const auto copied = copyBlock (in.get(), out.get(), buffer);

        if (copied < 0)
            return discard (Result::failed, lastError());

        if (copied == 0)
            break;
    }

    struct stat copyInfo {};

    if (::fstat (out.get(), &copyInfo) != 0 || copyInfo.st_size != sourceInfo.st_size)
        return discard (Result::failed, "The copy is not the size of the original.");

    const struct timespec times[2] = { sourceInfo.st_atim, sourceInfo.st_mtim };
    ::futimens (out.get(), times);

    if (::fchmod (out.get(), sourceInfo.st_mode & 0777) != 0)
        return discard (Result::failed, lastError());

    if (! out.close())
    {
        const auto text = lastError();
        ::unlink (temporary.getFullPathName().toRawUTF8());
        errorText = text;
        return Result::failed;
    }

    if (! moveIntoPlace (temporary, target, errorText))
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return Result::failed;
    }

    return Result::copied;
}
}
