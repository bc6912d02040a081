#include "platform/StagingFolder.h"

#include "platform/FolderEntries.h"
#include "platform/PrivateFolder.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
    constexpr size_t randomLength = 12;
    constexpr const char* recordSuffix = ".record";

    std::mutex recordLock;
    std::string recordFolder;   // guarded by recordLock

    std::string currentRecordFolder()
    {
        const std::lock_guard<std::mutex> hold (recordLock);
        return recordFolder;
    }

    std::string randomName()
    {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char bytes[randomLength] {};
        if (::getrandom (bytes, sizeof (bytes), 0) != (ssize_t) sizeof (bytes))
            for (size_t i = 0; i < randomLength; ++i)
                bytes[i] = (unsigned char) (std::rand() ^ (int) ::getpid() ^ (int) i);

        std::string name (StagingFolder::namePrefix);
        for (const auto b : bytes)
            name += letters[b % (sizeof (letters) - 1)];
        return name;
    }

    bool isStagingName (const std::string& name)
    {
        const std::string prefix (StagingFolder::namePrefix);
        if (name.size() != prefix.size() + randomLength || name.compare (0, prefix.size(), prefix) != 0)
            return false;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            if (! std::isalnum ((unsigned char) name[i]))
                return false;
        return true;
    }

    bool sameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    bool writeAll (int fd, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const auto written = ::write (fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += (size_t) written;
        }
        return true;
    }

    /** The record: who made the folder, where, under which name; NUL-separated,
        as paths may hold any other byte. */
    std::string recordText (const std::string& parentPath, const std::string& name)
    {
        std::string text = std::to_string (::getpid());
        text += '\0';
        text += parentPath;
        text += '\0';
        text += name;
        text += '\0';
        return text;
    }

    bool writeRecord (const std::string& path, const std::string& text)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // On the disk before the folder exists, or a power cut could leave a
        // folder nobody knows of.
        const bool ok = writeAll (fd, text) && ::fsync (fd) == 0;
        if (::close (fd) == 0 && ok)
            return true;
        ::unlink (path.c_str());
        return false;
    }

    bool readRecord (int folderFd, const char* entry, std::string& text)
    {
        const int fd = ::openat (folderFd, entry, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[8192];
        ssize_t got = 0;
        while ((got = ::read (fd, buffer, sizeof (buffer))) > 0 && text.size() < 65536)
            text.append (buffer, (size_t) got);
        ::close (fd);
        return got == 0;
    }

    std::vector<std::string> fields (const std::string& text)
    {
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = text.find ('\0', start)) != std::string::npos; start = end + 1)
            result.push_back (text.substr (start, end - start));
        return result;
    }

    bool isRunning (pid_t pid)
    {
        return pid > 0 && pid != ::getpid() && (::kill (pid, 0) == 0 || errno == EPERM);
    }

    bool isOwnPrivateFolder (int fd);
    void removeFolderIfSame (int parentFd, const std::string& name, int folderFd);

    /** Unlinks every file in the open folder, and empties and removes the
        staging folders in it (a file staged for a staged file): nothing else
        is ever made there. */
    void removeFilesIn (int folderFd, int depth = 0)
    {
        for (const auto& entry : FolderEntries::list (folderFd))
        {
            const auto& entryName = entry.name;
            if (::unlinkat (folderFd, entryName.c_str(), 0) == 0 || errno != EISDIR || depth > 0 || ! isStagingName (entryName))
                continue;

            const int inner = ::openat (folderFd, entryName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0)
                continue;
            if (isOwnPrivateFolder (inner))
            {
                removeFilesIn (inner, depth + 1);
                removeFolderIfSame (folderFd, entryName, inner);
            }
            ::close (inner);
        }
    }

    /** Removes the folder name in parentFd when it is still the folder held
        open as folderFd (an entry another user put there stays). */
    void removeFolderIfSame (int parentFd, const std::string& name, int folderFd)
    {
        struct stat held {}, named {};
        if (::fstat (folderFd, &held) == 0
            && ::fstatat (parentFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile (held, named))
            ::unlinkat (parentFd, name.c_str(), AT_REMOVEDIR);
    }

    bool isOwnPrivateFolder (int fd)
    {
        struct stat status {};
        return ::fstat (fd, &status) == 0 && S_ISDIR (status.st_mode)
               && status.st_uid == ::getuid() && (status.st_mode & 0777) == 0700;
    }

    /** Empties and removes one recorded staging folder when it is provably ours. */
    void removeRecorded (const std::string& parentPath, const std::string& name)
    {
        if (! isStagingName (name))
            return;

        const int parentFd = ::open (parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0)
            return;

        const int folderFd = ::openat (parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd >= 0)
        {
            if (isOwnPrivateFolder (folderFd))
            {
                removeFilesIn (folderFd);
                removeFolderIfSame (parentFd, name, folderFd);
            }
            ::close (folderFd);
        }
        ::close (parentFd);
    }
}

std::unique_ptr<StagingFolder> StagingFolder::makeIn (const std::string& parentPath, std::string& reason)
{
    std::unique_ptr<StagingFolder> staging (new StagingFolder());
    staging->parentPath = parentPath;
    staging->parent = ::open (parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (staging->parent < 0)
    {
        reason = std::strerror (errno);
        return nullptr;
    }

    // One inside another staging folder (through its descriptor's path) is
    // removed with that one: its own record would name a path that means
    // nothing to a later process.
    const auto records = parentPath.rfind ("/proc/", 0) == 0 ? std::string() : currentRecordFolder();

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto name = randomName();

        // Without a record the save still goes on: only the clean-up after a
        // kill would miss its folder.
        if (const auto record = records + "/" + name + recordSuffix;
            ! records.empty() && writeRecord (record, recordText (parentPath, name)))
            staging->recordPath = record;

        if (::mkdirat (staging->parent, name.c_str(), 0700) == 0)
        {
            staging->name = name;
            break;
        }

        const int error = errno;
        if (! staging->recordPath.empty())
            ::unlink (staging->recordPath.c_str());
        staging->recordPath.clear();

        if (error != EEXIST)
        {
            reason = std::strerror (error);
            return nullptr;
        }
    }

    if (staging->name.empty())
    {
        reason = std::strerror (EEXIST);
        return nullptr;
    }

    // Between the mkdir and this open another user may have renamed a folder
    // or a link of his over the name: only the user's own private folder is
    // taken, and from here on only through this descriptor.
    staging->folder = ::openat (staging->parent, staging->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging->folder < 0 || ! isOwnPrivateFolder (staging->folder))
    {
        if (staging->folder >= 0)
            ::close (staging->folder);
        staging->folder = -1;   // not ours: nothing in it is removed
        reason = "The folder was changed by someone else while the file was being made.";
        return nullptr;
    }

    return staging;
}

StagingFolder::~StagingFolder()
{
    if (folder >= 0)
    {
        removeContents();
        ::close (folder);
    }
    if (parent >= 0)
        ::close (parent);
    if (! recordPath.empty())
        ::unlink (recordPath.c_str());
}

void StagingFolder::removeContents()
{
    removeFilesIn (folder);
    removeFolderIfSame (parent, name, folder);
}

std::string StagingFolder::pathFor (const std::string& entry) const
{
    return "/proc/self/fd/" + std::to_string (folder) + "/" + entry;
}

std::string StagingFolder::pathForChildren (const std::string& entry) const
{
    return "/proc/" + std::to_string (::getpid()) + "/fd/" + std::to_string (folder) + "/" + entry;
}

bool StagingFolder::moveOut (const std::string& entry, const struct stat& written, const std::string& targetName)
{
    struct stat staged {};
    if (::fstatat (folder, entry.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (! sameFile (staged, written))
    {
        errno = ESTALE;
        return false;
    }

    if (::renameat (folder, entry.c_str(), parent, targetName.c_str()) != 0)
        return false;

    // Whoever can write the parent may rename something over the name at
    // once; what is there now must be what was written, or the save did not
    // happen as far as the user is concerned.
    struct stat placed {};
    if (::fstatat (parent, targetName.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 || ! sameFile (placed, written))
    {
        errno = ESTALE;
        return false;
    }
    return true;
}

void StagingFolder::setRecordFolder (const std::string& path)
{
    if (! path.empty())
        PrivateFolder::open (path, ::getuid(), true);

    const std::lock_guard<std::mutex> hold (recordLock);
    recordFolder = path;
}

int StagingFolder::removeLeftovers (const std::string& records)
{
    auto folder = PrivateFolder::open (records, ::getuid(), false);
    if (folder.getStatus() != PrivateFolder::Status::ready)
        return 0;

    std::vector<std::string> entries;
    const std::string suffix (recordSuffix);
    for (const auto& entry : FolderEntries::list (folder.getDescriptor()))
    {
        const auto& entryName = entry.name;
        if (entryName.size() > suffix.size() && entryName.compare (entryName.size() - suffix.size(), suffix.size(), suffix) == 0)
            entries.push_back (entryName);
    }

    int removed = 0;
    for (const auto& entry : entries)
    {
        std::string text;
        if (! readRecord (folder.getDescriptor(), entry.c_str(), text))
            continue;

        const auto parts = fields (text);
        if (parts.size() == 3 && isRunning ((pid_t) std::atoi (parts[0].c_str())))
            continue;   // still staging in another running process

        if (parts.size() == 3)
            removeRecorded (parts[1], parts[2]);
        ::unlinkat (folder.getDescriptor(), entry.c_str(), 0);
        ++removed;
    }
    return removed;
}
