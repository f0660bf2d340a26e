/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The device layer's operations. They apply the result rules, error-slot rules and log lines that
// every platform shares, and hand the request itself to the process's Backend.
#pragma once

#include <cstdint>

#include "ostraAPI.h"

namespace ostra {

constexpr uint32_t kCommandTimeoutSec = 30;
constexpr uint32_t kSectorSize = 512;

int os_openhandle(const char *path, DEVICE_HANDLE *handle, uint32_t *slot);
// The same for queries: a handle without write access (Backend::openReadOnly).
int os_openhandle_readonly(const char *path, DEVICE_HANDLE *handle, uint32_t *slot);
int os_closehandle(DEVICE_HANDLE handle, uint32_t *slot);

// 0, ERR_IOCTL, ERR_DEVICE (ERR bit in the returned status) or ERR_NOT_EXECUTED (status equals the
// command byte). On success and on ERR_DEVICE, cmd holds the returned registers.
int os_readatacommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd, uint32_t cmdLen,
                      uint8_t *buf, uint32_t len);
int os_writeatacommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd, uint32_t cmdLen,
                       uint8_t *buf, uint32_t len);
// A 48-bit data-in command (Backend::ataExt): cmd the low-order registers, previous the high-order
// bytes of features, count, LBA low, mid and high. Results as os_readatacommand.
int os_readatacommand_ext(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, AtaCmd *cmd,
                          const uint8_t previous[5], uint8_t *buf, uint32_t len);

// 0, ERR_IOCTL or ERR_DEVICE (SCSI status not GOOD). A one-byte transfer moves two bytes.
int os_readscsicommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                       uint32_t cmdLen, uint8_t *buf, uint32_t len);
int os_writescsicommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                        uint32_t cmdLen, uint8_t *buf, uint32_t len);
// os_writescsicommand that also hands back the sense data the request returned: up to 64 bytes into
// sense, their count in *senseLen (0 when the request failed or returned none).
int os_writescsicommand_sense(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const ScsiCommand *cmd,
                              uint32_t cmdLen, uint8_t *buf, uint32_t len, uint8_t sense[64], uint32_t *senseLen);

// 0, ERR_IOCTL, or ERR_DEVICE for a non-zero NVMe status where the platform sends the command itself.
int os_adminnvmecommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const NvmeCmd *cmd, uint32_t cmdLen,
                        uint8_t *buf, uint32_t len, uint32_t dataType, uint32_t requestValue);
// ERR_NOT_SUPPORTED where the platform has no NVMe I/O pass-through; else as the admin operation.
int os_ionvmecommand(DEVICE_HANDLE handle, uint32_t *slot, uint32_t timeoutSec, const NvmeCmd *cmd, uint32_t cmdLen,
                     uint8_t *buf, uint32_t len);

// 0, ERR_SEEK or ERR_READ.
int os_readdiskfile(DEVICE_HANDLE handle, uint32_t *slot, uint64_t firstSector, uint8_t *buf, uint32_t count,
                    uint32_t *bytesRead);
// 0 or ERR_WRITE; nothing is written when positioning fails.
int os_writediskfile(DEVICE_HANDLE handle, uint32_t *slot, uint64_t firstSector, const uint8_t *buf, uint32_t count,
                     uint32_t *bytesWritten);

} // namespace ostra
