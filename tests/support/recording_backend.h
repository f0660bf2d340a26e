/* SPDX-License-Identifier: GPL-3.0-or-later */
// A backend that records every request the device layer hands it and answers from a script.
// Tests install it with RecordingBackend::install() and check the exact command bytes, lengths,
// directions, timeouts and data that reach the platform.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace ostra::testing {

enum class Op { Open, Close, Ata, Scsi, NvmeAdmin, NvmeIo, Read, Write };

struct Call {
    Op op;
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    std::string path; // Open
    DataDirection dir = DataDirection::In;
    std::vector<uint8_t> command; // ATA registers (8), CDB (its length) or NvmeCmd (64)
    bool extended = false;        // Ata by Backend::ataExt: previous holds the high-order bytes
    std::vector<uint8_t> previous;
    uint32_t length = 0;      // data length handed to the platform
    bool bufferGiven = false; // a non-null data buffer came with the request
    uint32_t timeoutSec = 0;
    std::vector<uint8_t> dataOut;            // what the buffer held when the request was made
    uint32_t dataType = 0, requestValue = 0; // NvmeAdmin
    uint64_t sector = 0;                     // Read, Write

    AtaCmd ata() const;
    NvmeCmd nvme() const;
};

// One scripted answer; every request that reaches the device (ATA, SCSI, NVMe, raw read and
// write) takes the next one. A request with no reply left fails the test and is answered as a
// failed request (EIO), and uninstall() fails the test when scripted replies were left unused, so
// that a missing step fails as well as an extra one. Open and close take no reply: they fail
// when openFails / closeFails say so. Reply::ok() answers ATA with the sent registers and status 50h, SCSI GOOD,
// NVMe status 0, raw transfers moving every byte.
struct Reply {
    bool requestFailed = false;
    int osError = 0;
    bool useRegisters = false;
    uint8_t registers[8] = {}; // ATA returned registers when useRegisters
    uint8_t scsiStatus = 0;
    uint16_t nvmeStatus = 0;
    bool notSupported = false;
    bool positionFailed = false;
    std::vector<uint8_t> dataIn; // copied into the caller's buffer (at most the request's length)
    std::vector<uint8_t> sense;  // SCSI sense data returned with the status

    // A SCSI status with sense data.
    static Reply scsiSense(uint8_t status, std::vector<uint8_t> senseBytes)
    {
        Reply r;
        r.scsiStatus = status;
        r.sense = std::move(senseBytes);
        return r;
    }

    static Reply ok() { return Reply{}; }
    static Reply fail(int err)
    {
        Reply r;
        r.requestFailed = true;
        r.osError = err;
        return r;
    }
    static Reply ataStatus(uint8_t status, uint8_t error = 0, int err = 0)
    {
        Reply r;
        r.useRegisters = true;
        r.registers[0] = error;
        r.registers[6] = status;
        r.osError = err;
        return r;
    }
    static Reply scsi(uint8_t status, int err = 0)
    {
        Reply r;
        r.scsiStatus = status;
        r.osError = err;
        return r;
    }
    static Reply data(std::vector<uint8_t> bytes)
    {
        Reply r;
        r.dataIn = std::move(bytes);
        return r;
    }
};

class RecordingBackend : public Backend {
public:
    // Installs a new recording backend as the process's backend and returns it (owned by the seam).
    static RecordingBackend &install();
    // Fails the test when scripted replies were left unused, then restores the default backend.
    static void uninstall();
    // Scripts n more successful replies (Reply::ok()).
    void expectOk(size_t n = 1) { replies.insert(replies.end(), n, Reply::ok()); }

    std::vector<Call> calls;
    std::deque<Reply> replies;
    bool openFails = false;
    int openError = 2; // ENOENT
    bool closeFails = false;
    int closeError = 9; // EBADF

    // enumeration answers
    std::vector<DiskEntry> disks;
    int systemDiskStatus = 0;
    int systemDiskNumber = 0;
    std::vector<std::pair<int, VolumeEntry>> volumeList; // (disk number, volume)
    int volumesStatus = 0;
    StorageBus bus = StorageBus::Other;
    int storageBusStatus = 0;
    int linkWidth = 0;

    const char *name() const override { return "recording"; }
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
    std::vector<DiskEntry> listDisks() override { return disks; }
    int systemDisk(int *number) override;
    int volumes(int diskNumber, std::vector<VolumeEntry> &out) override;
    int storageBus(const char *path, StorageBus *bus, int *osError) override;
    int pcieLinkWidth(int) override { return linkWidth; }

    // Calls of one kind, in order.
    std::vector<Call> callsOf(Op op) const;

private:
    Reply next();
    void checkConsumed() const;
    void deliver(const Reply &reply, uint8_t *buf, uint32_t len);
    int nextHandle_ = 100;
};

// A DEVICE_HANDLE for tests that never opened anything.
inline DEVICE_HANDLE fakeHandle(intptr_t n = 7)
{
    return reinterpret_cast<DEVICE_HANDLE>(n);
}

// Hex text of bytes ("A1 08 0B ..."), for readable expectations.
std::string hex(const std::vector<uint8_t> &bytes);
std::string hex(const uint8_t *bytes, size_t n);

} // namespace ostra::testing
