#include "platform/CheckedCopy.h"

#include "platform/FileCopy.h"
#include "platform/FileNames.h"
#include "platform/FolderEntries.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CheckedCopy
{
namespace
{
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

    bool syncAll (int fd)
    {
        int result = 0;
        do { result = ::fsync (fd); } while (result != 0 && errno == EINTR);
        return result == 0;
    }

    bool syncFolder (const juce::File& folder)
    {
        FileDescriptor dir (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return dir.get() >= 0 && syncAll (dir.get());
    }

    constexpr const char* temporaryPrefix = ".corvela-copy-";
    constexpr const char* temporarySuffix = ".part";

    bool isTemporaryName (const std::string& name)
    {
        const std::string prefix (temporaryPrefix), suffix (temporarySuffix);
        if (name.size() <= prefix.size() + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;

        const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - suffix.size());
        return middle.size() <= 16 && middle.find_first_not_of ("0123456789abcdef") == std::string::npos;
    }

    juce::File temporaryFileBeside (const juce::File& target)
    {
        // Not derived from the target's name, which may already be as long as
        // a name can be.
        return target.getParentDirectory().getChildFile (
            temporaryPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + temporarySuffix);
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
    if (in.get() < 0)
    {
        errorText = juce::String (reason);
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

    struct stat copiedStatus {};
    const auto copied = FileCopy::copyContents (in.get(), out.get(), shouldStop, copiedStatus, errorText);

    if (copied != FileCopy::Result::copied)
        return copied == FileCopy::Result::cancelled ? discard (Result::cancelled, {})
                                                     : discard (Result::failed, errorText);

    // On the disk before it has its name: users wipe the card once the
    // import is done, and a power cut must not leave an empty clip.
    if (! syncAll (out.get()) || ! out.close())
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

    // The name too, or the synced bytes may belong to no name after a crash.
    if (! syncFolder (target.getParentDirectory()))
    {
        errorText = lastError();
        ::unlink (target.getFullPathName().toRawUTF8());
        return Result::failed;
    }

    return Result::copied;
}

void removeLeftovers (const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName().toStdString();

    for (const auto& entry : FolderEntries::list (folderPath))
    {
        const auto path = folderPath + "/" + entry.name;
        struct stat status {};
        if (entry.kind == FolderEntries::Kind::file && isTemporaryName (entry.name)
            && ::lstat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode)
            && status.st_uid == ::getuid())
            ::unlink (path.c_str());
    }
}
}
