/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The device-layer seam. The os_* operations (osdevice.h) apply the result rules, error-slot rules
// and log lines that every platform shares; a Backend only carries a request to the platform and
// reports what the platform answered. One backend serves the whole process: the lab when
// TARNWELL_LAB names a lab file, otherwise the native one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostraAPI.h"

namespace ostra {

// What the platform said about an ATA pass-through request.
struct AtaOutcome {
    bool requestFailed = false; // the request never reached a verdict from the device
    int osError = 0;            // the platform's last-error code at the end of the request
    uint8_t returned[8] = {};   // returned registers, AtaCmd layout (byte 0 error, byte 6 status)
};

// What the platform said about a SCSI request.
struct ScsiOutcome {
    static constexpr uint32_t kSenseCapacity = 64;
    bool requestFailed = false;
    int osError = 0;
    uint8_t scsiStatus = 0;             // 0 GOOD, 2 CHECK CONDITION, ...
    uint8_t sense[kSenseCapacity] = {}; // the sense data the request returned (ATA registers of ATA PASS-THROUGH)
    uint32_t senseLength = 0;           // bytes of sense valid
};

// What the platform said about an NVMe request.
struct NvmeOutcome {
    bool notSupported = false; // the platform cannot carry this kind of command
    bool requestFailed = false;
    int osError = 0;
    uint16_t nvmeStatus = 0; // status code (7:0) and type (10:8); 0 success
    uint32_t result = 0;     // completion dword 0
};

// What the platform said about a raw transfer.
struct RawOutcome {
    bool positionFailed = false; // nothing was transferred
    bool failed = false;
    int osError = 0;
    uint32_t bytes = 0;
};

enum class DataDirection { In, Out };

// Raw transfers with several in flight on one open drive: each is submitted with a tag and waited
// for in the order they finish. The buffers given when the queue is made may be registered with
// the system once (a transfer within one of them needs no mapping of its own).
class TransferQueue {
public:
    virtual ~TransferQueue() = default;
    // False (nothing submitted) when depth transfers are in flight or the system refuses.
    virtual bool submit(bool write, uint8_t *buf, uint64_t firstSector, uint32_t count, uint64_t tag) = 0;
    // Waits for a transfer to finish; false when none is in flight.
    virtual bool wait(uint64_t &tag, RawOutcome &out) = 0;
};

// Storage bus reported by the platform's descriptor query (Windows STORAGE_BUS_TYPE values).
enum class StorageBus : int { Other = 0, Usb = 7, Sata = 11, Nvme = 17 };

struct DiskEntry {
    int number = 0;
    std::string path;
    uint64_t sizeBytes = 0;
};

struct VolumeEntry {
    std::string name; // drive letter on Windows, partition name elsewhere
    std::string mountPoint;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t availableBytes = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char *name() const = 0;

    // Opening and closing. open returns false and sets osError on failure.
    virtual bool open(const char *path, DEVICE_HANDLE *handle, int *osError) = 0;
    virtual bool close(DEVICE_HANDLE handle, int *osError) = 0;
    // Opens a drive for queries only: no write access, so that closing it leaves the system nothing
    // to re-examine. The default opens it as open does.
    virtual bool openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError);

    // ATA pass-through with the 8 AtaCmd registers; dir is fixed by the caller's transport variant.
    virtual AtaOutcome ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                           uint32_t timeoutSec) = 0;

    // ATA pass-through of a 48-bit command: regs as ata() takes them (the low-order bytes), previous
    // the high-order bytes of features, count, LBA low, mid and high in that order. The default
    // carries a command whose high-order bytes are all zero as ata() does and refuses any other.
    virtual AtaOutcome ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t previous[5],
                              uint8_t *buf, uint32_t len, uint32_t timeoutSec);

    // SCSI command block as given; len 0 means no data phase.
    virtual ScsiOutcome scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                             uint32_t len, uint32_t timeoutSec) = 0;

    // NVMe admin command; dataType/requestValue are what the protocol query of a platform without a
    // general admin pass-through needs.
    virtual NvmeOutcome nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                                  uint32_t timeoutSec, uint32_t dataType, uint32_t requestValue) = 0;
    virtual NvmeOutcome nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                               uint32_t timeoutSec) = 0;

    // Unbuffered positioned transfers at byte offset firstSector * 512.
    virtual RawOutcome readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count) = 0;
    virtual RawOutcome writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count) = 0;
    // A queue of transfers on an open drive with up to depth in flight over buffers (address and
    // size); the default runs each transfer through readSectors or writeSectors when it is
    // submitted. The queue waits for its transfers when it goes.
    virtual std::unique_ptr<TransferQueue> openQueue(DEVICE_HANDLE handle, uint32_t depth,
                                                     const std::vector<std::pair<uint8_t *, uint32_t>> &buffers);

    // Enumeration lookups.
    // Every drive that can be opened, ascending number, at most OSTRA_MAX_DISKS.
    virtual std::vector<DiskEntry> listDisks() = 0;
    // Number of the drive that holds the running system; a status code of ostraAPI.h on failure.
    virtual int systemDisk(int *number) = 0;
    // Mounted volumes of one drive, sorted by name; a status on failure.
    virtual int volumes(int diskNumber, std::vector<VolumeEntry> &out) = 0;
    // Descriptor query: 0, or ERR_OPEN / ERR_IOCTL with osError set.
    virtual int storageBus(const char *path, StorageBus *bus, int *osError) = 0;
    // Current PCIe link width of an NVMe drive's controller, 0 when unknown.
    virtual int pcieLinkWidth(int diskNumber) = 0;

    // Rewriting a whole disk's layout (a clone). A backend without them refuses with
    // ERR_NOT_SUPPORTED.
    // The 1-based number of the partition holding the running system on the system disk.
    virtual int systemPartition(int *number);
    // The logical sector size of an open drive.
    virtual int sectorSize(DEVICE_HANDLE handle, uint32_t *bytes, int *osError);
    // Opens a whole disk exclusively, locked against probing while it is open; refused with ERR_BUSY
    // while a partition of it is in use (which busy then names when it can) or another exclusive
    // open holds it, with ERR_OPEN when it cannot be opened.
    virtual int openExclusive(const char *path, DEVICE_HANDLE *handle, std::string &busy, int *osError);
    // Opens a whole disk to read it, holding it shared against writers until it is closed: the
    // exclusive opens above are refused meanwhile, and this is refused (ERR_BUSY) while one of them
    // holds the disk. ERR_OPEN when it cannot be opened.
    virtual int openShared(const char *path, DEVICE_HANDLE *handle, int *osError);
    // Takes the same lock on a drive already open (exclusive: a writer that does not rewrite the
    // layout, a firmware update), until the handle is closed; ERR_BUSY while another holds it.
    virtual int lockDisk(DEVICE_HANDLE handle, bool exclusive, int *osError);
    // A number that changes whenever the open drive's sectors may have changed, by any writer;
    // ERR_NOT_SUPPORTED where the platform has none (a real disk: its lock is the guard).
    virtual int writeGeneration(DEVICE_HANDLE handle, uint64_t *generation, int *osError);
    // Whether two paths name one disk (what the disks are, not their names); ERR_OPEN with osError
    // set when a path cannot be examined. The default compares the paths.
    virtual int sameDisk(const char *first, const char *second, bool *same, int *osError);
    // Whether two paths are namespaces of one NVMe controller (a drive is of its own); ERR_OPEN with
    // osError set when a path cannot be examined. The default: only a path with itself.
    virtual int sameController(const char *first, const char *second, bool *same, int *osError);
    // The NVMe namespace an open namespace device stands for; ERR_NOT_SUPPORTED where the platform
    // cannot tell.
    virtual int nvmeNamespaceId(DEVICE_HANDLE handle, uint32_t *nsid, int *osError);
    // Has the drive write its cache out.
    virtual int flush(DEVICE_HANDLE handle, int *osError);
    // Has the system re-read the partition table.
    virtual int reloadLayout(DEVICE_HANDLE handle, int *osError);
    // The name that stays with a listed drive (its path) across boots and ports; "" for none, the
    // default.
    virtual std::string stableName(const std::string &path);
    // Discards 512-byte sectors (ERR_NOT_SUPPORTED where the drive offers no discard, ERR_RANGE past
    // its end).
    virtual int discard(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors, int *osError);
};

// The process's backend (created on first use).
Backend &backend();

// Tests replace the backend; passing nullptr restores the default choice. Not exported.
void setBackendForTesting(std::unique_ptr<Backend> replacement);

// The backend the environment asks for: the lab when TARNWELL_LAB is set, else the native one.
std::unique_ptr<Backend> makeDefaultBackend();
std::unique_ptr<Backend> makeNativeBackend();
std::unique_ptr<Backend> makeLabBackend(const char *labFile); // never null; empty lab on a bad file

} // namespace ostra
