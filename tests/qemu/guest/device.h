/* SPDX-License-Identifier: GPL-3.0-or-later */
// What the checks share: the three guest disks, buffers fit for O_DIRECT, handles, the decoding of
// identify strings and the test pattern of the raw transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ostraAPI.h"
#include "report.h"

namespace qemuguest {

struct GuestDisks {
    std::string sata; // AHCI
    std::string nvme; // namespace 1 of the NVMe controller
    std::string usb;  // usb-storage
};

// A zero-filled buffer aligned for unbuffered transfers.
class DeviceBuffer {
public:
    explicit DeviceBuffer(size_t size);
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    uint16_t word(size_t index) const { return static_cast<uint16_t>(data()[2 * index] | data()[2 * index + 1] << 8); }
    void clear();

private:
    std::unique_ptr<uint8_t, void (*)(void *)> bytes_;
    size_t size_;
};

// A device opened through ostra_open_file, closed with ostra_close_file.
class OpenDisk {
public:
    explicit OpenDisk(const std::string &path);
    ~OpenDisk();
    OpenDisk(const OpenDisk &) = delete;
    OpenDisk &operator=(const OpenDisk &) = delete;
    bool ok() const { return status_ == ST_OK; }
    int status() const { return status_; }
    DEVICE_HANDLE handle() const { return handle_; }

private:
    DEVICE_HANDLE handle_ = OSTRA_INVALID_HANDLE;
    int status_;
};

// An ATA string of identify data (two characters per word, high byte first), trimmed.
std::string ataString(const DeviceBuffer &identify, size_t firstWord, size_t words);
// An ASCII field of NVMe identify data, trimmed.
std::string nvmeString(const DeviceBuffer &identify, size_t offset, size_t length);
// The World Wide Name of ATA identify words 108 to 111 as 16 hex digits.
std::string ataWwn(const DeviceBuffer &identify);
// Little-endian unsigned value of `length` bytes (at most 8).
uint64_t littleEndian(const uint8_t *bytes, size_t length);

// The raw-transfer test pattern: 8-byte slots holding the disk tag, the sector and the slot index,
// so that a misplaced or mixed-up sector shows.
void fillPattern(uint8_t *buf, size_t len, uint64_t firstSector, uint8_t diskTag);

// The tag that tells the disks' patterns apart: "sata", "nvme" or "usb".
uint8_t diskTag(const std::string &kind);

// Where the raw checks write on every disk, and how much.
constexpr uint64_t kRawFirstSector = 8192;
constexpr uint32_t kRawBytes = 128 * 1024;

} // namespace qemuguest
