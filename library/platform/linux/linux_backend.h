/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The native Linux backend: SG_IO for ATA and SCSI, the NVMe passthrough ioctls, O_DIRECT
// positioned reads and writes. Handles are file descriptors.
#pragma once

#include "platform/backend.h"
#include "platform/linux/kernel.h"
#include "platform/linux/linux_enum.h"

namespace ostra::linuxdev {

class LinuxBackend : public Backend {
public:
    // Device requests go to kernel, the enumeration lookups to enumeration (tests give a fake tree).
    explicit LinuxBackend(Kernel &kernel = systemKernel(), DiskEnumeration &enumeration = systemEnumeration())
        : kernel_(kernel), enumeration_(enumeration)
    {
    }

    const char *name() const override { return "linux"; }
    bool open(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    bool openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    bool close(DEVICE_HANDLE handle, int *osError) override;
    AtaOutcome ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                   uint32_t timeoutSec) override;
    AtaOutcome ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t previous[5],
                      uint8_t *buf, uint32_t len, uint32_t timeoutSec) override;
    ScsiOutcome scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                     uint32_t len, uint32_t timeoutSec) override;
    NvmeOutcome nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t timeoutSec,
                          uint32_t dataType, uint32_t requestValue) override;
    NvmeOutcome nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                       uint32_t timeoutSec) override;
    RawOutcome readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count) override;
    RawOutcome writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count) override;

    std::vector<DiskEntry> listDisks() override;
    int systemDisk(int *number) override;
    int volumes(int diskNumber, std::vector<VolumeEntry> &out) override;
    int storageBus(const char *path, StorageBus *bus, int *osError) override;
    int pcieLinkWidth(int diskNumber) override;
    int systemPartition(int *number) override;
    int sectorSize(DEVICE_HANDLE handle, uint32_t *bytes, int *osError) override;
    int openExclusive(const char *path, DEVICE_HANDLE *handle, std::string &busy, int *osError) override;
    int openShared(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    int lockDisk(DEVICE_HANDLE handle, bool exclusive, int *osError) override;
    std::unique_ptr<TransferQueue> openQueue(DEVICE_HANDLE handle, uint32_t depth,
                                             const std::vector<std::pair<uint8_t *, uint32_t>> &buffers) override;
    int sameDisk(const char *first, const char *second, bool *same, int *osError) override;
    int sameController(const char *first, const char *second, bool *same, int *osError) override;
    int flush(DEVICE_HANDLE handle, int *osError) override;
    int reloadLayout(DEVICE_HANDLE handle, int *osError) override;
    int discard(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors, int *osError) override;
    int nvmeNamespaceId(DEVICE_HANDLE handle, uint32_t *nsid, int *osError) override;
    std::string stableName(const std::string &path) override;

private:
    // Takes flock operation (LOCK_EX or LOCK_SH) on an open disk, waiting a little for udev's probe.
    int takeLock(int fd, int operation, int *osError);
    // The same, and the handle of fd; closes fd when refused.
    int lockDisk(int fd, int operation, DEVICE_HANDLE *handle, int *osError);
    // previous null: a 28-bit command; else the high-order bytes of a 48-bit one.
    AtaOutcome ataPassThrough(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t *previous,
                              uint8_t *buf, uint32_t len, uint32_t timeoutSec);
    NvmeOutcome nvme(unsigned long request, DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                     uint32_t timeoutSec);

    // Neither reference is owned, so both objects must outlive the backend.
    Kernel &kernel_;
    // Remembers numbers between calls: if disk 0 of 0 and 1 goes away, disk 1 keeps its number and
    // the next new disk gets 0.
    DiskEnumeration &enumeration_;
};

int fdOf(DEVICE_HANDLE handle);
DEVICE_HANDLE handleOf(int fd);

} // namespace ostra::linuxdev
