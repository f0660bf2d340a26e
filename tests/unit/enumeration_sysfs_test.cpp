// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux enumeration on a fake sysfs tree and mount table built in a temporary folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/enumeration.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_enum.h"
#include "support/fake_kernel.h"

using namespace ostra;
using ostra::linuxdev::DiskEnumeration;
using ostra::linuxdev::EnumerationSources;

namespace {

// Folders and links laid out as the kernel lays out /sys: the device folders under devices/, and
// block/, class/block/ and dev/block/ linking to them.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the generated name into its argument, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/fake-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (const char *d : {"/block", "/class/block", "/class/nvme", "/dev/block", "/mnt"}) {
            mkdirs(root + d);
        }
        // Pointing the sources at the tree keeps the machine's own disks and mounts out of the
        // results. Neither the mount table nor the swap list is created here: until a test writes
        // them they are missing, and some tests depend on that.
        src.sysRoot = root;
        src.mountInfo = root + "/mountinfo";
        src.swaps = root + "/swaps";
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    static void mkdirs(const std::string &path)
    {
        // Makes each leading part of the path in turn: /a/b gives /a, then /a/b. The search starts
        // at 1 to step over the leading slash, and the round that finds no further slash handles
        // the whole path and ends the loop. Folders that already exist are fine, so callers may
        // repeat a path.
        for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            const std::string part = path.substr(0, slash);
            ASSERT_TRUE(mkdir(part.c_str(), 0755) == 0 || errno == EEXIST) << part;
            if (slash == std::string::npos) {
                break;
            }
        }
    }
    // Replaces what the file held before. The stream is a temporary, so the text is on file when
    // the statement ends and the code under test can read it at once.
    static void write(const std::string &path, const std::string &text) { std::ofstream(path) << text << "\n"; }
    static void link(const std::string &target, const std::string &at)
    {
        // symlink() fails if the name is taken. Removing the old link first, which leaves its
        // target alone, lets a test add the same disk again.
        std::remove(at.c_str());
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    }

    std::string addBlock(const std::string &name, const std::string &parent, const std::string &majMin,
                         uint64_t sectors, const std::string &diskseq = "")
    {
        // The parent path is what tells the bus and the controller of a disk, so callers pass a
        // realistic one. The returned folder is the real one under devices/, not one of the links.
        const std::string dir = root + "/devices/" + parent + "/block/" + name;
        mkdirs(dir);
        write(dir + "/size", std::to_string(sectors));
        write(dir + "/dev", majMin);
        // Without a diskseq the attribute file is left out. With one, adding the same name again
        // under another value plays a change of medium.
        if (!diskseq.empty()) {
            write(dir + "/diskseq", diskseq);
        }
        link(dir, root + "/block/" + name);
        link(dir, root + "/class/block/" + name);
        link(dir, root + "/dev/block/" + majMin);
        return dir;
    }

    std::string addDisk(const std::string &name, const std::string &majMin, uint64_t sectors = 1000,
                        const std::string &diskseq = "")
    {
        // All these disks hang on the same ATA port and differ only in name and device number.
        return addBlock(name, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", majMin, sectors, diskseq);
    }

    std::string addPartition(const std::string &disk, const std::string &name, const std::string &majMin)
    {
        // A partition's folder lies inside the folder of its disk, which is how the disk is found
        // from it. The disk must therefore be added first. There is no link in block/, since that
        // folder lists whole devices only. The partition number is 1 for all of them, and a test
        // that needs another one overwrites the file.
        const std::string dir = resolvedBlock(disk) + "/" + name;
        mkdirs(dir);
        write(dir + "/partition", "1");
        write(dir + "/dev", majMin);
        link(dir, root + "/class/block/" + name);
        link(dir, root + "/dev/block/" + majMin);
        return dir;
    }

    // dm and md devices: virtual, with their slaves linked in slaves/.
    void addStacked(const std::string &name, const std::string &majMin, const std::vector<std::string> &slaves)
    {
        // The slaves are linked through class/block because it holds partitions and whole devices
        // alike, so an array can lie on sdb2 as well as on sdd, and a mapper device on md0.
        const std::string dir = addBlock(name, "virtual", majMin, 1000);
        mkdirs(dir + "/slaves");
        for (const auto &s : slaves) {
            link(root + "/class/block/" + s, dir + "/slaves/" + s);
        }
    }

    std::string resolvedBlock(const std::string &name)
    {
        char buf[4096];
        EXPECT_NE(realpath((root + "/block/" + name).c_str(), buf), nullptr);
        return buf;
    }

    // Takes away only the link in block/, which is enough for the disk to leave the listing. Its
    // folder and the links in class/block and dev/block stay behind.
    void removeDisk(const std::string &name) { std::remove((root + "/block/" + name).c_str()); }

    void mounts(const std::vector<std::string> &lines)
    {
        // Each call replaces the whole table. A line gets the mount ID and a parent ID in front,
        // so "8:1 / / rw - ext4 /dev/sda1 rw" starts with "20 1". The fields of l are device
        // number, root within the file system, mount point, options, a dash, type, source and
        // super options.
        std::ofstream out(src.mountInfo);
        int id = 20;
        for (const auto &l : lines) {
            out << id++ << " 1 " << l << "\n";
        }
    }

    std::string mountDir(const std::string &name)
    {
        const std::string d = root + "/mnt/" + name;
        mkdirs(d);
        return d;
    }

    // Puts numbers, paths and order into one string, such as "0:/dev/sda 1:/dev/sdb", so that one
    // comparison checks all three.
    static std::string names(const std::vector<DiskEntry> &disks)
    {
        std::string s;
        for (const auto &d : disks) {
            s += (s.empty() ? "" : " ") + std::to_string(d.number) + ":" + d.path;
        }
        return s;
    }

    std::string root;
    EnumerationSources src;
};

} // namespace

TEST_F(FakeSysfs, WholeDrivesOnlyWithTheirSizes)
{
    addDisk("sda", "8:0", 500118192);
    addDisk("sdb", "8:16", 0); // an empty card reader
    addBlock("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "259:0", 2000409264);
    // A path node of native multipath: the same namespace as nvme0n1, seen through controller 0.
    // Listing it would show one drive twice.
    addBlock("nvme0c0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "259:9", 2000409264);
    addBlock("vda", "pci0000:00/0000:00:02.0/virtio1", "254:0", 100);
    addBlock("mmcblk0", "platform/mmc_host/mmc0/mmc0:0001", "179:0", 100);
    // A boot area of the same card, with a block device of its own but no drive of its own.
    addBlock("mmcblk0boot0", "platform/mmc_host/mmc0/mmc0:0001", "179:8", 100);
    for (const char *v : {"loop0", "ram0", "zram0", "dm-0", "md0", "sr0"}) {
        addBlock(v, "virtual", std::string("250:") + v[1], 100);
    }
    addPartition("sda", "sda1", "8:1");

    DiskEnumeration e(src);
    const auto disks = e.listDisks();
    // The disks were added in another order, so the numbers follow the names. The empty reader sdb
    // gets none, and neither do the virtual devices, the optical drive sr0 or the partition.
    EXPECT_EQ(names(disks), "0:/dev/mmcblk0 1:/dev/nvme0n1 2:/dev/sda 3:/dev/vda");
    ASSERT_EQ(disks.size(), 4u);
    // The size attribute counts units of 512 bytes: 500118192 of them make 256060514304 bytes for
    // sda.
    EXPECT_EQ(disks[1].sizeBytes, 2000409264ull * 512);
    EXPECT_EQ(disks[2].sizeBytes, 500118192ull * 512);
}

TEST_F(FakeSysfs, NumbersStayWithTheirDisksAcrossRefreshes)
{
    addDisk("sda", "8:0", 1000, "1");
    addDisk("sdb", "8:16", 1000, "2");
    addDisk("sdc", "8:32", 1000, "3");
    // The same object makes every listing in this test, since it is what remembers the numbers
    // from one refresh to the next.
    DiskEnumeration e(src);
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sda 1:/dev/sdb 2:/dev/sdc");

    // sdb goes away and a new disk appears: it takes the lowest free number, the others keep theirs.
    removeDisk("sdb");
    addDisk("sdd", "8:48", 1000, "4");
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sda 1:/dev/sdd 2:/dev/sdc");

    // The name sdb comes back with another medium (another diskseq): a new drive, a new number.
    addDisk("sdb", "8:16", 1000, "5");
    // Its former number 1 belongs to sdd by now, so the returning name gets 3, the lowest one
    // free.
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sda 1:/dev/sdd 2:/dev/sdc 3:/dev/sdb");

    // The same name with a new diskseq while the old number was held: the number is given up.
    addDisk("sdc", "8:32", 1000, "6");
    // The string is the same as before because 2, just given up by the old sdc, is also the lowest
    // free number and goes straight to the new one.
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sda 1:/dev/sdd 2:/dev/sdc 3:/dev/sdb");
    removeDisk("sda");
    addDisk("sde", "8:64", 1000, "7");
    // sda left 0 free, and the newcomer takes that rather than counting on after 3.
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sde 1:/dev/sdd 2:/dev/sdc 3:/dev/sdb");
}

TEST_F(FakeSysfs, AtMost26Numbers)
{
    std::string expected;
    // 28 names: sda to sdz for i from 0 to 25, then sdaa and sdab for 26 and 27. Minors step by 16
    // to keep the device numbers apart.
    for (int i = 0; i < 28; ++i) {
        const std::string name = "sd" + std::string(1, static_cast<char>('a' + i % 26)) +
                                 (i >= 26 ? std::string(1, static_cast<char>('a' + i - 26)) : "");
        addDisk(name, "8:" + std::to_string(16 * i));
    }
    DiskEnumeration e(src);
    const auto disks = e.listDisks();
    // Shorter names have to sort first. In plain string order sdaa and sdab would follow sda, and
    // sdy and sdz would be the ones left without a number.
    ASSERT_EQ(disks.size(), 26u);
    EXPECT_EQ(disks.back().number, 25);
    EXPECT_EQ(disks.back().path, "/dev/sdz"); // sdaa and sdab come after sdz and find no number
}

TEST_F(FakeSysfs, SystemDiskThroughPartitionsDeviceMapperAndMd)
{
    addDisk("sda", "8:0");
    addDisk("sdb", "8:16");
    addDisk("sdc", "8:32");
    addPartition("sda", "sda1", "8:1");
    addPartition("sdb", "sdb2", "8:18");
    addPartition("sdc", "sdc1", "8:33");
    // A chain of three steps for the second case: dm-0 lies on md0, md0 on the partition sdb2, and
    // that in the folder of sdb, disk 1.
    addStacked("md0", "9:0", {"sdb2"});
    addStacked("dm-0", "254:0", {"md0"});
    addDisk("sdd", "8:48");
    addStacked("md1", "9:1", {"sdd"});
    // The partition lies in the folder of an array, not of a drive. The way to disk 3 goes up from
    // md1p1 to md1 first and then through its slaves to sdd.
    addPartition("md1", "md1p1", "259:1");

    struct Case {
        const char *name;
        std::string line;
        int expected;
    };
    // The device number normally leads to the disk. 0:33 has no entry in dev/block, so for btrfs
    // only the source field /dev/sdc1 is left to go by. An overlay has neither, and the answer is
    // -1 with ST_OK: known to be on no disk, which is not a failure.
    const Case cases[] = {
        {"partition", "8:1 / / rw - ext4 /dev/sda1 rw", 0},
        {"dm on md on a partition", "254:0 / / rw - ext4 /dev/mapper/vg-root rw", 1},
        {"btrfs with an anonymous device number", "0:33 / / rw - btrfs /dev/sdc1 rw", 2},
        {"partition of an md array on a whole disk", "259:1 / / rw - ext4 /dev/md1p1 rw", 3},
        {"overlay root lies on no disk", "0:50 / / rw - overlay overlay rw", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The /sys line comes first and also has "/" as its root field. Taking that field for the
        // mount point would pick the wrong line.
        mounts({"0:22 / /sys rw - sysfs sysfs rw", c.line});
        // A new object for each case, and no listDisks() before the question: systemDisk() has to
        // number the disks by itself.
        DiskEnumeration e(src);
        // 99 is neither a disk number here nor -1, so each expected value must have been written
        // by the call.
        int number = 99;
        EXPECT_EQ(e.systemDisk(&number), ST_OK);
        EXPECT_EQ(number, c.expected);
    }

    // The last mount on "/" is the one in effect.
    mounts({"8:1 / / rw - ext4 /dev/sda1 rw", "8:33 / / rw - ext4 /dev/sdc1 rw"});
    DiskEnumeration e(src);
    int number = 99;
    EXPECT_EQ(e.systemDisk(&number), ST_OK);
    EXPECT_EQ(number, 2);
}

TEST_F(FakeSysfs, SystemDiskFailsWithoutAMountTable)
{
    addDisk("sda", "8:0");
    DiskEnumeration e(src);
    int number = 99;
    ::testing::internal::CaptureStderr();
    // There is no mount table yet. The next call finds one without an entry for "/", and the same
    // object sees the new file, so the failure is not remembered.
    EXPECT_EQ(e.systemDisk(&number), ERR_NOT_SUPPORTED);
    mounts({"0:22 / /sys rw - sysfs sysfs rw"});
    EXPECT_EQ(e.systemDisk(&number), ERR_NOT_SUPPORTED);
    // Both are the system directory being unavailable: the same error line each time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[--ZELERR--] GetSystemDirectory Error,Can't find System logic!\n"
              "[--ZELERR--] GetSystemDirectory Error,Can't find System logic!\n");
    EXPECT_EQ(number, 99);
}

TEST_F(FakeSysfs, VolumesAreTheMountedPartitionsOfTheDisk)
{
    addDisk("sda", "8:0");
    addDisk("sdb", "8:16");
    addPartition("sda", "sda1", "8:1");
    addPartition("sda", "sda2", "8:2");
    // Added out of order and with a two-digit number, so that sorting by digits rather than by
    // value would show: as text, sda10 comes before sda2.
    addPartition("sda", "sda10", "8:10");
    addPartition("sda", "sda3", "8:3");
    addPartition("sdb", "sdb1", "8:17");
    const std::string a10 = mountDir("a10"), a2 = mountDir("a 2"), a1 = mountDir("a1"), b1 = mountDir("b1");
    std::string escaped = a2;
    // The mount table writes a space inside a path as the octal escape \040. The volume must come
    // back with the real space, or its path would lead nowhere.
    escaped.replace(escaped.find(' '), 1, "\\040");
    // The second line has the optional field shared:1 before the dash, so type and source have to
    // be found from the dash and not by a fixed position. The fourth mounts a subfolder of sda1 a
    // second time, at the point where sdb1 is mounted as well.
    mounts({"8:10 / " + a10 + " rw - ext4 /dev/sda10 rw", "8:2 / " + escaped + " rw shared:1 - vfat /dev/sda2 rw",
            "8:1 / " + a1 + " rw - ext4 /dev/sda1 rw", "8:1 /sub " + b1 + " rw - ext4 /dev/sda1 rw",
            "8:17 / " + b1 + " rw - ext4 /dev/sdb1 rw"});

    DiskEnumeration e(src);
    e.listDisks();
    std::vector<VolumeEntry> vols;
    ASSERT_EQ(e.volumes(0, vols), ST_OK);
    // Three of the four partitions of sda: sda3 is not mounted and is left out.
    ASSERT_EQ(vols.size(), 3u);
    EXPECT_EQ(vols[0].name, "sda1");
    EXPECT_EQ(vols[0].mountPoint, a1); // the first mount of a partition counts
    EXPECT_EQ(vols[1].name, "sda2");
    EXPECT_EQ(vols[1].mountPoint, a2);
    EXPECT_EQ(vols[2].name, "sda10");
    for (const auto &v : vols) {
        // The sizes are those of the file system that really holds the temporary folder, so only
        // their relation can be checked. Free space includes blocks reserved for root, available
        // space does not, hence total >= free >= available.
        EXPECT_GT(v.totalBytes, 0u) << v.name;
        EXPECT_GE(v.totalBytes, v.freeBytes);
        EXPECT_GE(v.freeBytes, v.availableBytes);
    }

    ASSERT_EQ(e.volumes(1, vols), ST_OK);
    ASSERT_EQ(vols.size(), 1u);
    EXPECT_EQ(vols[0].name, "sdb1");
    // An unknown number is no error. The list still held sdb1 from the call before, so it has to
    // be emptied as well.
    ASSERT_EQ(e.volumes(7, vols), ST_OK);
    EXPECT_TRUE(vols.empty());

    // Without the mount table nobody can tell what is mounted. That is an error, unlike a disk
    // with no mounted volumes, which gives ST_OK and an empty list.
    std::remove(src.mountInfo.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(e.volumes(0, vols), ERR_LOGICAL_DRIVES);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Get Logical Drives Fail!!"), std::string::npos);
}

TEST_F(FakeSysfs, VolumesStackedOnTheDiskAndWholeDiskFileSystems)
{
    // sda: an unencrypted /boot, and LUKS (dm-0) on sda2 carrying LVM volumes dm-1 (mounted) and
    // dm-2 (swap, not mounted); sda3 is not mounted at all.
    addDisk("sda", "8:0");
    addPartition("sda", "sda1", "8:1");
    addPartition("sda", "sda2", "8:2");
    addPartition("sda", "sda3", "8:3");
    // Two layers above sda2: dm-1 is reached only through dm-0, so looking one level up from the
    // partition would miss it.
    addStacked("dm-0", "254:0", {"sda2"});
    addStacked("dm-1", "254:1", {"dm-0"});
    addStacked("dm-2", "254:2", {"dm-0"});
    // sdb: a file system on the whole disk.
    addDisk("sdb", "8:16");
    // sdc and sdd: a RAID 1 of one partition each.
    addDisk("sdc", "8:32");
    addDisk("sdd", "8:48");
    addPartition("sdc", "sdc1", "8:33");
    addPartition("sdd", "sdd1", "8:49");
    addStacked("md0", "9:0", {"sdc1", "sdd1"});
    // sde: LUKS on the whole disk, not open for a mount.
    addDisk("sde", "8:64");
    addStacked("dm-3", "254:3", {"sde"});

    const std::string boot = mountDir("boot"), rootDir = mountDir("root"), data = mountDir("data"),
                      raid = mountDir("raid"), rootBind = mountDir("bind");
    // The fifth line mounts a folder of dm-1 once more and must not add a second volume. The tmpfs
    // line belongs to no disk at all.
    mounts({"254:1 / " + rootDir + " rw - ext4 /dev/mapper/vg-root rw", "8:1 / " + boot + " rw - ext2 /dev/sda1 rw",
            "8:16 / " + data + " rw - xfs /dev/sdb rw", "9:0 / " + raid + " rw - ext4 /dev/md0 rw",
            "254:1 /srv " + rootBind + " rw - ext4 /dev/mapper/vg-root rw", "0:40 / /run rw - tmpfs tmpfs rw"});

    struct Case {
        int disk;
        std::vector<std::pair<std::string, std::string>> volumes; // name, mount point
    };
    // Entries are sorted by name, which puts dm-1 before sda1 although it lies on sda2. The mirror
    // shows up under both of its disks. Disk 4 carries dm-3, but nothing mounts that, so its list
    // is empty.
    const Case cases[] = {
        {0, {{"dm-1", rootDir}, {"sda1", boot}}},
        {1, {{"sdb", data}}},
        {2, {{"md0", raid}}},
        {3, {{"md0", raid}}},
        {4, {}},
    };
    DiskEnumeration e(src);
    EXPECT_EQ(names(e.listDisks()), "0:/dev/sda 1:/dev/sdb 2:/dev/sdc 3:/dev/sdd 4:/dev/sde");
    for (const auto &c : cases) {
        SCOPED_TRACE("disk " + std::to_string(c.disk));
        std::vector<VolumeEntry> vols;
        ASSERT_EQ(e.volumes(c.disk, vols), ST_OK);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto &v : vols) {
            got.emplace_back(v.name, v.mountPoint);
            EXPECT_GT(v.totalBytes, 0u) << v.name; // statvfs of the mount point
        }
        EXPECT_EQ(got, c.volumes);
    }
}

// The two extension exports over the Linux backend, with its enumeration on the fake tree.
TEST_F(FakeSysfs, SystemDiskAndMountPointExports)
{
    addDisk("sda", "8:0");
    addDisk("sdb", "8:16");
    addPartition("sdb", "sdb1", "8:17");
    addPartition("sdb", "sdb2", "8:18");
    // The root lies on dm-0, which lies on sdb2, so the system disk is sdb with number 1 and not
    // simply the first disk.
    addStacked("dm-0", "254:0", {"sdb2"});
    const std::string boot = mountDir("boot"), rootDir = mountDir("root");
    mounts({"254:0 / / rw - ext4 /dev/mapper/root rw", "254:0 / " + rootDir + " rw - ext4 /dev/mapper/root rw",
            "8:17 / " + boot + " rw - vfat /dev/sdb1 rw"});

    DiskEnumeration enumeration(src);
    ostra::testing::FakeKernel kernel;
    setBackendForTesting(std::make_unique<linuxdev::LinuxBackend>(kernel, enumeration));
    // Declared after the kernel and the enumeration and so destroyed before them: the backend
    // built from the two is taken out while both still exist.
    struct Restore {
        ~Restore() { setBackendForTesting(nullptr); }
    } restore;
    // The cached system disk number outlives a test. Starting from a clean state makes the check
    // of it at the end independent of the tests that ran earlier.
    resetSystemDiskForTesting();

    int number = 99;
    EXPECT_EQ(ostra_get_system_disk_number(&number), ST_OK);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(ostra_get_system_disk_number(nullptr), ERR_NULL_ARG);

    char path[64];
    // With no zero byte in the buffer beforehand, the string compares only equal if the export
    // writes the terminator too.
    std::memset(path, 'x', sizeof(path));
    EXPECT_EQ(ostra_get_volume_mountpoint(1, "dm-0", path, sizeof(path)), ST_OK);
    EXPECT_STREQ(path, "/"); // the first mount counts
    EXPECT_EQ(ostra_get_volume_mountpoint(1, "sdb1", path, sizeof(path)), ST_OK);
    EXPECT_EQ(std::string(path), boot);
    // The size equals the length of the text and leaves no room for the terminating zero. One byte
    // more would do.
    EXPECT_EQ(ostra_get_volume_mountpoint(1, "sdb1", path, static_cast<int>(boot.size())), ERR_BUFFER_SIZE);
    EXPECT_EQ(std::string(path), boot); // untouched by the refusal
    EXPECT_EQ(ostra_get_volume_mountpoint(1, "sdb2", path, sizeof(path)), ERR_NOT_SUPPORTED); // held, not mounted
    EXPECT_EQ(ostra_get_volume_mountpoint(0, "sdb1", path, sizeof(path)), ERR_NOT_SUPPORTED); // another disk's

    // A root on no listed drive, then no mount table at all.
    mounts({"0:50 / / rw - overlay overlay rw"});
    // The enumeration itself answers this case with ST_OK and -1. The export turns that into
    // ERR_NOT_SUPPORTED and keeps -1 away from the caller, whose number stays as it was.
    number = 99;
    EXPECT_EQ(ostra_get_system_disk_number(&number), ERR_NOT_SUPPORTED);
    EXPECT_EQ(number, 99);
    std::remove(src.mountInfo.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostra_get_system_disk_number(&number), ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_get_volume_mountpoint(1, "sdb1", path, sizeof(path)), ERR_LOGICAL_DRIVES);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[--ZELERR--] GetSystemDirectory Error,Can't find System logic!\n"), std::string::npos) << err;
    EXPECT_EQ(number, 99);
    EXPECT_EQ(systemDiskNumber(), -1); // the enumeration's cached number is its own
}

TEST_F(FakeSysfs, BusFromTheDevicePath)
{
    // What decides is a whole path component with a number, such as usb2 or ata1. The first path
    // also has a SCSI host and target, yet USB wins. The sdc path has those without an ata
    // component, so it is Other and not taken for SATA.
    const std::pair<const char *, StorageBus> cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", StorageBus::Usb},
        {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", StorageBus::Nvme},
        {"/sys/devices/virtual/nvme-subsystem/nvme-subsys0/nvme0n1", StorageBus::Nvme},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", StorageBus::Sata},
        {"/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", StorageBus::Other},
        {"/sys/devices/pci0000:00/0000:00:1f.2/host3/target3:0:0/3:0:0:0/block/sdc", StorageBus::Other},
        {"/sys/devices/platform/usbhost/data/block/sdx", StorageBus::Other}, // "usbhost" is no hub
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DiskEnumeration::busOfDevicePath(c.first), c.second) << c.first;
    }
}

TEST_F(FakeSysfs, StorageBusQueryErrors)
{
    DiskEnumeration e(src);
    // Preset to a real bus value, so that the last check can tell that neither failure wrote to
    // it.
    StorageBus bus = StorageBus::Usb;
    int osError = 0;
    EXPECT_EQ(e.storageBus((root + "/no-such-disk").c_str(), &bus, &osError), ERR_OPEN);
    EXPECT_EQ(osError, ENOENT);
    write(root + "/plain-file", "x");
    // The file opens, so the failure comes one step later than for the missing path: it is no
    // block device, and the bus cannot be asked for.
    EXPECT_EQ(e.storageBus((root + "/plain-file").c_str(), &bus, &osError), ERR_IOCTL);
    EXPECT_EQ(osError, ENOTBLK);
    EXPECT_EQ(bus, StorageBus::Usb);
}

TEST_F(FakeSysfs, PcieLinkWidthOfTheDisksController)
{
    addBlock("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "259:0", 100);
    // The device link leads from the namespace to its controller nvme0. That one's entry in
    // class/nvme leads on to the PCI function, where the link width is kept.
    link(root + "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", resolvedBlock("nvme0n1") + "/device");
    addBlock("nvme1n1", "pci0000:00/0000:00:1c.0/0000:3e:00.0/nvme/nvme1", "259:1", 100);
    addBlock("nvme2n1", "virtual/nvme-subsystem/nvme-subsys2", "259:2", 100);
    mkdirs(root + "/devices/virtual/nvme-subsystem/nvme-subsys2");
    // With multipath the device link ends at the subsystem, which has no PCI link of its own. The
    // name nvme2n1 gives controller nvme2, and the folder made for it below has the width 2.
    link(root + "/devices/virtual/nvme-subsystem/nvme-subsys2", resolvedBlock("nvme2n1") + "/device");
    addDisk("sda", "8:0");
    mkdirs(root + "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0");
    write(root + "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/current_link_width", "4");
    mkdirs(root + "/class/nvme/nvme0");
    link(root + "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0", root + "/class/nvme/nvme0/device");
    mkdirs(root + "/class/nvme/nvme2/device");
    write(root + "/class/nvme/nvme2/device/current_link_width", "2");

    DiskEnumeration e(src);
    EXPECT_EQ(names(e.listDisks()), "0:/dev/nvme0n1 1:/dev/nvme1n1 2:/dev/nvme2n1 3:/dev/sda");
    EXPECT_EQ(e.pcieLinkWidth(0), 4);
    EXPECT_EQ(e.pcieLinkWidth(1), 0); // no link data
    EXPECT_EQ(e.pcieLinkWidth(2), 2); // multipath: the controller follows from the name
    // A SATA disk has no NVMe controller to ask, and 9 is no listed disk. Both give 0, the same
    // answer as for missing link data.
    EXPECT_EQ(e.pcieLinkWidth(3), 0);
    EXPECT_EQ(e.pcieLinkWidth(9), 0);
}

// A sanitize reaches the namespaces in its controller's class/nvme folder: the block devices there,
// and with native multipath the heads of the path nodes (nvme2c2n1 is a path of nvme2n1).
TEST_F(FakeSysfs, NamespacesOfOneControllerAreThoseInItsFolder)
{
    // Controllers 2 and 3 both have a path to the subsystem of nvme2n1, so the folder nvme3 holds
    // a node whose head is named after 2. The entries device and ng3n1, a character device, are no
    // block namespaces and must not count as any.
    for (const char *entry : {"nvme0/nvme0n1", "nvme0/nvme0n2", "nvme0/device", "nvme1/nvme1n1", "nvme2/nvme2c2n1",
                              "nvme2/nvme2c2n2", "nvme3/nvme2c3n1", "nvme3/ng3n1"}) {
        mkdirs(root + "/class/nvme/" + std::string(entry));
    }
    struct Case {
        const char *first;
        const char *second;
        bool same;
    };
    const Case cases[] = {
        {"/dev/nvme0n1", "/dev/nvme0n2", true},  {"/dev/nvme0n2", "/dev/nvme0n1", true},
        {"/dev/nvme0n1", "/dev/nvme0n1", true},  // a namespace shares its controller with itself
        {"/dev/nvme0n1", "/dev/nvme1n1", false}, // another controller
        {"/dev/nvme2n1", "/dev/nvme2n2", true},  // multipath: both through controller 2
        {"/dev/nvme2n2", "/dev/nvme2n1", true},  {"/dev/nvme0n1", "/dev/nvme2n1", false},
        {"/dev/nvme0n1", "/dev/nvme9n1", false}, // in no controller's folder
        {"/dev/sda", "/dev/sda", false},         // no NVMe namespace
        {"/dev/sda", "/dev/nvme0n1", false},
    };
    DiskEnumeration e(src);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        // Starting from the opposite of the expected answer shows that the call writes its result
        // in every case, also where the answer is false because a name is in no folder. Those
        // cases are still ST_OK.
        bool same = !c.same;
        int osError = 0;
        ASSERT_EQ(e.sameController(c.first, c.second, &same, &osError), ST_OK);
        EXPECT_EQ(same, c.same);
    }
}

TEST_F(FakeSysfs, OneDiskByWhatItIsNotByItsPath)
{
    // Files stand in for device nodes here: the same inode through another path is one disk. (Block
    // devices compare their device numbers and the drives' WWN or serial; the QEMU guest checks them.)
    write(root + "/a.img", "a");
    write(root + "/b.img", "b");
    link(root + "/a.img", root + "/again.img");
    DiskEnumeration e(src);
    bool same = false;
    int osError = 0;
    ASSERT_EQ(e.sameDisk(root + "/a.img", root + "/again.img", &same, &osError), ST_OK);
    EXPECT_TRUE(same);
    // The variable is still true from the comparison before, so the false below must come from
    // this call.
    ASSERT_EQ(e.sameDisk(root + "/a.img", root + "/b.img", &same, &osError), ST_OK);
    EXPECT_FALSE(same);
    EXPECT_EQ(e.sameDisk(root + "/a.img", root + "/missing.img", &same, &osError), ERR_OPEN);
    EXPECT_EQ(osError, ENOENT);
}

TEST_F(FakeSysfs, SystemPartitionAndWhatKeepsACloneTargetBusy)
{
    addDisk("sda", "8:0");
    addPartition("sda", "sda1", "8:1");
    // Overwrites the 1 that addPartition() wrote, so that the system partition has a number no
    // other partition here shares.
    write(addPartition("sda", "sda2", "8:2") + "/partition", "2");
    addDisk("sdb", "8:16");
    addPartition("sdb", "sdb1", "8:17");
    const std::string sdb3 = addPartition("sdb", "sdb3", "8:19");
    addStacked("dm-0", "254:0", {"sdb3"});
    // addStacked() makes only the links from a device down to its slaves. The kernel also links
    // the way up, from the partition to its holder, and this adds it by hand.
    mkdirs(sdb3 + "/holders");
    link(root + "/class/block/dm-0", sdb3 + "/holders/dm-0");
    addDisk("sdc", "8:32");
    addPartition("sdc", "sdc1", "8:33");
    const std::string data = mountDir("data");

    mounts({"8:2 / / rw - ext4 /dev/sda2 rw", "8:17 / " + data + " rw - ext4 /dev/sdb1 rw"});
    DiskEnumeration e(src);
    int number = 0;
    EXPECT_EQ(e.systemPartition(&number), ST_OK);
    EXPECT_EQ(number, 2);
    // sdb3 is in use at the same time through dm-0, but the mounted sdb1 is the one named.
    EXPECT_EQ(e.busyPartition("/dev/sdb"), "sdb1"); // mounted
    EXPECT_EQ(e.busyPartition("/dev/sdc"), "");
    // Laid out like /proc/swaps, with a heading line before the entries. Up to here the file was
    // missing, and the check just above shows that this counts as no swap in use.
    write(src.swaps, "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/dev/sdc1  partition\t1048572\t\t0\t\t-2\n");
    EXPECT_EQ(e.busyPartition("/dev/sdc"), "sdc1"); // swap
    std::remove(src.swaps.c_str());

    mounts({"254:0 / / rw - ext4 /dev/mapper/root rw"});
    // sdb1 is not in the new mount table any more, which leaves the held partition as the one to
    // name.
    EXPECT_EQ(e.busyPartition("/dev/sdb"), "sdb3"); // held by a stacked device
    number = 0;
    EXPECT_EQ(e.systemPartition(&number), ERR_NOT_SUPPORTED); // a root that is no partition
    EXPECT_EQ(number, 0);

    // The whole-disk open that finds a partition in use names it.
    ostra::testing::FakeKernel kernel;
    linuxdev::LinuxBackend backend(kernel, e);
    ostra::testing::KernelAnswer busy;
    // The fake kernel answers the open as the system call does when the disk is in use: -1 with
    // EBUSY. The backend then asks the enumeration for the name, which is sdb3 under the current
    // mount table.
    busy.ret = -1;
    busy.err = EBUSY;
    kernel.answers.push_back(busy);
    DEVICE_HANDLE handle = nullptr;
    std::string name;
    int osError = 0;
    EXPECT_EQ(backend.openExclusive("/dev/sdb", &handle, name, &osError), ERR_BUSY);
    EXPECT_EQ(osError, EBUSY);
    EXPECT_EQ(name, "sdb3");
    EXPECT_EQ(handle, OSTRA_INVALID_HANDLE);
    // A single open and no second try without the flag. For a block device O_EXCL makes the kernel
    // refuse while the disk or a partition of it is in use.
    ASSERT_EQ(kernel.requests.size(), 1u);
    EXPECT_NE(kernel.requests[0].flags & O_EXCL, 0);
}

// The stable name of a disk is its by-id link that a person recognises: model and serial before the
// WWN and EUI links, never a partition's or another disk's link.
TEST_F(FakeSysfs, StableNameIsTheByIdLinkOfTheBusModelAndSerial)
{
    // Files stand in for the device nodes; by-id links point at them as udev's relative links do.
    mkdirs(root + "/dev/disk/by-id");
    // Each node is a file of its own, so two links belong to the same disk only if they end at the
    // same file.
    for (const char *node : {"sda", "sda1", "nvme0n1", "sdb"}) {
        write(root + "/dev/" + node, node);
    }
    const std::string byId = root + "/dev/disk/by-id/";
    // sda has a model link and a WWN link, and the model link of its partition differs only by the
    // -part1 ending. nvme0n1 has two identifier links and two model links, one of them with _1 at
    // the end. The plain one is expected.
    const struct {
        const char *name;
        const char *node;
    } links[] = {
        {"wwn-0x5002538e40a1b2c3", "sda"},
        {"ata-Lab_SSD_256G_LABSYS0001", "sda"},
        {"ata-Lab_SSD_256G_LABSYS0001-part1", "sda1"},
        {"nvme-eui.0025388b91b2c3d4", "nvme0n1"},
        {"nvme-nvme.144d-5333-4c-00000001", "nvme0n1"},
        {"nvme-Lab_NVMe_SSD_8G_LABNVME0002", "nvme0n1"},
        {"nvme-Lab_NVMe_SSD_8G_LABNVME0002_1", "nvme0n1"},
    };
    for (const auto &l : links) {
        // The target is relative to the folder of the link: from dev/disk/by-id, ../../sda is
        // dev/sda.
        link(std::string("../../") + l.node, byId + l.name);
    }
    // Set before the enumeration is built from these sources.
    src.byIdDir = root + "/dev/disk/by-id";
    DiskEnumeration e(src);
    const struct {
        std::string path;
        std::string stable;
    } cases[] = {
        {root + "/dev/sda", byId + "ata-Lab_SSD_256G_LABSYS0001"},
        {root + "/dev/nvme0n1", byId + "nvme-Lab_NVMe_SSD_8G_LABNVME0002"},
        {root + "/dev/sdb", ""},     // no link of its own
        {root + "/dev/missing", ""}, // no such node
    };
    for (const auto &c : cases) {
        EXPECT_EQ(e.stableName(c.path), c.stable) << c.path;
    }
    // Only a WWN link: that one.
    std::remove((byId + "ata-Lab_SSD_256G_LABSYS0001").c_str());
    // The same object is asked again after the link is gone and finds the next best one, so the
    // earlier answer was not kept.
    EXPECT_EQ(e.stableName(root + "/dev/sda"), byId + "wwn-0x5002538e40a1b2c3");
}
