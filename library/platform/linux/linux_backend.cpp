// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/linux/linux_backend.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/ioctl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>

#include "platform/linux/linux_enum.h"
#include "platform/linux/sgio.h"
#include "platform/linux/uring_queue.h"

namespace ostra::linuxdev {

namespace {

constexpr uint16_t kDriverSense = 0x08;
constexpr uint16_t kDidTimeOut = 0x03;
constexpr uint8_t kAtaStatusGood = 0x50; // DRDY | DSC: what a completion without returned registers means
constexpr size_t kSenseLen = 64;

unsigned int timeoutMs(uint32_t seconds)
{
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    return ms > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(ms);
}

// Transport-level trouble that SG_IO reports in the header instead of errno.
bool transportFailed(const sg_io_hdr_t &hdr, int *osError)
{
    if (hdr.host_status != 0) {
        *osError = hdr.host_status == kDidTimeOut ? ETIMEDOUT : EIO;
        return true;
    }
    if ((hdr.driver_status & ~kDriverSense) != 0) {
        *osError = EIO;
        return true;
    }
    return false;
}

sg_io_hdr_t makeHeader(const uint8_t *cdb, uint8_t cdbLen, int direction, uint8_t *buf, uint32_t len, uint8_t *sense,
                       uint32_t timeoutSec)
{
    sg_io_hdr_t hdr;
    std::memset(&hdr, 0, sizeof(hdr));
    hdr.interface_id = 'S';
    hdr.dxfer_direction = direction;
    hdr.cmd_len = cdbLen;
    hdr.cmdp = const_cast<uint8_t *>(cdb);
    hdr.mx_sb_len = static_cast<unsigned char>(kSenseLen);
    hdr.sbp = sense;
    hdr.dxfer_len = len;
    hdr.dxferp = len != 0 ? buf : nullptr;
    hdr.timeout = timeoutMs(timeoutSec);
    return hdr;
}

// The kernel returns the completion's whole status field; the outcome carries its status code
// (7:0) and status code type (10:8), without the retry delay, More and Do Not Retry bits above.
constexpr int kNvmeStatusCodeAndType = 0x7FF;

// The storage protocol query's names for a request (data type, request value): a log page, and the
// S.M.A.R.T. / health information log.
constexpr uint32_t kQueryLogPage = 2;
constexpr uint32_t kLogHealth = 2;
constexpr uint32_t kNsidAll = 0xFFFFFFFF;

// NVMe data direction lives in bits 1:0 of the opcode: 01b to the controller, 10b from it.
bool nvmeMovesData(uint8_t opcode)
{
    return (opcode & 0x03) != 0;
}

bool nvmeDataFromController(uint8_t opcode)
{
    return (opcode & 0x03) == 0x02;
}

constexpr uint8_t kAdminGetLogPage = 0x02;
// Identify data structures and the feature data of get features are at most one 4 KiB page.
constexpr uint32_t kAdminDataPage = 4096;
// Largest structure read through a bounce buffer for a caller whose buffer is shorter.
constexpr uint32_t kAdminBounceLimit = 16u << 20;

// What an admin command that returns data writes into host memory: the controller moves the size
// the command asks for, whatever data length accompanies it.
uint32_t adminTransferBytes(const NvmeCmd &cmd)
{
    if (cmd.opcode == kAdminGetLogPage) {
        const uint64_t dwords = ((static_cast<uint64_t>(cmd.cdw11 & 0xFFFF) << 16) | (cmd.cdw10 >> 16)) + 1;
        return dwords * 4 > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(dwords * 4);
    }
    return kAdminDataPage;
}

} // namespace

int fdOf(DEVICE_HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

DEVICE_HANDLE handleOf(int fd)
{
    return reinterpret_cast<DEVICE_HANDLE>(static_cast<intptr_t>(fd));
}

bool LinuxBackend::open(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    const int fd = kernel_.open(path, O_RDWR | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        *osError = errno;
        *handle = OSTRA_INVALID_HANDLE;
        return false;
    }
    *handle = handleOf(fd);
    return true;
}

// As smartctl does: SG_IO and the NVMe admin ioctl take any command on a read-only descriptor from a
// process with CAP_SYS_RAWIO / CAP_SYS_ADMIN, and closing a descriptor that was not open for writing
// does not make udev probe the disk again. O_NONBLOCK keeps the open from waiting on a removable
// drive without a medium.
bool LinuxBackend::openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    const int fd = kernel_.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *osError = errno;
        *handle = OSTRA_INVALID_HANDLE;
        return false;
    }
    *handle = handleOf(fd);
    return true;
}

bool LinuxBackend::close(DEVICE_HANDLE handle, int *osError)
{
    if (kernel_.close(fdOf(handle)) != 0) {
        *osError = errno;
        return false;
    }
    return true;
}

AtaOutcome LinuxBackend::ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                             uint32_t timeoutSec)
{
    const uint8_t none[5] = {};
    return ataPassThrough(handle, dir, regs, isExtAtaCommand(regs[6]) ? none : nullptr, buf, len, timeoutSec);
}

AtaOutcome LinuxBackend::ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8],
                                const uint8_t previous[5], uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    return ataPassThrough(handle, dir, regs, previous, buf, len, timeoutSec);
}

AtaOutcome LinuxBackend::ataPassThrough(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8],
                                        const uint8_t *previous, uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    AtaOutcome out;
    const AtaProtocol protocol = ataProtocolFor(regs[6], dir, len);
    const std::array<uint8_t, 16> cdb = previous != nullptr ? buildAtaPassThrough16Ext(regs, previous, protocol, dir)
                                                            : buildAtaPassThrough16(regs, protocol, dir);
    const bool moves = protocol != AtaProtocol::NonData;
    const int direction = !moves ? SG_DXFER_NONE : (dir == DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV);

    uint8_t sense[kSenseLen] = {};
    sg_io_hdr_t hdr =
        makeHeader(cdb.data(), static_cast<uint8_t>(cdb.size()), direction, buf, moves ? len : 0, sense, timeoutSec);
    if (kernel_.ioctl(fdOf(handle), SG_IO, &hdr) < 0) {
        out.requestFailed = true;
        out.osError = errno;
        return out;
    }
    out.osError = errno;
    if (parseAtaReturn(sense, hdr.sb_len_wr, out.returned)) {
        return out;
    }
    if (transportFailed(hdr, &out.osError)) {
        out.requestFailed = true;
        return out;
    }
    if (hdr.status == 0) {
        // Completed without returned registers (PIO data-in goes without CK_COND): the registers
        // as sent with a good status. A non-data command is sent for its registers (SMART RETURN
        // STATUS answers in LBA mid/high): as sent they would read as an answer, so they read 0.
        std::memcpy(out.returned, regs, 8);
        out.returned[0] = 0;
        out.returned[6] = kAtaStatusGood;
        if (protocol == AtaProtocol::NonData) {
            out.returned[3] = 0;
            out.returned[4] = 0;
        }
        return out;
    }
    // CHECK CONDITION without ATA registers: the device path does not carry ATA pass-through.
    out.requestFailed = true;
    out.osError = EIO;
    return out;
}

ScsiOutcome LinuxBackend::scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen,
                               uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    ScsiOutcome out;
    const int direction = len == 0 ? SG_DXFER_NONE : (dir == DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV);
    uint8_t sense[kSenseLen] = {};
    sg_io_hdr_t hdr = makeHeader(cdb, cdbLen, direction, buf, len, sense, timeoutSec);
    if (kernel_.ioctl(fdOf(handle), SG_IO, &hdr) < 0) {
        out.requestFailed = true;
        out.osError = errno;
        return out;
    }
    out.osError = errno;
    if (hdr.status == 0 && transportFailed(hdr, &out.osError)) {
        out.requestFailed = true;
        return out;
    }
    out.scsiStatus = hdr.status;
    out.senseLength = std::min<uint32_t>(hdr.sb_len_wr, sizeof(out.sense));
    std::memcpy(out.sense, sense, out.senseLength);
    return out;
}

NvmeOutcome LinuxBackend::nvme(unsigned long request, DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf,
                               uint32_t len, uint32_t timeoutSec)
{
    NvmeOutcome out;
    nvme_passthru_cmd pt;
    std::memset(&pt, 0, sizeof(pt));
    pt.opcode = cmd.opcode;
    pt.flags = cmd.flags;
    pt.nsid = cmd.nsid;
    pt.cdw2 = cmd.cdw2;
    pt.cdw3 = cmd.cdw3;
    pt.cdw10 = cmd.cdw10;
    pt.cdw11 = cmd.cdw11;
    pt.cdw12 = cmd.cdw12;
    pt.cdw13 = cmd.cdw13;
    pt.cdw14 = cmd.cdw14;
    pt.cdw15 = cmd.cdw15;
    if (nvmeMovesData(cmd.opcode) && buf != nullptr && len != 0) {
        pt.addr = reinterpret_cast<uint64_t>(buf);
        pt.data_len = len;
    }
    pt.timeout_ms = timeoutMs(timeoutSec);

    const int ret = kernel_.ioctl(fdOf(handle), request, &pt);
    out.osError = errno;
    if (ret < 0) {
        out.requestFailed = true;
        return out;
    }
    out.nvmeStatus = static_cast<uint16_t>(ret & kNvmeStatusCodeAndType);
    out.result = pt.result;
    return out;
}

NvmeOutcome LinuxBackend::nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                                    uint32_t timeoutSec, uint32_t dataType, uint32_t requestValue)
{
    // The protocol query's health-log request reads the controller-wide log. Asked with namespace 0,
    // controllers may refuse it (QEMU answers Invalid Namespace); all namespaces is what it means.
    NvmeCmd sent = cmd;
    if (dataType == kQueryLogPage && requestValue == kLogHealth && cmd.nsid == 0) {
        sent.nsid = kNsidAll;
    }
    // The controller writes the whole structure the command names (4096 bytes of identify data for
    // any length passed), so a shorter caller's buffer is filled through one that holds it all and
    // gets its own length's worth, as a protocol query that copies out of its response gives it.
    const uint32_t transfer = nvmeDataFromController(sent.opcode) ? adminTransferBytes(sent) : 0;
    if (len >= transfer) {
        return nvme(NVME_IOCTL_ADMIN_CMD, handle, sent, buf, len, timeoutSec);
    }
    if (transfer > kAdminBounceLimit) {
        NvmeOutcome refused; // a log this large is no request a caller's short buffer can stand for
        refused.requestFailed = true;
        refused.osError = EINVAL;
        return refused;
    }
    std::vector<uint8_t> whole(transfer, 0);
    const NvmeOutcome out = nvme(NVME_IOCTL_ADMIN_CMD, handle, sent, whole.data(), transfer, timeoutSec);
    if (!out.requestFailed && out.nvmeStatus == 0 && buf != nullptr && len != 0) {
        std::memcpy(buf, whole.data(), len);
    }
    return out;
}

int LinuxBackend::nvmeNamespaceId(DEVICE_HANDLE handle, uint32_t *nsid, int *osError)
{
    // The namespace block device answers with its namespace id; a controller's character device
    // and other devices refuse (ENOTTY).
    const int id = kernel_.ioctl(fdOf(handle), NVME_IOCTL_ID, nullptr);
    if (id <= 0) {
        *osError = id < 0 ? errno : EINVAL;
        return ERR_IOCTL;
    }
    *nsid = static_cast<uint32_t>(id);
    return ST_OK;
}

NvmeOutcome LinuxBackend::nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                                 uint32_t timeoutSec)
{
    return nvme(NVME_IOCTL_IO_CMD, handle, cmd, buf, len, timeoutSec);
}

namespace {

// Moves count bytes at byte offset firstSector * 512 with step(done, offset) doing one pread or pwrite;
// a step that moves nothing ends the transfer at the end of the device.
template <typename Step>
RawOutcome positionedTransfer(uint64_t firstSector, uint32_t count, bool shortIsFailure, Step step)
{
    RawOutcome out;
    if (firstSector > static_cast<uint64_t>(INT64_MAX) / 512u) {
        out.positionFailed = true; // the offset cannot be expressed: nothing moves
        out.osError = EOVERFLOW;
        return out;
    }
    const off_t offset = static_cast<off_t>(firstSector * 512u);
    while (out.bytes < count) {
        const ssize_t n = step(out.bytes, offset + static_cast<off_t>(out.bytes));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.failed = true;
            out.osError = errno;
            return out;
        }
        if (n == 0) {
            if (shortIsFailure) {
                out.failed = true;
                out.osError = ENOSPC;
            }
            break; // a read ends short at the end of the device, as the platform reports it
        }
        out.bytes += static_cast<uint32_t>(n);
    }
    return out;
}

} // namespace

RawOutcome LinuxBackend::readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count)
{
    return positionedTransfer(firstSector, count, false, [&](uint32_t done, off_t at) {
        return kernel_.pread(fdOf(handle), buf + done, count - done, at);
    });
}

RawOutcome LinuxBackend::writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count)
{
    return positionedTransfer(firstSector, count, true, [&](uint32_t done, off_t at) {
        return kernel_.pwrite(fdOf(handle), buf + done, count - done, at);
    });
}

std::unique_ptr<TransferQueue> LinuxBackend::openQueue(DEVICE_HANDLE handle, uint32_t depth,
                                                       const std::vector<std::pair<uint8_t *, uint32_t>> &buffers)
{
    auto queue = openUringQueue(fdOf(handle), depth, buffers);
    return queue != nullptr ? std::move(queue) : Backend::openQueue(handle, depth, buffers);
}

std::vector<DiskEntry> LinuxBackend::listDisks()
{
    return enumeration_.listDisks();
}

int LinuxBackend::systemDisk(int *number)
{
    return enumeration_.systemDisk(number);
}

int LinuxBackend::volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    return enumeration_.volumes(diskNumber, out);
}

int LinuxBackend::storageBus(const char *path, StorageBus *bus, int *osError)
{
    return enumeration_.storageBus(path, bus, osError);
}

std::string LinuxBackend::stableName(const std::string &path)
{
    return enumeration_.stableName(path);
}

int LinuxBackend::pcieLinkWidth(int diskNumber)
{
    return enumeration_.pcieLinkWidth(diskNumber);
}

int LinuxBackend::systemPartition(int *number)
{
    return enumeration_.systemPartition(number);
}

int LinuxBackend::sectorSize(DEVICE_HANDLE handle, uint32_t *bytes, int *osError)
{
    int size = 0;
    if (kernel_.ioctl(fdOf(handle), BLKSSZGET, &size) != 0 || size <= 0) {
        *osError = errno;
        return ERR_IOCTL;
    }
    *bytes = static_cast<uint32_t>(size);
    return ST_OK;
}

int LinuxBackend::openExclusive(const char *path, DEVICE_HANDLE *handle, std::string &busy, int *osError)
{
    *handle = OSTRA_INVALID_HANDLE;
    // O_EXCL on a block device fails with EBUSY while a partition is mounted or held.
    const int fd = kernel_.open(path, O_RDWR | O_DIRECT | O_CLOEXEC | O_EXCL);
    if (fd < 0) {
        *osError = errno;
        if (*osError != EBUSY) {
            return ERR_OPEN;
        }
        // The kernel does not say what holds the disk: a partition when one can be named, else the
        // disk itself (mounted whole, or opened exclusively by another program).
        busy = enumeration_.busyPartition(path);
        if (busy.empty()) {
            const char *slash = std::strrchr(path, '/');
            busy = slash != nullptr ? slash + 1 : path;
        }
        return ERR_BUSY;
    }
    return lockDisk(fd, LOCK_EX, handle, osError);
}

// The block-device locking convention: a writer of the whole disk holds LOCK_EX, a reader that
// needs it unchanged LOCK_SH. udev holds a shared lock only while it probes: an exclusive lock
// waits a little for it, not for ever.
int LinuxBackend::takeLock(int fd, int operation, int *osError)
{
    constexpr int kLockAttempts = 50;
    for (int attempt = 0;; ++attempt) {
        if (kernel_.flock(fd, operation | LOCK_NB) == 0) {
            return ST_OK;
        }
        if (errno != EWOULDBLOCK || attempt + 1 == kLockAttempts) {
            *osError = errno;
            // Still locked after the wait: another program holds the disk.
            return *osError == EWOULDBLOCK ? static_cast<int>(ERR_BUSY) : static_cast<int>(ERR_OPEN);
        }
        kernel_.usleep(100000);
    }
}

int LinuxBackend::lockDisk(int fd, int operation, DEVICE_HANDLE *handle, int *osError)
{
    const int status = takeLock(fd, operation, osError);
    if (status != ST_OK) {
        kernel_.close(fd);
        return status;
    }
    *handle = handleOf(fd);
    return ST_OK;
}

int LinuxBackend::lockDisk(DEVICE_HANDLE handle, bool exclusive, int *osError)
{
    return takeLock(fdOf(handle), exclusive ? LOCK_EX : LOCK_SH, osError);
}

int LinuxBackend::openShared(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    *handle = OSTRA_INVALID_HANDLE;
    const int fd = kernel_.open(path, O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        *osError = errno;
        return ERR_OPEN;
    }
    return lockDisk(fd, LOCK_SH, handle, osError);
}

int LinuxBackend::sameDisk(const char *first, const char *second, bool *same, int *osError)
{
    return enumeration_.sameDisk(first, second, same, osError);
}

int LinuxBackend::sameController(const char *first, const char *second, bool *same, int *osError)
{
    return enumeration_.sameController(first, second, same, osError);
}

int LinuxBackend::flush(DEVICE_HANDLE handle, int *osError)
{
    if (::fsync(fdOf(handle)) != 0) {
        *osError = errno;
        return ERR_IOCTL;
    }
    return ST_OK;
}

namespace {

// The most bytes one discard of the device's queue may cover; 0 when it offers none (or is no
// block device). A partition's queue is its disk's.
uint64_t discardMaxBytes(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        return 0;
    }
    const std::string node =
        "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    for (const char *queue : {"/queue/discard_max_bytes", "/../queue/discard_max_bytes"}) {
        std::ifstream in(node + queue);
        uint64_t bytes = 0;
        if (in >> bytes) {
            return bytes;
        }
    }
    return 0;
}

} // namespace

int LinuxBackend::discard(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors, int *osError)
{
    const int fd = fdOf(handle);
    if (sectors == 0 || discardMaxBytes(fd) == 0) {
        return ERR_NOT_SUPPORTED;
    }
    uint64_t size = 0;
    if (kernel_.ioctl(fd, BLKGETSIZE64, &size) != 0) {
        *osError = errno;
        return ERR_IOCTL;
    }
    if (firstSector > size / 512 || sectors > size / 512 - firstSector) {
        return ERR_RANGE;
    }
    uint64_t range[2] = {firstSector * 512, sectors * 512};
    if (kernel_.ioctl(fd, BLKDISCARD, range) != 0) {
        *osError = errno;
        return errno == EOPNOTSUPP ? static_cast<int>(ERR_NOT_SUPPORTED) : static_cast<int>(ERR_IOCTL);
    }
    return ST_OK;
}

int LinuxBackend::reloadLayout(DEVICE_HANDLE handle, int *osError)
{
    if (kernel_.ioctl(fdOf(handle), BLKRRPART, nullptr) != 0) {
        *osError = errno;
        return ERR_IOCTL;
    }
    return ST_OK;
}

} // namespace ostra::linuxdev

namespace ostra {

std::unique_ptr<Backend> makeNativeBackend()
{
    return std::make_unique<linuxdev::LinuxBackend>();
}

} // namespace ostra
