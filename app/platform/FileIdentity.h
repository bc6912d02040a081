#pragma once

#include <cstdint>
#include <string>

#include <sys/stat.h>

/*  Which file a path or a descriptor names, and whether it is still as it
    was: device and inode say which file it is, size and modification time
    whether it was written since. A plain value; any thread.
*/
struct FileIdentity
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;

    static FileIdentity of (const struct stat& status);
    /** The file the path names, links followed; unknown when it cannot be looked at. */
    static FileIdentity ofPath (const std::string& path);
    static FileIdentity ofDescriptor (int fd);

    /** The same file (device and inode), whatever was written to it. */
    bool isSameFileAs (const FileIdentity& other) const;
    /** The same file, not written since (size and modification time too). */
    bool isUnchangedFrom (const FileIdentity& other) const;
};
