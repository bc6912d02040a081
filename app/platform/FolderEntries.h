#pragma once

#include <functional>
#include <string>
#include <vector>

/*  The program's one way of reading a folder: each entry's name as the bytes
    the file system holds, with their length. The framework's own walk
    (DirectoryIterator, behind RangedDirectoryIterator, File::findChildFiles,
    File::deleteRecursively, DirectoryContentsList and so every framework file
    chooser) makes text of each name without its length, and a name that is
    not UTF-8 (a Latin-1 camera card) overruns the heap there.
    Stateless; any thread.
*/
namespace FolderEntries
{
    /** What the entry itself is: a link is a link, whatever it points at. */
    enum class Kind { folder, file, link, other };

    struct Entry
    {
        std::string name;   // bytes; never "." or ".."
        Kind kind = Kind::other;
    };

    /** Calls visit with each entry of the open folder, in directory order,
        until it answers false. The descriptor stays open and usable for
        openat (a duplicate is read). False when the folder could not be read. */
    bool forEach (int folderFd, const std::function<bool (const Entry&)>& visit);

    /** Every entry of the open folder. */
    std::vector<Entry> list (int folderFd);

    /** Every entry of the folder at path (a link to a folder is read as the
        folder); empty when it cannot be read. */
    std::vector<Entry> list (const std::string& folderPath);

    /** Removes the folder at path and everything in it without following
        links (a link is removed, never what it points at); a path that is not
        a folder is removed as it is. False when anything was left. */
    bool removeTree (const std::string& path);
}
