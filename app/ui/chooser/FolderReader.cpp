/*
 * Lists a folder's visible entries with their name bytes, kind, size and modification time. The
 * worker built in the constructor runs list off the message thread and hands the newest folder's
 * listing to the owner's callback.
 */
#include "ui/chooser/FolderReader.h"

#include "platform/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The wrapper drops the listing when the callback is empty instead of calling it.
FolderReader::FolderReader (Delivered delivered)
    : worker ("FolderReader", list,
              [delivered = std::move (delivered)] (const std::string& folder, std::vector<Entry> entries)
              {
                  if (delivered != nullptr)
                      delivered (folder, std::move (entries));
              })
{
}

std::vector<FolderReader::Entry> FolderReader::list (const std::string& folder, const std::function<bool()>& shouldStop)
{
    std::vector<Entry> entries;
    // O_DIRECTORY makes a path that is no folder fail here, as an unreadable one does; either
    // gives an empty list.
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return entries;

    int seen = 0;
    FolderEntries::forEach (fd, [&] (const FolderEntries::Entry& found)
    {
        // seen counts every entry, hidden ones too, so the cap bounds the walk itself; returning
        // false ends forEach.
        if (++seen > maxEntries || (shouldStop != nullptr && shouldStop()))
            return false;

        if (found.name.front() == '.')
            return true;

        // What a link points at decides how it is shown; a dangling one is a file.
        struct stat info {};
        // Following links first lists a link to a folder as a folder; when the target is gone the
        // second call stats the link itself, which is no folder. An entry failing both calls is
        // skipped.
        if (::fstatat (fd, found.name.c_str(), &info, 0) != 0
            && ::fstatat (fd, found.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return true;

        Entry entry;
        entry.name = found.name;
        entry.isFolder = S_ISDIR (info.st_mode);
        entry.size = (juce::int64) info.st_size;
        // Seconds and nanoseconds become milliseconds: 12 s and 345678901 ns give 12345 ms.
        entry.modified = juce::Time ((juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);
        entries.push_back (std::move (entry));
        return true;
    });

    ::close (fd);
    return entries;
}
