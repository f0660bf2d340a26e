// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ostra::testing {

// Plays the part of the system calls in tests. Each call stores what it was given in requests and
// takes one entry from answers through next(), so a script has to list its answers in the order
// the calls are made, open and close included. A negative ret becomes errno plus -1, as a real
// system call reports failure. Otherwise the answer is written back the way the call in question
// would do it: into the SG_IO header, the NVMe command or the caller's buffer. With the script
// used up, next() gives a default answer, whose ret is 0.
KernelAnswer FakeKernel::next()
{
    if (answers.empty()) {
        return KernelAnswer{};
    }
    KernelAnswer a = answers.front();
    answers.pop_front();
    return a;
}

int FakeKernel::open(const char *path, int flags)
{
    KernelRequest r(KernelRequest::Open);
    r.path = path;
    r.flags = flags;
    requests.push_back(r);
    const KernelAnswer a = next();
    if (a.ret < 0) {
        errno = a.err;
        return -1;
    }
    // A default answer has ret 0, which is turned into descriptor 3 so that an unscripted open
    // looks like an ordinary success. A positive ret is handed out as the descriptor itself.
    return a.ret == 0 ? 3 : a.ret;
}

int FakeKernel::close(int fd)
{
    KernelRequest r(KernelRequest::Close);
    r.fd = fd;
    requests.push_back(r);
    const KernelAnswer a = next();
    if (a.ret < 0) {
        errno = a.err;
        return -1;
    }
    return 0;
}

int FakeKernel::ioctl(int fd, unsigned long request, void *arg)
{
    // Taken before the request code is looked at, so an ioctl of an unknown kind uses up an answer
    // as well.
    const KernelAnswer a = next();
    KernelRequest r(KernelRequest::OtherIoctl);
    r.fd = fd;
    if (request == SG_IO) {
        auto *hdr = static_cast<sg_io_hdr_t *>(arg);
        r.kind = KernelRequest::SgIo;
        // The command is copied because the header points into memory of the caller, which may be
        // gone when the test inspects the request.
        r.cdb.assign(hdr->cmdp, hdr->cmdp + hdr->cmd_len);
        r.dxferDirection = hdr->dxfer_direction;
        r.dxferLen = hdr->dxfer_len;
        r.timeoutMs = hdr->timeout;
        r.maxSense = hdr->mx_sb_len;
        // Only for a transfer to the device does the buffer hold a payload. For other directions
        // dataOut stays empty.
        if (hdr->dxfer_direction == SG_DXFER_TO_DEV && hdr->dxferp != nullptr) {
            const auto *p = static_cast<const uint8_t *>(hdr->dxferp);
            r.dataOut.assign(p, p + hdr->dxfer_len);
        }
        requests.push_back(r);
        if (a.ret < 0) {
            errno = a.err;
            return -1;
        }
        hdr->status = a.status;
        // The masked status is the SCSI status shifted right by one: CHECK CONDITION, 0x02,
        // becomes 0x01.
        hdr->masked_status = static_cast<unsigned char>(a.status >> 1);
        hdr->host_status = a.hostStatus;
        hdr->driver_status = a.driverStatus;
        // Sense data is cut to the room the caller offered, and sb_len_wr below reports the cut
        // length. With 22 bytes scripted and mx_sb_len 16, 16 are copied and reported.
        const size_t senseLen = std::min<size_t>(a.sense.size(), hdr->mx_sb_len);
        if (senseLen != 0) {
            std::memcpy(hdr->sbp, a.sense.data(), senseLen);
        }
        hdr->sb_len_wr = static_cast<unsigned char>(senseLen);
        if (hdr->dxfer_direction == SG_DXFER_FROM_DEV && hdr->dxferp != nullptr && !a.dataIn.empty()) {
            std::memcpy(hdr->dxferp, a.dataIn.data(), std::min<size_t>(a.dataIn.size(), hdr->dxfer_len));
        }
        return 0;
    }
    if (request == NVME_IOCTL_ADMIN_CMD || request == NVME_IOCTL_IO_CMD) {
        auto *cmd = static_cast<nvme_passthru_cmd *>(arg);
        r.kind = request == NVME_IOCTL_ADMIN_CMD ? KernelRequest::NvmeAdmin : KernelRequest::NvmeIo;
        r.nvme = *cmd;
        requests.push_back(r);
        if (a.ret < 0) {
            errno = a.err;
            return -1;
        }
        // The low two bits of an NVMe opcode give the transfer direction, and 2 means controller
        // to host. Identify (0x06) therefore receives dataIn, while Write (0x01) leaves the buffer
        // alone.
        if (cmd->addr != 0 && (cmd->opcode & 0x03) == 0x02 && !a.dataIn.empty()) {
            std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(cmd->addr)), a.dataIn.data(),
                        std::min<size_t>(a.dataIn.size(), cmd->data_len));
        }
        cmd->result = a.nvmeResult;
        // A positive ret passes through unchanged, since the NVMe ioctls return the command's
        // status that way.
        return a.ret;
    }
    requests.push_back(r);
    // An unknown request fails whatever ret says. ENOTTY is used unless the answer names another
    // errno.
    errno = a.err != 0 ? a.err : ENOTTY;
    return -1;
}

ssize_t FakeKernel::pread(int fd, void *buf, size_t count, off_t offset)
{
    KernelRequest r(KernelRequest::Pread);
    r.fd = fd;
    r.count = count;
    r.offset = offset;
    requests.push_back(r);
    const KernelAnswer a = next();
    if (a.ret < 0) {
        errno = a.err;
        return -1;
    }
    // ret is the number of bytes read, capped at count: ret 512 for a count of 4096 gives a short
    // read of 512. The default ret of 0 reads as end of file, and dataIn is then not copied.
    const size_t n = a.ret > 0 ? std::min<size_t>(static_cast<size_t>(a.ret), count) : 0;
    if (!a.dataIn.empty()) {
        std::memcpy(buf, a.dataIn.data(), std::min(n, a.dataIn.size()));
    }
    return static_cast<ssize_t>(n);
}

ssize_t FakeKernel::pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    KernelRequest r(KernelRequest::Pwrite);
    r.fd = fd;
    r.count = count;
    r.offset = offset;
    const auto *p = static_cast<const uint8_t *>(buf);
    r.dataOut.assign(p, p + count);
    requests.push_back(r);
    const KernelAnswer a = next();
    if (a.ret < 0) {
        errno = a.err;
        return -1;
    }
    // Zero reports that nothing was written, so a successful write needs ret set to the byte
    // count. Larger values are capped at count.
    return a.ret > 0 ? std::min<ssize_t>(a.ret, static_cast<ssize_t>(count)) : 0;
}

int FakeKernel::flock(int fd, int operation)
{
    KernelRequest r(KernelRequest::Flock);
    r.fd = fd;
    r.operation = operation;
    requests.push_back(r);
    const KernelAnswer a = next();
    if (a.ret < 0) {
        errno = a.err;
        return -1;
    }
    return 0;
}

int FakeKernel::usleep(useconds_t microseconds)
{
    KernelRequest r(KernelRequest::Sleep);
    r.count = microseconds;
    requests.push_back(r);
    return 0;
}

std::vector<uint8_t> ataReturnSense(uint8_t status, uint8_t error, uint8_t count, uint8_t lbaLow, uint8_t lbaMid,
                                    uint8_t lbaHigh, uint8_t device)
{
    // An 8-byte header followed by one 14-byte descriptor, 22 bytes in all.
    std::vector<uint8_t> s(8 + 14, 0);
    s[0] = 0x72;
    s[1] = 0x01; // RECOVERED ERROR, as libata reports CK_COND results
    s[2] = 0x00;
    s[3] = 0x1D;
    s[7] = 14;
    uint8_t *d = s.data() + 8;
    d[0] = 0x09;
    // The descriptor's own length leaves out its first two bytes: 14 - 2 = 12. Byte 7 of the
    // header counts the whole descriptor, 14.
    d[1] = 0x0C;
    d[3] = error;
    // Count and LBA take two bytes each, high byte first. Only the low bytes are filled, so the
    // high ones stay zero as for a 28-bit command.
    d[5] = count;
    d[7] = lbaLow;
    d[9] = lbaMid;
    d[11] = lbaHigh;
    d[12] = device;
    d[13] = status;
    return s;
}

} // namespace ostra::testing
