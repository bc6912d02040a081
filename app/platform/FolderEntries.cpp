/*
 * Reads folders through descriptors, keeping each name as bytes with its length, and removes trees
 * with calls relative to an open folder descriptor. forEach is the one reader, and list collects
 * what it gives. removeInside lists a folder in full before it unlinks any of it, so the reading
 * never runs alongside the removal.
 */
#include "platform/FolderEntries.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderEntries
{
namespace
{
    Kind kindOf (int folderFd, const dirent& entry)
    {
        // d_type comes with readdir at no extra cost; fstatat is called only when it is
        // DT_UNKNOWN.
        auto type = entry.d_type;

        // Some file systems leave the type to a look at the entry itself.
        if (type == DT_UNKNOWN)
        {
            struct stat info {};
            // AT_SYMLINK_NOFOLLOW reports a link as a link.
            if (::fstatat (folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Kind::other;
            return S_ISDIR (info.st_mode) ? Kind::folder : S_ISREG (info.st_mode) ? Kind::file
                 : S_ISLNK (info.st_mode) ? Kind::link : Kind::other;
        }

        return type == DT_DIR ? Kind::folder : type == DT_REG ? Kind::file : type == DT_LNK ? Kind::link : Kind::other;
    }

    // Deeper folders are left where they are: nothing the program removes
    // nests anywhere near this.
    constexpr int maxRemovalDepth = 64;

    bool removeInside (int folderFd, int depth)
    {
        bool removedAll = true;

        for (const auto& entry : list (folderFd))
        {
            // Flag 0 removes files and links; on a folder it fails with EISDIR or EPERM, and only
            // that case goes down into the entry.
            if (::unlinkat (folderFd, entry.name.c_str(), 0) == 0)
                continue;

            if ((errno != EISDIR && errno != EPERM) || depth >= maxRemovalDepth)
            {
                removedAll = false;
                continue;
            }

            // Opened without following a link, so a link swapped in for the
            // folder meanwhile is refused rather than emptied.
            const int inner = ::openat (folderFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0)
            {
                removedAll = false;
                continue;
            }

            // removeInside stands before && so it runs even when an earlier entry failed.
            removedAll = removeInside (inner, depth + 1) && removedAll;
            ::close (inner);
            removedAll = ::unlinkat (folderFd, entry.name.c_str(), AT_REMOVEDIR) == 0 && removedAll;
        }

        return removedAll;
    }
}

bool forEach (int folderFd, const std::function<bool (const Entry&)>& visit)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // used and the caller's folderFd stays open.
    const int listFd = ::fcntl (folderFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0)
        return false;

    DIR* dir = ::fdopendir (listFd);
    if (dir == nullptr)
    {
        ::close (listFd);
        return false;
    }

    // A duplicate shares its position with the original: start at the top.
    ::rewinddir (dir);
    Entry entry;

    while (const dirent* found = ::readdir (dir))
    {
        // strnlen is bounded by the d_name array, so the length never runs past the entry.
        const auto length = ::strnlen (found->d_name, sizeof (found->d_name));
        entry.name.assign (found->d_name, length);

        if (entry.name == "." || entry.name == "..")
            continue;

        entry.kind = kindOf (folderFd, *found);

        if (! visit (entry))
            break;
    }

    ::closedir (dir);
    return true;
}

std::vector<Entry> list (int folderFd)
{
    std::vector<Entry> entries;
    forEach (folderFd, [&entries] (const Entry& entry) { entries.push_back (entry); return true; });
    return entries;
}

std::vector<Entry> list (const std::string& folderPath)
{
    const int fd = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};

    auto entries = list (fd);
    ::close (fd);
    return entries;
}

bool removeTree (const std::string& path)
{
    if (path.empty())
        return false;

    // unlink removes a file or a link at the path, never its target; ENOENT means there is nothing
    // to remove, which counts as done.
    if (::unlink (path.c_str()) == 0 || errno == ENOENT)
        return true;

    const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;

    const bool inside = removeInside (fd, 0);
    ::close (fd);
    // rmdir runs even when something inside stayed, and it then fails because the folder is not
    // empty.
    return ::rmdir (path.c_str()) == 0 && inside;
}
}
