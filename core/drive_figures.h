/* SPDX-License-Identifier: GPL-3.0-or-later */
// The figures people watch a drive by, whatever its maker calls them: hours, power cycles, unsafe
// shutdowns, the error counts that go with failing drives, the bytes the host wrote and read. From
// the attributes by their meaning (the drive database's names, or the maker's configuration), the
// NVMe health log, and ATA Device Statistics where no attribute tells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "drive.h"

namespace core {

struct DriveFigures {
    std::optional<uint64_t> powerOnHours;
    std::optional<uint64_t> powerCycles;
    std::optional<uint64_t> unsafeShutdowns;
    std::optional<uint64_t> reallocatedSectors;    // SATA attribute 5
    std::optional<uint64_t> pendingSectors;        // 197
    std::optional<uint64_t> offlineUncorrectable;  // 198
    std::optional<uint64_t> reportedUncorrectable; // 187, else Device Statistics
    std::optional<uint64_t> commandTimeouts;       // 188
    std::optional<uint64_t> mediaErrors;           // NVMe, at most UINT64_MAX (see mediaErrorsText)
    std::string mediaErrorsText;                   // NVMe: the whole 128-bit count in decimal
    std::optional<uint64_t> errorLogEntries;       // the error count of the drive's error log
    // Bytes the host wrote and read; the text holds the exact decimal (NVMe counts reach past 64 bits).
    std::optional<std::string> hostBytesWritten;
    std::optional<std::string> hostBytesRead;
};

DriveFigures figuresOf(const DriveRead &read);

// A 128-bit little-endian counter in decimal digits.
std::string decimal128(const unsigned char *counter);
// value * factor in decimal digits, exactly.
std::string decimalProduct(uint64_t value, uint64_t factor);
// A 128-bit little-endian counter times factor, in decimal digits, exactly.
std::string decimal128Times(const unsigned char *counter, uint64_t factor);

} // namespace core
