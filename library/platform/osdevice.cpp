// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/osdevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errorslot.h"
#include "core/log.h"
#include "platform/backend.h"

namespace ostra {

namespace {

// Translates backend outcomes into the library's result codes and records the OS code of failures.
// The exported C functions either go through the os_ functions with zelerror as their slot or call
// the backend directly and record failures themselves. The os_ functions share helpers for
// opening, ATA, SCSI and NVMe, which call backend() or judge its outcome. A request that never
// completed is told apart from one the device answered with an error. The handle from an open call
// is what the later calls take, until it is closed.
constexpr uint8_t kAtaStatusErr = 0x01;

// Stores a failure's OS code into the slot and makes it the thread's last error, so that
// ostra_get_syserror reads the same code on every backend.
void fail(uint32_t *slot, int osError)
{
    // The slot is optional; without one the thread's last error is still set.
    if (slot != nullptr) {
        storeError(slot, static_cast<uint32_t>(osError));
    }
    setLastOsError(osError);
}

int ataCommand(DataDirection dir, DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd,
               uint32_t cmdLen, uint8_t *buf, uint32_t len, const uint8_t *previous = nullptr)
{
    uint8_t sent[8] = {};
    const uint32_t regLen = cmdLen < 8 ? cmdLen : 8;
    std::memcpy(sent, cmd, regLen);

    const AtaOutcome out = previous != nullptr ? backend().ataExt(handle, dir, sent, previous, buf, len, timeoutSec)
                                               : backend().ata(handle, dir, sent, buf, len, timeoutSec);
    if (out.requestFailed) {
        fail(slot, out.osError);
        if (dir == DataDirection::Out) {
            log_error("Win ioctl fail, lasterror: %d", out.osError);
        }
        return ERR_IOCTL;
    }
    const uint8_t status = out.returned[6];
    if (status == sent[6]) {
        fail(slot, out.osError);
        return ERR_NOT_EXECUTED;
    }
    std::memcpy(cmd, out.returned, regLen);
    if ((status & kAtaStatusErr) != 0) {
        fail(slot, out.osError);
        return ERR_DEVICE;
    }
    return ST_OK;
}

int scsiCommand(DataDirection dir, DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                uint32_t cmdLen, uint8_t *buf, uint32_t len, uint8_t *sense = nullptr, uint32_t *senseLen = nullptr)
{
    if (senseLen != nullptr) {
        *senseLen = 0;
    }
    const uint8_t cdbLen = static_cast<uint8_t>(cmdLen < sizeof(cmd->cdb) ? cmdLen : sizeof(cmd->cdb));

    // A one-byte transfer goes through a two-byte scratch buffer: out, the caller's byte and 00h;
    // in, the first of the two bytes received.
    uint8_t tempData[2] = {0, 0};
    uint8_t *data = buf;
    uint32_t dataLen = len;
    if (len == 1) {
        if (dir == DataDirection::Out && buf != nullptr) {
            tempData[0] = buf[0];
        }
        data = tempData;
        dataLen = 2;
    }

    const ScsiOutcome out = backend().scsi(handle, dir, cmd->cdb, cdbLen, data, dataLen, timeoutSec);
    if (out.requestFailed) {
        fail(slot, out.osError);
        return ERR_IOCTL;
    }
    if (sense != nullptr && senseLen != nullptr) {
        *senseLen = std::min<uint32_t>(out.senseLength, ScsiOutcome::kSenseCapacity);
        std::memcpy(sense, out.sense, *senseLen);
    }
    if (out.scsiStatus != 0) {
        if (dir == DataDirection::In) {
            fail(slot, out.osError);
        }
        return ERR_DEVICE;
    }
    if (len == 1 && dir == DataDirection::In && buf != nullptr) {
        buf[0] = tempData[0];
    }
    return ST_OK;
}

int nvmeResult(const NvmeOutcome &out, uint32_t *slot)
{
    // Tested first and returned without recording an OS code, since this is a missing ability and
    // not a failed request.
    if (out.notSupported) {
        return ERR_NOT_SUPPORTED;
    }
    if (out.requestFailed) {
        fail(slot, out.osError);
        return ERR_IOCTL;
    }
    if (out.nvmeStatus != 0) {
        fail(slot, out.osError);
        return ERR_DEVICE;
    }
    return ST_OK;
}

} // namespace

namespace {

int openWith(bool readOnly, const char *path, DEVICE_HANDLE *handle, uint32_t *slot)
{
    int osError = 0;
    DEVICE_HANDLE opened = OSTRA_INVALID_HANDLE;
    // A null path stops at the && and never reaches the backend; it ends as ERR_OPEN with OS code
    // 0.
    const bool ok = path != nullptr && (readOnly ? backend().openReadOnly(path, &opened, &osError)
                                                 : backend().open(path, &opened, &osError));
    // On failure the caller gets the invalid handle, whatever the backend left in opened.
    if (handle != nullptr) {
        *handle = ok ? opened : OSTRA_INVALID_HANDLE;
    }
    if (!ok) {
        fail(slot, osError);
        log_error("OpenHandle Fail!!! LastError:%d", osError);
        return ERR_OPEN;
    }
    return ST_OK;
}

} // namespace

int os_openhandle(const char *path, DEVICE_HANDLE *handle, uint32_t *slot)
{
    log_trace("Win: os_openhandle");
    return openWith(false, path, handle, slot);
}

int os_openhandle_readonly(const char *path, DEVICE_HANDLE *handle, uint32_t *slot)
{
    log_trace("os_openhandle_readonly");
    return openWith(true, path, handle, slot);
}

int os_closehandle(DEVICE_HANDLE handle, uint32_t *slot)
{
    log_trace("Win: os_closehandle");
    int osError = 0;
    if (!backend().close(handle, &osError)) {
        fail(slot, osError);
        log_error("CloseDisk Fail!!! LastError:%d", osError);
        return ERR_CLOSE;
    }
    return ST_OK;
}

int os_readatacommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd, uint32_t cmdLen,
                      uint8_t *buf, uint32_t len)
{
    log_trace("Win: os_readatacommand");
    return ataCommand(DataDirection::In, handle, slot, timeoutSec, cmd, cmdLen, buf, len);
}

int os_writeatacommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd, uint32_t cmdLen,
                       uint8_t *buf, uint32_t len)
{
    log_trace("Win: os_writeatacommand");
    return ataCommand(DataDirection::Out, handle, slot, timeoutSec, cmd, cmdLen, buf, len);
}

int os_readatacommand_ext(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd,
                          const uint8_t previous[5], uint8_t *buf, uint32_t len)
{
    log_trace("os_readatacommand_ext");
    return ataCommand(DataDirection::In, handle, slot, timeoutSec, cmd, sizeof(*cmd), buf, len, previous);
}

int os_writescsicommand_sense(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                              uint32_t cmdLen, uint8_t *buf, uint32_t len, uint8_t sense[64], uint32_t *senseLen)
{
    log_trace("os_writescsicommand_sense");
    return scsiCommand(DataDirection::Out, handle, slot, timeoutSec, cmd, cmdLen, buf, len, sense, senseLen);
}

int os_readscsicommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                       uint32_t cmdLen, uint8_t *buf, uint32_t len)
{
    log_trace("Win: os_readscsicommand");
    return scsiCommand(DataDirection::In, handle, slot, timeoutSec, cmd, cmdLen, buf, len);
}

int os_writescsicommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                        uint32_t cmdLen, uint8_t *buf, uint32_t len)
{
    log_trace("Win: os_writescsicommand");
    return scsiCommand(DataDirection::Out, handle, slot, timeoutSec, cmd, cmdLen, buf, len);
}

// cmdLen is ignored because the whole NvmeCmd is passed by reference; cmd must not be null.
int os_adminnvmecommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const NvmeCmd *cmd,
                        uint32_t /*cmdLen*/, uint8_t *buf, uint32_t len, uint32_t dataType, uint32_t requestValue)
{
    log_trace("Win: os_adminnvmecommand");
    return nvmeResult(backend().nvmeAdmin(handle, *cmd, buf, len, timeoutSec, dataType, requestValue), slot);
}

int os_ionvmecommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const NvmeCmd *cmd, uint32_t /*cmdLen*/,
                     uint8_t *buf, uint32_t len)
{
    log_trace("Win: os_ionvmecommand");
    return nvmeResult(backend().nvmeIo(handle, *cmd, buf, len, timeoutSec), slot);
}

// count is in bytes although firstSector counts sectors. In the lab backend, sector 8 with a count
// of 4096 covers bytes 4096 to 8191. A read that crosses the end of the drive there succeeds with
// fewer bytes, so callers compare bytesRead with count.
int os_readdiskfile(DEVICE_HANDLE handle, uint32_t *slot, uint64_t firstSector, uint8_t *buf, uint32_t count,
                    uint32_t *bytesRead)
{
    log_trace("Win: os_readdiskfile");
    const RawOutcome out = backend().readSectors(handle, firstSector, buf, count);
    // Stored before the failure tests, so the caller receives the backend's byte count on failure
    // too.
    if (bytesRead != nullptr) {
        *bytesRead = out.bytes;
    }
    if (out.positionFailed) {
        fail(slot, out.osError);
        log_error("Read Rand SetFilePointer error!!! LastError:%d", out.osError);
        return ERR_SEEK;
    }
    log_trace("Read Len Value: %ld", static_cast<long>(out.bytes));
    if (out.failed) {
        fail(slot, out.osError);
        log_error("ReadPhydisk Fail!!! LastError:%d", out.osError);
        return ERR_READ;
    }
    return ST_OK;
}

int os_writediskfile(DEVICE_HANDLE handle, uint32_t *slot, uint64_t firstSector, const uint8_t *buf, uint32_t count,
                     uint32_t *bytesWritten)
{
    log_trace("Win: os_writediskfile");
    const RawOutcome out = backend().writeSectors(handle, firstSector, buf, count);
    if (bytesWritten != nullptr) {
        *bytesWritten = out.bytes;
    }
    // Positioning and transfer failures share one result here, unlike in os_readdiskfile; the OS
    // code is what can tell them apart.
    if (out.positionFailed || out.failed) {
        fail(slot, out.osError);
        log_error("WritePhydisk Fail!!! LastError:%d", out.osError);
        return ERR_WRITE;
    }
    return ST_OK;
}

} // namespace ostra

extern "C" {

OSTRA_API int ostra_open_file(const char *path, DEVICE_HANDLE *handle)
{
    return ostra::os_openhandle(path, handle, &ostra::zelerror);
}

OSTRA_API int ostra_open_file_readonly(const char *path, DEVICE_HANDLE *handle)
{
    return ostra::os_openhandle_readonly(path, handle, &ostra::zelerror);
}

OSTRA_API int ostra_close_file(DEVICE_HANDLE handle)
{
    return ostra::os_closehandle(handle, &ostra::zelerror);
}

OSTRA_API int ostra_get_system_partition(int *partitionNumber)
{
    if (partitionNumber == nullptr) {
        return ERR_NULL_ARG;
    }
    // The result passes through without touching zelerror, as this call supplies no OS code.
    return ostra::backend().systemPartition(partitionNumber);
}

OSTRA_API int ostra_get_sector_size(DEVICE_HANDLE handle, uint32_t *bytes)
{
    if (bytes == nullptr) {
        return ERR_NULL_ARG;
    }
    int osError = 0;
    const int status = ostra::backend().sectorSize(handle, bytes, &osError);
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
    }
    return status;
}

OSTRA_API int ostra_open_disk_exclusive(const char *path, DEVICE_HANDLE *handle, char *busy, int len)
{
    if (path == nullptr || handle == nullptr) {
        return ERR_NULL_ARG;
    }
    std::string busyName;
    int osError = 0;
    const int status = ostra::backend().openExclusive(path, handle, busyName, &osError);
    // Filled whatever the status, so a successful open leaves an empty string. The len test also
    // keeps the subtraction below from wrapping around at zero.
    if (busy != nullptr && len > 0) {
        // Cuts a long name to leave room for the terminator: with len 4, sda1 becomes sda.
        const size_t n = std::min(busyName.size(), static_cast<size_t>(len) - 1);
        std::memcpy(busy, busyName.data(), n);
        busy[n] = '\0';
    }
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
        ostra::log_error("OpenHandle Fail!!! LastError:%d", osError);
    }
    return status;
}

OSTRA_API int ostra_open_disk_shared(const char *path, DEVICE_HANDLE *handle)
{
    if (path == nullptr || handle == nullptr) {
        return ERR_NULL_ARG;
    }
    int osError = 0;
    const int status = ostra::backend().openShared(path, handle, &osError);
    if (status != ST_OK && status != ERR_NOT_SUPPORTED) {
        ostra::fail(&ostra::zelerror, osError);
    }
    return status;
}

OSTRA_API int ostra_lock_disk(DEVICE_HANDLE handle, int exclusive)
{
    int osError = 0;
    const int status = ostra::backend().lockDisk(handle, exclusive != 0, &osError);
    if (status != ST_OK && status != ERR_NOT_SUPPORTED) {
        ostra::fail(&ostra::zelerror, osError);
    }
    return status;
}

OSTRA_API int ostra_disk_write_generation(DEVICE_HANDLE handle, uint64_t *generation)
{
    if (generation == nullptr) {
        return ERR_NULL_ARG;
    }
    int osError = 0;
    const int status = ostra::backend().writeGeneration(handle, generation, &osError);
    if (status != ST_OK && status != ERR_NOT_SUPPORTED) {
        ostra::fail(&ostra::zelerror, osError);
    }
    return status;
}

OSTRA_API int ostra_is_virtual_lab(int *lab)
{
    if (lab == nullptr) {
        return ERR_NULL_ARG;
    }
    *lab = std::strcmp(ostra::backend().name(), "lab") == 0 ? 1 : 0;
    return ST_OK;
}

} // extern "C"

struct OstraTransferQueue {
    std::unique_ptr<ostra::TransferQueue> queue;
    std::map<uint64_t, bool> writes; // the direction of each tag in flight
};

extern "C" {

OSTRA_API int ostra_queue_open(DEVICE_HANDLE handle, uint32_t depth, unsigned char *const *buffers,
                               const uint32_t *sizes, uint32_t count, OstraTransferQueue **queue)
{
    if (queue == nullptr || (count > 0 && (buffers == nullptr || sizes == nullptr))) {
        return ERR_NULL_ARG;
    }
    constexpr uint32_t kMaxDepth = 64;
    if (depth == 0 || depth > kMaxDepth) {
        return ERR_RANGE;
    }
    std::vector<std::pair<uint8_t *, uint32_t>> registered;
    for (uint32_t i = 0; i < count; ++i) {
        registered.emplace_back(buffers[i], sizes[i]);
    }
    auto made = std::make_unique<OstraTransferQueue>();
    made->queue = ostra::backend().openQueue(handle, depth, registered);
    *queue = made.release();
    return ST_OK;
}

OSTRA_API int ostra_queue_submit(OstraTransferQueue *queue, int write, unsigned char *buf, uint32_t bytes,
                                 uint64_t firstSector, uint64_t tag)
{
    if (queue == nullptr || buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (bytes == 0 || bytes % 512 != 0) {
        return ERR_RANGE;
    }
    if (queue->writes.count(tag) != 0 || !queue->queue->submit(write != 0, buf, firstSector, bytes, tag)) {
        if (!queue->writes.empty()) {
            return ERR_BUSY;
        }
        return write != 0 ? static_cast<int>(ERR_WRITE) : static_cast<int>(ERR_READ);
    }
    queue->writes[tag] = write != 0;
    return ST_OK;
}

OSTRA_API int ostra_queue_wait(OstraTransferQueue *queue, uint64_t *tag, uint32_t *bytes)
{
    if (queue == nullptr || tag == nullptr) {
        return ERR_NULL_ARG;
    }
    ostra::RawOutcome out;
    if (!queue->queue->wait(*tag, out)) {
        return ERR_RANGE;
    }
    const auto it = queue->writes.find(*tag);
    const bool write = it != queue->writes.end() && it->second;
    if (it != queue->writes.end()) {
        queue->writes.erase(it);
    }
    if (bytes != nullptr) {
        *bytes = out.bytes;
    }
    if (out.failed || out.positionFailed) {
        ostra::fail(&ostra::zelerror, out.osError);
        return write ? ERR_WRITE : ERR_READ;
    }
    return ST_OK;
}

OSTRA_API int ostra_queue_close(OstraTransferQueue *queue)
{
    delete queue;
    return ST_OK;
}

// The answer is written only on ST_OK; on an error *same keeps its old value and must not be read
// as "different".
OSTRA_API int ostra_same_disk(const char *first, const char *second, int *same)
{
    if (first == nullptr || second == nullptr || same == nullptr) {
        return ERR_NULL_ARG;
    }
    bool one = false;
    int osError = 0;
    const int status = ostra::backend().sameDisk(first, second, &one, &osError);
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
        return status;
    }
    *same = one ? 1 : 0;
    return ST_OK;
}

OSTRA_API int ostra_same_controller(const char *first, const char *second, int *same)
{
    if (first == nullptr || second == nullptr || same == nullptr) {
        return ERR_NULL_ARG;
    }
    bool one = false;
    int osError = 0;
    const int status = ostra::backend().sameController(first, second, &one, &osError);
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
        return status;
    }
    *same = one ? 1 : 0;
    return ST_OK;
}

OSTRA_API int ostra_flush_disk(DEVICE_HANDLE handle)
{
    int osError = 0;
    // The handle is not checked here; the backend judges it, and the lab, for one, answers an
    // unknown handle with ERR_IOCTL and EBADF.
    const int status = ostra::backend().flush(handle, &osError);
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
        ostra::log_error("flush Fail!!! LastError:%d", osError);
    }
    return status;
}

OSTRA_API int ostra_discard_sectors(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors)
{
    int osError = 0;
    const int status = ostra::backend().discard(handle, firstSector, sectors, &osError);
    if (status == ERR_IOCTL) {
        ostra::fail(&ostra::zelerror, osError);
        ostra::log_error("discard Fail!!! LastError:%d", osError);
    }
    return status;
}

OSTRA_API int ostra_reload_partition_table(DEVICE_HANDLE handle)
{
    int osError = 0;
    const int status = ostra::backend().reloadLayout(handle, &osError);
    if (status != ST_OK) {
        ostra::fail(&ostra::zelerror, osError);
        ostra::log_error("reload partition table Fail!!! LastError:%d", osError);
    }
    return status;
}

} // extern "C"
