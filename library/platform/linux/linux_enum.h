/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Linux lookups behind the enumeration part of the backend: whole disks, the system disk, mounted
// volumes, the storage bus and the PCIe link width, from sysfs and the mount table.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace ostra::linuxdev {

// Where the kernel's view is read from; tests point these at a fake tree in a temporary folder.
struct EnumerationSources {
    std::string sysRoot = "/sys";
    std::string mountInfo = "/proc/self/mountinfo";
    std::string swaps = "/proc/swaps";
    std::string byIdDir = "/dev/disk/by-id";
};

// Whole disks and their drive numbers. A number (0..25) is given to a disk when it is first seen,
// the lowest free one, and stays with it while the disk is present, so that a number names the same
// drive across refreshes. A disk is known by its kernel name and its diskseq, so a different medium
// that reuses a name gets a new number.
class DiskEnumeration {
public:
    explicit DiskEnumeration(EnumerationSources sources = {});

    std::vector<DiskEntry> listDisks();
    // ST_OK with -1 when the root file system lies on none of the listed disks (a network or
    // overlay root); ERR_NOT_SUPPORTED when the mount table cannot be read.
    int systemDisk(int *number);
    // The mounted block devices on the disk, by kernel name: the whole disk, its partitions, and the
    // dm and md devices stacked on them. ERR_LOGICAL_DRIVES when the mount table cannot be read; an
    // unknown number has no volumes.
    int volumes(int diskNumber, std::vector<VolumeEntry> &out);
    // ERR_OPEN when the path does not open, ERR_IOCTL when it is not a block device known to sysfs.
    int storageBus(const char *path, StorageBus *bus, int *osError);
    int pcieLinkWidth(int diskNumber);
    // The /dev/disk/by-id link of a whole disk (by its /dev path): of the links that resolve to it,
    // the one of the bus, model and serial (ata-, nvme-, usb-, scsi-) first, then wwn- and the EUI or
    // NGUID ones, the shortest of a kind; "" when none does.
    std::string stableName(const std::string &devicePath);
    // The partition number of the root file system when it is a partition of a listed disk;
    // ERR_NOT_SUPPORTED otherwise (a dm, md or network root) or when the mount table cannot be read.
    int systemPartition(int *number);
    // Why a whole disk (by its /dev path) is busy: the first of its partitions that is mounted, used
    // as swap, or held by another block device (dm, md), by kernel name; empty when none is.
    std::string busyPartition(const std::string &diskPath);

    // Whether two paths name one disk: the same block device number (or, for files, the same
    // inode), or disks reporting the same WWN, or the same model and serial number (one disk seen
    // twice through multipath). ERR_OPEN with osError set when a path cannot be examined.
    int sameDisk(const std::string &first, const std::string &second, bool *same, int *osError);

    // Whether two disks (by their /dev paths) are namespaces of one NVMe controller: both among the
    // nvme<c>n<n> devices (or the heads of the multipath nodes nvme<s>c<c>n<n>) in one
    // class/nvme/nvme<c> folder. A namespace shares its controller with itself; other disks with none.
    int sameController(const std::string &first, const std::string &second, bool *same, int *osError);

    // The bus of the block device whose sysfs folder (resolved) is given.
    static StorageBus busOfDevicePath(const std::string &resolvedSysfsPath);

private:
    struct Known {
        std::string name;
        std::string diskseq;
        int number;
        uint64_t sizeBytes;
    };

    void refresh();
    std::string nameOf(int number) const;
    int numberOf(const std::string &name) const;

    EnumerationSources src_;
    std::vector<Known> known_;
    std::mutex mutex_;
};

// The process's enumeration over the real /sys and /proc/self/mountinfo.
DiskEnumeration &systemEnumeration();

} // namespace ostra::linuxdev
