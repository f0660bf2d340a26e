/* SPDX-License-Identifier: GPL-3.0-or-later */
// Where the fields of the NVMe SMART / Health Information log page (log 02h, 512 bytes) lie. The
// counters from byte 32 are 16 bytes, little-endian.
#pragma once

namespace core::nvmelog {

constexpr int kCriticalWarning = 0;   // bits 0-5
constexpr int kTemperature = 1;       // composite temperature, kelvin, 16 bits
constexpr int kAvailableSpare = 3;    // %
constexpr int kSpareThreshold = 4;    // %
constexpr int kPercentageUsed = 5;    // %, may pass 100 (255: 255 or more)
constexpr int kDataUnitsRead = 32;    // thousands of 512-byte units
constexpr int kDataUnitsWritten = 48; // thousands of 512-byte units
constexpr int kPowerCycles = 112;
constexpr int kPowerOnHours = 128;
constexpr int kUnsafeShutdowns = 144;
constexpr int kMediaErrors = 160;
constexpr int kErrorEntries = 176; // error information log entries over the drive's life

} // namespace core::nvmelog
