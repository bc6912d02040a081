#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/*  The kind of drive a file lives on, worked out from the mount table
    (/proc/self/mountinfo) and the block devices' facts in /sys/dev/block.

    The classification is pure: it reads only the texts and the facts it is
    given, so every row of the rules can be tested without the mounts. The
    probe that feeds it from the running system is getDriveType. Any thread.
*/
namespace DriveType
{
    /** The numbering of the drive types the import rules are written in. */
    enum Type : int
    {
        unknown   = 0,
        noRoot    = 1,   // no mount holds the path (or the path is not absolute)
        removable = 2,   // USB, memory cards, anything the kernel calls removable
        fixed     = 3,
        remote    = 4,   // network file systems
        cdrom     = 5,   // optical discs and their file systems
        ramDisk   = 6    // tmpfs, ramfs, zram and RAM block devices
    };

    /** One line of mountinfo, unescaped. */
    struct MountEntry
    {
        int major = 0, minor = 0;
        juce::String mountPoint;
        juce::String fileSystem;
        juce::String source;
    };

    /** What /sys/dev/block says about a device. */
    struct BlockFacts
    {
        bool found = false;
        bool removable = false;      // the disk's "removable" flag
        juce::String devicePath;     // the resolved sysfs path of the disk, e.g. /sys/devices/.../usb1/.../block/sdb
        juce::String name;           // the disk's kernel name, e.g. "sdb", "mmcblk0", "zram0", "sr0"
    };

    /** Looks up a block device by number; source is the mount's source
        (a device path) for file systems whose numbers are not a block
        device's (btrfs). */
    using BlockProbe = std::function<BlockFacts (int major, int minor, const juce::String& source)>;

    /** Parses mountinfo text; lines that do not parse are skipped. */
    std::vector<MountEntry> parseMountInfo (const juce::String& mountInfoText);

    /** The mount that holds an absolute, symlink-free path: the longest mount
        point that contains it, the later line winning between equals (it is
        mounted over the earlier). Null when there is none. */
    const MountEntry* findMount (const std::vector<MountEntry>& mounts, const juce::String& path);

    /** The type of the drive of one mount. */
    Type classifyMount (const MountEntry& mount, const BlockProbe& probe);

    /** The type of the drive holding path (absolute, symlinks resolved). */
    Type classifyPath (const juce::String& mountInfoText, const juce::String& path, const BlockProbe& probe);

    /** The running system's facts for a device number, from /sys/dev/block. */
    BlockFacts probeSysfs (int major, int minor, const juce::String& source);

    /** The type of the drive that holds the file (or, when it does not exist
        yet, its nearest existing parent folder). */
    Type getDriveType (const juce::File& file);

    /** Whether the import copies files from such a drive into the library. */
    bool isCopiedOnImport (Type type);
}
