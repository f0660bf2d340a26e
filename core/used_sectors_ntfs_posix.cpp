// SPDX-License-Identifier: GPL-3.0-or-later
// NTFS through the ntfs-3g library, mounted read-only (and without its usual repairs) on a device
// of our own over a PartitionReader: its cluster bitmap marks every cluster in use, metadata files
// included. The backup boot sector behind the last cluster is counted by the caller, as all that
// lies past the file system.
#include "used_sectors_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The library's headers look for these of its own configuration.
#define HAVE_STDINT_H 1
#define HAVE_STDDEF_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_SYS_STAT_H 1
extern "C" {
#include <ntfs-3g/types.h>

#include <ntfs-3g/attrib.h>
#include <ntfs-3g/device.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/logfile.h>
#include <ntfs-3g/volume.h>
}
// Its support header defines these as macros.
#undef min
#undef max

namespace core::migration {

namespace {

// Presents a sector source to ntfs-3g as a block device and turns the volume's cluster bitmap into
// ranges of used sectors. The device structure's private pointer leads every callback back to one
// Device, which holds the source and the current position for sequential reads; opening for
// writing and every write fail with EROFS. The entry point mounts through these callbacks,
// requires whole-sector clusters and a clean volume, and only then walks the bitmap. A failure at
// any step ends in false, and the mount is undone on the way out.
struct Device {
    SectorSource *reader = nullptr;
    s64 position = 0;
};

Device &deviceOf(struct ntfs_device *dev)
{
    return *static_cast<Device *>(dev->d_private);
}

int openDevice(struct ntfs_device *dev, int flags)
{
    // Only the access mode is compared, so other flags combined with O_RDONLY do not cause a
    // refusal.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EROFS;
        return -1;
    }
    // The library keeps the open and read-only states as flags on the device, and the open
    // callback has to set them itself.
    NDevSetOpen(dev);
    NDevSetReadOnly(dev);
    return 0;
}

int closeDevice(struct ntfs_device *dev)
{
    NDevClearOpen(dev);
    return 0;
}

// Reads at an absolute offset and leaves the position alone; the sequential read builds on it. The
// count is cut at the end of the source: with 1000 bytes in all, 200 wanted at 900 gives 100, and
// an offset of 1000 or more gives 0, the usual end-of-file answer.
s64 preadDevice(struct ntfs_device *dev, void *buf, s64 count, s64 offset)
{
    Device &d = deviceOf(dev);
    if (count < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto total = static_cast<s64>(d.reader->bytes());
    if (offset >= total) {
        return 0;
    }
    const s64 n = std::min(count, total - offset);
    // The source reports only success or failure, so a failed read becomes EIO and no partial
    // count is returned.
    if (!d.reader->read(static_cast<uint64_t>(offset), buf, static_cast<size_t>(n))) {
        errno = EIO;
        return -1;
    }
    return n;
}

s64 seekDevice(struct ntfs_device *dev, s64 offset, int whence)
{
    Device &d = deviceOf(dev);
    const auto total = static_cast<s64>(d.reader->bytes());
    // An unknown whence gives a base of -1, which the next check turns into EINVAL. With 1000
    // bytes in all, SEEK_END and -100 lead to 900. A position past the end is accepted; a read
    // there returns 0.
    const s64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d.position : whence == SEEK_END ? total : -1;
    if (base < 0 || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    d.position = base + offset;
    return d.position;
}

s64 readDevice(struct ntfs_device *dev, void *buf, s64 count)
{
    Device &d = deviceOf(dev);
    const s64 n = preadDevice(dev, buf, count, d.position);
    // The position moves by what was really read, and stays put at the end or after an error.
    if (n > 0) {
        d.position += n;
    }
    return n;
}

s64 refuseWrite(struct ntfs_device *, const void *, s64)
{
    errno = EROFS;
    return -1;
}

s64 refusePwrite(struct ntfs_device *, const void *, s64, s64)
{
    errno = EROFS;
    return -1;
}

int syncNothing(struct ntfs_device *)
{
    return 0;
}

int statDevice(struct ntfs_device *dev, struct stat *buf)
{
    // Only the type and size are filled in; zeroing first keeps the other fields from holding
    // stray stack data.
    std::memset(buf, 0, sizeof(*buf));
    buf->st_mode = S_IFBLK;
    buf->st_size = static_cast<off_t>(deviceOf(dev).reader->bytes());
    return 0;
}

int noIoctl(struct ntfs_device *, unsigned long, void *)
{
    // ENOTTY is the customary errno for a request that a device does not support.
    errno = ENOTTY;
    return -1;
}

struct ntfs_device_operations makeOperations()
{
    // Value-initialised, so a callback not assigned below is null; assigning by name keeps this
    // independent of the order of the library's fields.
    struct ntfs_device_operations ops {};
    ops.open = openDevice;
    ops.close = closeDevice;
    ops.seek = seekDevice;
    ops.read = readDevice;
    ops.write = refuseWrite;
    ops.pread = preadDevice;
    ops.pwrite = refusePwrite;
    ops.sync = syncNothing;
    ops.stat = statDevice;
    ops.ioctl = noIoctl;
    return ops;
}

// The device refers to this table for as long as it exists, hence static storage. It holds no
// state of a single device, so all calls can share it.
struct ntfs_device_operations operations = makeOperations();

// Walks the bitmap in 64 KiB pieces, 524288 clusters each, and joins neighbouring set bits into
// inclusive sector ranges. After a failed read, use may already hold some of the ranges.
bool bitmapUse(ntfs_volume *vol, FsUse &use, std::string &why)
{
    // The caller has checked that clusters are whole sectors, so this is exact and at least 1:
    // 4096-byte clusters give 8.
    const uint64_t perCluster = vol->cluster_size / kSectorBytes;
    const auto clusters = static_cast<uint64_t>(vol->nr_clusters);
    std::vector<uint8_t> bits(1u << 16);
    // The run state lives outside the loop so that a run crossing from one piece into the next
    // stays one range.
    bool inRun = false;
    uint64_t runStart = 0;
    for (uint64_t byte = 0; byte * 8 < clusters; byte += bits.size()) {
        // Rounded up to whole bytes: 10 clusters need 2 bytes. The loop below stops at the cluster
        // count, so the 6 spare bits of the last byte are ignored.
        const s64 want = static_cast<s64>(std::min<uint64_t>(bits.size(), (clusters + 7) / 8 - byte));
        if (ntfs_attr_pread(vol->lcnbmp_na, static_cast<s64>(byte), want, bits.data()) != want) {
            why = "the NTFS cluster bitmap cannot be read";
            return false;
        }
        for (uint64_t i = 0; i < static_cast<uint64_t>(want) * 8 && (byte * 8 + i) < clusters; ++i) {
            // The lowest bit of a byte stands for its lowest-numbered cluster.
            const bool set = (bits[i / 8] >> (i % 8) & 1) != 0;
            const uint64_t lcn = byte * 8 + i;
            if (set && !inRun) {
                runStart = lcn;
                inRun = true;
            } else if (!set && inRun) {
                // lcn is the first free cluster after the run. With 8 sectors per cluster,
                // clusters 3 to 5 in use and 6 free give sectors 24 to 47.
                use.used.push_back({runStart * perCluster, lcn * perCluster - 1});
                inRun = false;
            }
        }
    }
    // A run that reaches the last cluster has no free cluster after it to end it, so it is closed
    // here.
    if (inRun) {
        use.used.push_back({runStart * perCluster, clusters * perCluster - 1});
    }
    use.fsSectors = clusters * perCluster;
    return true;
}

// A volume marked dirty, or whose $LogFile holds records not yet applied, may have allocations that
// its bitmap on disk lacks.
bool volumeClean(ntfs_volume *vol, std::string &why)
{
    if ((vol->flags & VOLUME_IS_DIRTY) != 0) {
        why = "the NTFS volume is marked dirty";
        return false;
    }
    ntfs_inode *ni = ntfs_inode_open(vol, FILE_LogFile);
    ntfs_attr *na = ni != nullptr ? ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0) : nullptr;
    RESTART_PAGE_HEADER *rp = nullptr;
    // Each step runs only if the one before succeeded, so a log that cannot be opened or checked
    // counts as not clean.
    const bool clean = na != nullptr && ntfs_check_logfile(na, &rp) && ntfs_is_logfile_clean(na, rp);
    // The check hands over an allocated restart page; rp is still null if it never got that far,
    // which free accepts.
    std::free(rp);
    // The attribute was opened on the inode, so it is closed first.
    if (na != nullptr) {
        ntfs_attr_close(na);
    }
    if (ni != nullptr) {
        ntfs_inode_close(ni);
    }
    if (!clean) {
        why = "the NTFS volume's $LogFile is not clean (it is in use, or was not shut down cleanly)";
    }
    return clean;
}

} // namespace

bool ntfsUse(SectorSource &reader, FsUse &use, std::string &why)
{
    // The device keeps a pointer to this local, so it must outlive the mount; both ways out below
    // release the device before returning.
    Device state{&reader, 0};
    struct ntfs_device *dev = ntfs_device_alloc("tarnwell-raw", 0, &operations, &state);
    if (dev == nullptr) {
        why = "no memory for the NTFS device";
        return false;
    }
    ntfs_volume *vol = ntfs_device_mount(dev, static_cast<ntfs_mount_flags>(NTFS_MNT_RDONLY | NTFS_MNT_FORENSIC));
    if (vol == nullptr) {
        // errno is read before the device is freed, as freeing could change it.
        why = std::string("the NTFS volume cannot be opened: ") + std::strerror(errno);
        ntfs_device_free(dev);
        return false;
    }
    // The order matters: the size checks come before the division in bitmapUse, and the bitmap is
    // trusted only once the volume is known to be clean.
    const bool ok = vol->cluster_size >= kSectorBytes && vol->cluster_size % kSectorBytes == 0 &&
                    vol->lcnbmp_na != nullptr && volumeClean(vol, why) && bitmapUse(vol, use, why);
    if (!ok && why.empty()) {
        why = "the NTFS volume's cluster size is not a whole number of sectors";
    }
    ntfs_umount(vol, FALSE); // closes and frees the device too
    return ok;
}

} // namespace core::migration
