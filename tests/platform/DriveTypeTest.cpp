/*
 * Tests that a path is classified by the mount it lives on, using mount-table text and a device
 * probe. The table-driven test builds each mount table from a root line, the row's own lines and a
 * trailing unparseable line. It passes a fake probe that answers from a fixed list of devices
 * keyed by "major:minor", then compares `classifyPath` with the row's expected `Type`. Other tests
 * check which types `isCopiedOnImport` accepts. The last two run `getDriveType`, `parseMountInfo`,
 * `findMount` and `probeSysfs` against the running system's own mount table and sysfs.
 */
#include "platform/DriveType.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <map>

using namespace DriveType;

namespace
{
    // Device 254:0 is mounted at "/" and matches the virtio disk in `devices`, so any absolute
    // path that no deeper mount covers falls back to a fixed disk.
    const char* const rootLine = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";

    // One fake block device: its number in the same "major:minor" form as the mount lines, and the
    // facts the probe hands back for it.
    struct Device
    {
        const char* number;          // "major:minor"
        BlockFacts facts;
    };

    // Builds facts for a device the probe found; the name is the last path component, so
    // ".../block/sdb" gives "sdb", the same relation the real-probe test checks with `endsWith`.
    BlockFacts disk (const char* sysfsPath, bool removableFlag = false)
    {
        BlockFacts facts;
        facts.found = true;
        facts.removable = removableFlag;
        facts.devicePath = sysfsPath;
        facts.name = juce::String (sysfsPath).fromLastOccurrenceOf ("/", false, false);
        return facts;
    }

    // Only sdc and sr0 carry the removable flag, yet the rows expect 8:17 (under a usb path) and
    // 179:1 (under mmc) to come out removable, and 252:0 (zram0) a RAM disk, so the classifier
    // must use more than the flag.
    const Device devices[] = {
        { "254:0",  disk ("/sys/devices/pci0000:00/0000:00:05.0/virtio2/block/vda") },
        { "8:17",   disk ("/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb") },
        { "8:33",   disk ("/sys/devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc", true) },
        { "8:1",    disk ("/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda") },
        { "179:1",  disk ("/sys/devices/platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0") },
        { "11:0",   disk ("/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", true) },
        { "252:0",  disk ("/sys/devices/virtual/block/zram0") },
    };

    // Stands in for the sysfs probe: formats the numbers as "major:minor" and returns the matching
    // facts, ignoring the source. Numbers not listed, such as 0:50 for the NFS row, get a
    // default-constructed `BlockFacts`.
    BlockFacts probe (int major, int minor, const juce::String&)
    {
        const auto number = juce::String (major) + ":" + juce::String (minor);
        for (const auto& device : devices)
            if (number == device.number)
                return device.facts;
        return {};
    }

    // One case for the parameterized test; `mountLines` may hold several lines, and an empty
    // string leaves only the root mount.
    struct ClassifierRow
    {
        const char* label;
        const char* mountLines;   // after the root line
        const char* path;
        Type expected;
    };

    // Lets gtest name a failing parameter by its label instead of dumping the struct's bytes.
    void PrintTo (const ClassifierRow& row, std::ostream* os)   { *os << row.label; }

    // "\\040" is the octal escape mount tables use for a blank, so the mount point must be
    // unescaped to match "My Stick". "/mnt" must not claim "/mnt2". Of two mounts on one point,
    // the later line wins, and a deeper mount point beats its parent.
    const ClassifierRow classifierRows[] = {
        { "root ext4 on a virtio disk", "", "/home/ann/Videos/clip.mov", fixed },
        { "internal SATA disk", "40 27 8:1 / /data rw - ext4 /dev/sda1 rw\n", "/data/clip.mov", fixed },
        { "USB stick (not flagged removable)", "41 27 8:17 / /media/ann/STICK rw - vfat /dev/sdb1 rw\n", "/media/ann/STICK/DCIM/clip.mov", removable },
        { "card reader flagged removable", "42 27 8:33 / /media/ann/CARD rw - exfat /dev/sdc1 rw\n", "/media/ann/CARD/clip.mov", removable },
        { "SD card on mmc", "43 27 179:1 / /media/ann/SD rw - ext4 /dev/mmcblk0p1 rw\n", "/media/ann/SD/clip.mov", removable },
        { "data CD", "44 27 11:0 / /media/ann/DISC ro - iso9660 /dev/sr0 ro\n", "/media/ann/DISC/clip.mov", cdrom },
        { "UDF disc", "44 27 11:0 / /media/ann/DVD ro - udf /dev/sr0 ro\n", "/media/ann/DVD/clip.mov", cdrom },
        { "NFS share", "45 27 0:50 / /net/media rw - nfs4 server:/export rw\n", "/net/media/clip.mov", remote },
        { "Samba share", "46 27 0:51 / /mnt/smb rw - cifs //nas/share rw\n", "/mnt/smb/clip.mov", remote },
        { "sshfs", "47 27 0:52 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n", "/home/ann/remote/clip.mov", remote },
        { "tmpfs", "48 27 0:23 / /dev/shm rw - tmpfs tmpfs rw\n", "/dev/shm/clip.mov", ramDisk },
        { "ramfs", "49 27 0:53 / /mnt/ram rw - ramfs ramfs rw\n", "/mnt/ram/clip.mov", ramDisk },
        { "zram block device", "50 27 252:0 / /var/cache rw - ext4 /dev/zram0 rw\n", "/var/cache/clip.mov", ramDisk },
        { "escaped blank in the mount point", "51 27 8:17 / /media/ann/My\\040Stick rw - vfat /dev/sdb1 rw\n", "/media/ann/My Stick/clip.mov", removable },
        { "prefix that is not a parent", "52 27 8:17 / /mnt rw - vfat /dev/sdb1 rw\n", "/mnt2/clip.mov", fixed },
        { "the later of two mounts on one point wins",
          "53 27 0:23 / /media/x rw - tmpfs tmpfs rw\n54 53 8:17 / /media/x rw - vfat /dev/sdb1 rw\n", "/media/x/clip.mov", removable },
        { "deeper mount wins over the earlier parent",
          "55 27 8:17 / /media/y rw - vfat /dev/sdb1 rw\n56 55 8:1 / /media/y/inner rw - ext4 /dev/sda1 rw\n", "/media/y/inner/clip.mov", fixed },
        { "optional fields before the separator", "57 27 8:17 / /media/z rw shared:7 master:3 - vfat /dev/sdb1 rw\n", "/media/z/clip.mov", removable },
        { "overlay without a block device", "58 27 0:60 / /srv rw - overlay overlay rw\n", "/srv/clip.mov", fixed },
        { "relative path", "", "clip.mov", noRoot },
    };

    // Empty fixture; each test instance reads its row through `GetParam`.
    class DriveTypeClassifier : public ::testing::TestWithParam<ClassifierRow> {};
}

TEST_P (DriveTypeClassifier, classifiesTheMountOfThePath)
{
    const auto& row = GetParam();
    // The "garbage line" added after every row checks that a malformed line is skipped rather than
    // ending the parse or changing the result.
    EXPECT_EQ (classifyPath (juce::String (rootLine) + row.mountLines + "garbage line\n", row.path, probe), row.expected);
}

INSTANTIATE_TEST_SUITE_P (Rows, DriveTypeClassifier, ::testing::ValuesIn (classifierRows));

TEST (DriveType, noMountAtAllIsNoRoot)
{
    // With an empty mount table not even "/" is mounted, so an absolute path has no root either.
    EXPECT_EQ (classifyPath ("", "/home/clip.mov", probe), noRoot);
}

TEST (DriveType, copiedTypesAreRemovableRemoteOpticalAndRam)
{
    // Lists each of the seven `Type` values with its expected answer; only removable, remote,
    // cdrom and ramDisk are copied on import.
    const std::map<Type, bool> copied { { unknown, false }, { noRoot, false }, { removable, true }, { fixed, false },
                                        { remote, true }, { cdrom, true }, { ramDisk, true } };
    for (const auto& [type, expected] : copied)
        EXPECT_EQ (isCopiedOnImport (type), expected) << (int) type;
}

// The running system: shared memory is tmpfs; the source tree sits on a disk.
TEST (DriveType, realSharedMemoryIsARamDiskAndTheSourceTreeIsNot)
{
    const juce::File shm ("/dev/shm");
    ASSERT_TRUE (shm.isDirectory());
    // The file does not exist, so the type must come from the path's mount, not from a stat of the
    // file itself.
    EXPECT_EQ (getDriveType (shm.getChildFile ("not-made-yet/clip.mov")), ramDisk);

    // The source tree's disk kind varies by machine, so this only asserts that it is not a kind
    // that gets copied.
    const auto tree = getDriveType (juce::File (CORVELA_SOURCE_DIR).getChildFile ("CMakeLists.txt"));
    EXPECT_FALSE (isCopiedOnImport (tree)) << (int) tree;
}

TEST (DriveType, realSysfsProbeFindsTheRootDisk)
{
    // The process's own mount table, parsed by the same code the classifier uses.
    const auto mounts = parseMountInfo (juce::File ("/proc/self/mountinfo").loadFileAsString());
    const auto* root = findMount (mounts, "/");
    ASSERT_NE (root, nullptr);

    // Probes the device behind "/" for real; `found` must be true, and the name must be the last
    // component of the sysfs path.
    const auto facts = probeSysfs (root->major, root->minor, root->source);
    EXPECT_TRUE (facts.found) << root->source;
    EXPECT_TRUE (facts.devicePath.endsWith ("/" + facts.name)) << facts.devicePath;
}
