/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The native Windows backend: DeviceIoControl pass-through (ATA, SCSI, the storage protocol query
// for NVMe), unbuffered positioned reads and writes, and the physical-drive and drive-letter
// lookups. Handles are the system's file handles.
#pragma once

#include "platform/backend.h"

namespace ostra::windev {

class WindowsBackend : public Backend {
public:
    const char *name() const override { return "windows"; }
    bool open(const char *path, DEVICE_HANDLE *handle, int *osError) override;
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
    int sameController(const char *first, const char *second, bool *same, int *osError) override;
};

} // namespace ostra::windev
