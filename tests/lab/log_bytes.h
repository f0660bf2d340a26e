/* SPDX-License-Identifier: GPL-3.0-or-later */
// The logs a lab drive answers, as the drive would send them: ATA Device Statistics, an extended
// comprehensive error log and the NVMe Error Information log, with chosen figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace ostra::testing {

inline void putQword(std::vector<uint8_t> &log, std::size_t offset, uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        log[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Device Statistics pages 00h to 07h: power-on hours, sectors written and read, no reported
// uncorrectable error, the current temperature and the Percentage Used Endurance Indicator.
inline std::vector<uint8_t> deviceStatisticsLog(uint64_t powerOnHours, uint64_t sectorsWritten, uint64_t sectorsRead,
                                                int temperature, int percentageUsed)
{
    constexpr uint64_t kSupportedValid = 3ULL << 62;
    std::vector<uint8_t> log(512 * 8, 0);
    const auto header = [&](int page) { putQword(log, 512 * page, 0x0001 | static_cast<uint64_t>(page) << 16); };
    header(0);
    const uint8_t listed[] = {0x00, 0x01, 0x04, 0x05, 0x07};
    log[8] = sizeof listed;
    std::memcpy(log.data() + 9, listed, sizeof listed);
    header(1);
    putQword(log, 512 + 0x10, kSupportedValid | powerOnHours);
    putQword(log, 512 + 0x18, kSupportedValid | sectorsWritten);
    putQword(log, 512 + 0x28, kSupportedValid | sectorsRead);
    header(4);
    putQword(log, 512 * 4 + 0x08, kSupportedValid | 0);
    header(5);
    putQword(log, 512 * 5 + 0x08, kSupportedValid | static_cast<uint8_t>(temperature));
    header(7);
    putQword(log, 512 * 7 + 0x08, kSupportedValid | static_cast<uint64_t>(percentageUsed));
    return log;
}

// An extended comprehensive error log of one page: `errors` logged, the newest a READ FPDMA
// QUEUED (60h) that met an uncorrectable error (error 40h, status 51h) at lba after powerOnHours.
inline std::vector<uint8_t> extendedErrorLog(uint16_t errors, uint64_t lba, uint16_t powerOnHours)
{
    std::vector<uint8_t> log(512, 0);
    log[0] = 0x01;
    log[2] = 1; // the newest entry is the first
    const std::size_t entry = 4;
    log[entry + 4 * 18 + 12] = 0x60; // the last command data structure's command
    const std::size_t error = entry + 90;
    log[error + 1] = 0x40;
    const int order[] = {0, 3, 1, 4, 2, 5}; // LBA bytes 7:0, 31:24, 15:8, 39:32, 23:16, 47:40
    for (int i = 0; i < 6; ++i) {
        log[error + 4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(lba >> (8 * order[i]));
    }
    log[error + 11] = 0x51;
    log[error + 32] = static_cast<uint8_t>(powerOnHours);
    log[error + 33] = static_cast<uint8_t>(powerOnHours >> 8);
    log[500] = static_cast<uint8_t>(errors);
    log[501] = static_cast<uint8_t>(errors >> 8);
    return log;
}

// NVMe Error Information entries with these error counts, each with status code 01h on queue 0
// at LBA 0x1000 + count.
inline std::vector<uint8_t> nvmeErrorLog(std::initializer_list<uint64_t> counts)
{
    std::vector<uint8_t> log(64 * 4, 0);
    std::size_t at = 0;
    for (const uint64_t count : counts) {
        putQword(log, at, count);
        log[at + 12] = 0x02;
        putQword(log, at + 16, 0x1000 + count);
        at += 64;
    }
    return log;
}

} // namespace ostra::testing
