/*
 * Builds a FileIdentity from a stat result, taken by path or by descriptor. A failed look gives
 * the default, unknown identity, and two unknown identities never count as the same file.
 */
#include "platform/FileIdentity.h"

FileIdentity FileIdentity::of (const struct stat& status)
{
    FileIdentity identity;
    identity.known = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = (int64_t) status.st_size;
    // Seconds and nanoseconds joined into one count, so two writes within the same second still
    // differ.
    identity.modifiedNs = (int64_t) status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

FileIdentity FileIdentity::ofPath (const std::string& path)
{
    struct stat status {};
    return ::stat (path.c_str(), &status) == 0 ? of (status) : FileIdentity {};
}

FileIdentity FileIdentity::ofDescriptor (int fd)
{
    struct stat status {};
    return fd >= 0 && ::fstat (fd, &status) == 0 ? of (status) : FileIdentity {};
}

bool FileIdentity::isSameFileAs (const FileIdentity& other) const
{
    return known && other.known && device == other.device && inode == other.inode;
}

bool FileIdentity::isUnchangedFrom (const FileIdentity& other) const
{
    return isSameFileAs (other) && size == other.size && modifiedNs == other.modifiedNs;
}
