/*
 * Classifies the drive holding a path by parsing /proc/self/mountinfo and choosing the mount whose
 * point is the longest prefix of the resolved path. That mount is judged first by its file system
 * type and then by facts about the block device under it, supplied by a probe. parseMountInfo,
 * findMount, classifyMount and classifyPath work only on text and the probe they are given;
 * getDriveType and probeSysfs feed them the live system files. isCopiedOnImport is true for
 * removable, remote, cdrom and ramDisk drives.
 */
#include "platform/DriveType.h"
#include "platform/FileNames.h"
#include "platform/FolderEntries.h"

#include <fstream>
#include <sstream>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace DriveType
{
namespace
{
    // mountinfo writes blanks, tabs, line ends and backslashes in paths as
    // octal escapes.
    juce::String unescapeMountField (const juce::String& field)
    {
        if (! field.containsChar ('\\'))
            return field;

        const auto utf8 = field.toStdString();
        std::string out;

        for (size_t i = 0; i < utf8.size(); ++i)
        {
            // An escape needs three digits after the backslash: "\040" gives strtol("040", 8) =
            // 32, a blank. The check i + 3 < size keeps all three reads in range.
            if (utf8[i] == '\\' && i + 3 < utf8.size()
                && std::isdigit ((unsigned char) utf8[i + 1]) && std::isdigit ((unsigned char) utf8[i + 2])
                && std::isdigit ((unsigned char) utf8[i + 3]))
            {
                out += (char) std::strtol (utf8.substr (i + 1, 3).c_str(), nullptr, 8);
                // This skips the three digits; the loop's own increment then moves past the last
                // one.
                i += 3;
            }
            else
            {
                out += utf8[i];
            }
        }

        // The bytes are read as UTF-8, so non-ASCII names pass through unchanged.
        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    bool isOneOf (const juce::String& text, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (text == name)
                return true;
        return false;
    }

    bool isRemoteFileSystem (const juce::String& fs)
    {
        // Every type starting with "nfs" matches, so both nfs and nfs4 count as remote.
        return fs.startsWith ("nfs")
            || isOneOf (fs, { "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p", "lustre", "glusterfs",
                              "coda", "sshfs", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs",
                              "fuse.cephfs", "davfs", "fuse.davfs2", "fuse.smbnetfs", "fuse.curlftpfs" });
    }

    bool pathHasComponentStartingWith (const juce::String& path, const juce::String& start)
    {
        // Whole path components are compared, so ".../usb1/1-2/..." matches "usb" but a component
        // like "foo-usb" does not.
        for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
            if (part.startsWith (start))
                return true;
        return false;
    }

    juce::String readFirstLine (const juce::String& path)
    {
        std::ifstream in (path.toStdString());
        std::string line;
        std::getline (in, line);
        // A missing or unreadable file gives an empty string.
        return juce::String (line).trim();
    }

    juce::String realPath (const juce::String& path)
    {
        char resolved[PATH_MAX];
        // A path that cannot be resolved gives an empty string, which callers treat as not found.
        if (::realpath (path.toRawUTF8(), resolved) == nullptr)
            return {};
        return FileNames::textFromBytes (resolved);
    }

    bool isDirectory (const juce::String& path)
    {
        struct stat st {};
        return ::stat (path.toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode);
    }

    // From a sysfs block entry (a disk or a partition) to the disk's facts; a
    // device mapper entry (encryption, LVM) is followed to what it sits on.
    BlockFacts factsOfSysfsEntry (juce::String entry, int depth)
    {
        // Following slaves stops after four levels, so a long or looping chain cannot recurse
        // without end.
        if (entry.isEmpty() || depth > 4)
            return {};

        // A partition entry such as ".../sda/sda1" has a "partition" file; its parent ".../sda" is
        // the disk that holds the "removable" flag.
        if (juce::File (entry + "/partition").existsAsFile())
            entry = entry.upToLastOccurrenceOf ("/", false, false);

        const auto slaves = entry + "/slaves";

        if (isDirectory (slaves))
        {
            // Only the first entry under slaves is followed, so a device built on several disks is
            // judged by one of them.
            const auto below = FolderEntries::list (slaves.toStdString());

            if (! below.empty())
            {
                const auto lower = factsOfSysfsEntry (realPath (slaves + "/" + FileNames::textFromBytes (below.front().name)), depth + 1);
                // When the lower device cannot be judged, the facts fall back to the mapper entry
                // itself.
                if (lower.found)
                    return lower;
            }
        }

        BlockFacts facts;
        facts.found = true;
        facts.devicePath = entry;
        facts.name = entry.fromLastOccurrenceOf ("/", false, false);
        facts.removable = readFirstLine (entry + "/removable") == "1";
        return facts;
    }
}

std::vector<MountEntry> parseMountInfo (const juce::String& mountInfoText)
{
    std::vector<MountEntry> mounts;

    for (const auto& line : juce::StringArray::fromLines (mountInfoText))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        // There are six fixed fields before any optional ones, so the "-" separator must sit at
        // index 6 or later, with two fields after it; other lines are skipped.
        const int separator = fields.indexOf ("-");

        // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source, options
        if (fields.size() < 8 || separator < 6 || separator + 2 >= fields.size())
            continue;

        const auto numbers = fields[2];
        if (! numbers.containsChar (':'))
            continue;

        MountEntry entry;
        // "8:1" gives major 8 and minor 1.
        entry.major = numbers.upToFirstOccurrenceOf (":", false, false).getIntValue();
        entry.minor = numbers.fromFirstOccurrenceOf (":", false, false).getIntValue();
        entry.mountPoint = unescapeMountField (fields[4]);
        entry.fileSystem = unescapeMountField (fields[separator + 1]);
        entry.source = unescapeMountField (fields[separator + 2]);

        // Entries whose mount point does not start with '/' are dropped.
        if (entry.mountPoint.startsWithChar ('/'))
            mounts.push_back (entry);
    }

    return mounts;
}

const MountEntry* findMount (const std::vector<MountEntry>& mounts, const juce::String& path)
{
    const MountEntry* best = nullptr;

    for (const auto& mount : mounts)
    {
        const auto& point = mount.mountPoint;
        // The character after the prefix must be '/', so "/media/usb" does not contain
        // "/media/usb2/clip".
        const bool contains = point == "/"
                           || path == point
                           || (path.startsWith (point) && path[point.length()] == '/');

        // Because the test is >=, a later entry with the same mount point wins over an earlier
        // one, which matches a mount stacked over another.
        if (contains && (best == nullptr || point.length() >= best->mountPoint.length()))
            best = &mount;
    }

    return best;
}

Type classifyMount (const MountEntry& mount, const BlockProbe& probe)
{
    const auto& fs = mount.fileSystem;

    // The file system type is decided first, and the probe is asked only when the type name alone
    // does not settle it.
    if (isRemoteFileSystem (fs))
        return remote;

    if (isOneOf (fs, { "iso9660", "udf" }))
        return cdrom;

    if (isOneOf (fs, { "tmpfs", "ramfs" }))
        return ramDisk;

    // With no probe, the facts are not found and the drive counts as fixed.
    const auto facts = probe != nullptr ? probe (mount.major, mount.minor, mount.source) : BlockFacts();

    if (! facts.found)
        return fixed;

    // The cdrom and RAM tests come before the removable test, so a removable optical drive reports
    // cdrom.
    if (facts.name.startsWith ("sr") || mount.major == 11)
        return cdrom;

    if (facts.name.startsWith ("zram") || facts.name.startsWith ("ram") || mount.major == 1)
        return ramDisk;

    // A usb or mmc component in the resolved sysfs path, or an mmcblk name, makes the drive
    // removable even when its removable flag is 0.
    if (facts.removable
        || pathHasComponentStartingWith (facts.devicePath, "usb")
        || facts.name.startsWith ("mmcblk")
        || pathHasComponentStartingWith (facts.devicePath, "mmc"))
        return removable;

    return fixed;
}

Type classifyPath (const juce::String& mountInfoText, const juce::String& path, const BlockProbe& probe)
{
    if (! path.startsWithChar ('/'))
        return noRoot;

    const auto mounts = parseMountInfo (mountInfoText);
    const auto* mount = findMount (mounts, path);

    return mount != nullptr ? classifyMount (*mount, probe) : noRoot;
}

BlockFacts probeSysfs (int major, int minor, const juce::String& source)
{
    juce::String entry;

    // When major is 0 or the /sys/dev/block link does not resolve, the entry stays empty and the
    // source device is tried instead.
    if (major != 0)
        entry = realPath ("/sys/dev/block/" + juce::String (major) + ":" + juce::String (minor));

    // File systems such as btrfs report a number of their own; their source
    // names the device.
    if (entry.isEmpty() && source.startsWith ("/dev/"))
    {
        const auto device = realPath (source);
        if (device.isNotEmpty())
            entry = realPath ("/sys/class/block/" + device.fromLastOccurrenceOf ("/", false, false));
    }

    if (entry.isEmpty() || ! isDirectory (entry))
        return {};

    return factsOfSysfsEntry (entry, 0);
}

Type getDriveType (const juce::File& file)
{
    auto path = file.getFullPathName();

    if (! path.startsWithChar ('/'))
        return noRoot;

    // A file still to be made is on the drive of its folder.
    auto existing = file;
    // The loop climbs until an existing ancestor is found and stops at the root, whose parent is
    // itself.
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    // Symbolic links are resolved so that the path compares with mountinfo's mount points, which
    // are real paths.
    const auto resolved = realPath (existing.getFullPathName());
    if (resolved.isEmpty())
        return noRoot;

    std::ifstream in ("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();

    // If mountinfo cannot be read, the text is empty, no mount is found, and the result is noRoot.
    return classifyPath (juce::String::fromUTF8 (text.str().data(), (int) text.str().size()), resolved, probeSysfs);
}

bool isCopiedOnImport (Type type)
{
    // Fixed drives and noRoot are not copied.
    return type == removable || type == remote || type == cdrom || type == ramDisk;
}
}
