/* SPDX-License-Identifier: GPL-3.0-or-later */
// A scripted kernel for the Linux backend: records each request as the backend built it and answers
// with canned SG_IO results, NVMe statuses and errnos.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>

#include "platform/linux/kernel.h"

namespace ostra::testing {

struct KernelAnswer {
    int ret = 0; // the system call's return value (-1: failure with err)
    int err = 0; // errno on failure
    // SG_IO
    uint8_t status = 0;
    uint16_t hostStatus = 0;
    uint16_t driverStatus = 0;
    std::vector<uint8_t> sense;
    // data copied into the caller's buffer (SG_IO from device, NVMe, pread)
    std::vector<uint8_t> dataIn;
    uint32_t nvmeResult = 0;
};

struct KernelRequest {
    enum Kind { Open, Close, SgIo, NvmeAdmin, NvmeIo, Pread, Pwrite, OtherIoctl, Flock, Sleep };
    explicit KernelRequest(Kind k) : kind(k) {}
    Kind kind;
    std::string path;
    int flags = 0;
    int fd = -1;
    // SG_IO
    std::vector<uint8_t> cdb;
    int dxferDirection = 0;
    uint32_t dxferLen = 0;
    uint32_t timeoutMs = 0;
    uint8_t maxSense = 0;
    std::vector<uint8_t> dataOut;
    // NVMe
    nvme_passthru_cmd nvme{};
    // flock
    int operation = 0;
    // pread / pwrite; Sleep: the microseconds
    size_t count = 0;
    int64_t offset = 0;
};

class FakeKernel : public linuxdev::Kernel {
public:
    std::vector<KernelRequest> requests;
    std::deque<KernelAnswer> answers; // consumed in order; when empty, success with nothing
                                      // (a sleep takes none and returns at once)

    int open(const char *path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    ssize_t pread(int fd, void *buf, size_t count, off_t offset) override;
    ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset) override;
    int flock(int fd, int operation) override;
    int usleep(useconds_t microseconds) override;

private:
    KernelAnswer next();
};

// Descriptor-format sense data with an ATA Status Return descriptor (09h).
std::vector<uint8_t> ataReturnSense(uint8_t status, uint8_t error, uint8_t count = 0, uint8_t lbaLow = 0,
                                    uint8_t lbaMid = 0, uint8_t lbaHigh = 0, uint8_t device = 0);

} // namespace ostra::testing
