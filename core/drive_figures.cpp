// SPDX-License-Identifier: GPL-3.0-or-later
#include "drive_figures.h"

#include <algorithm>

#include "nvme_health_log.h"

namespace core {

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kDataUnitBytes = 512000; // a data unit is a thousand 512-byte units

// Builds the value from 16 little-endian bytes: the loop starts at p[15], the highest, so p[0]
// ends up as the lowest. Bytes 10h 27h followed by zeros give 10000. The caller must have all 16
// bytes readable.
u128 counter128(const unsigned char *p)
{
    u128 v = 0;
    for (int i = 15; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Saturates instead of wrapping, so a counter beyond 64 bits reads as UINT64_MAX and not as a
// small number.
uint64_t clamp64(u128 v)
{
    return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v);
}

std::string decimalOf(u128 v)
{
    // The loop below makes no digit for zero and would leave an empty string.
    if (v == 0) {
        return "0";
    }
    std::string digits;
    while (v > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Long multiplication on decimal text, lowest digit first, because a 128-bit counter times the
// factor may not fit in u128. "12" times 512000: the 2 gives 1024000, digit 0 and carry 102400;
// the 1 gives 614400, digit 0 and carry 61440; the carry's digits then complete "6144000".
std::string timesDecimal(const std::string &digits, uint64_t factor)
{
    if (factor == 0 || digits == "0") {
        return "0";
    }
    std::string product;
    u128 carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // The carry stays below factor, so d is below ten times a 64-bit number and cannot
        // overflow u128.
        const u128 d = static_cast<u128>(*it - '0') * factor + carry;
        product.push_back(static_cast<char>('0' + static_cast<int>(d % 10)));
        carry = d / 10;
    }
    while (carry > 0) {
        product.push_back(static_cast<char>('0' + static_cast<int>(carry % 10)));
        carry /= 10;
    }
    std::reverse(product.begin(), product.end());
    return product;
}

// The first attribute row with this meaning: its decoded value and the row's facts.
const AttributeFacts *withMeaning(const DriveRead &r, drivedb::Meaning meaning, uint64_t *value)
{
    // Row i of attributes describes row i of smart.attrs, so the search stops at the shorter of
    // the two.
    const std::size_t count = std::min<std::size_t>(r.attributes.size(), static_cast<std::size_t>(r.smart.attrCount));
    for (std::size_t i = 0; i < count; ++i) {
        if (r.attributes[i].meaning == meaning) {
            *value = r.smart.attrs[i].rawValue;
            return &r.attributes[i];
        }
    }
    return nullptr;
}

// An absent row gives nullopt, while a row whose raw value is 0 gives a known 0.
std::optional<uint64_t> attributeFigure(const DriveRead &r, drivedb::Meaning meaning)
{
    uint64_t value = 0;
    if (withMeaning(r, meaning, &value) != nullptr) {
        return value;
    }
    return std::nullopt;
}

// Device Statistics' sector count goes first, even when it is 0; the attribute serves only without
// it, and only when its unit size is known.
std::optional<std::string> hostBytes(const DriveRead &r, drivedb::Meaning meaning, const DeviceStatistic &sectors)
{
    uint64_t value = 0;
    if (sectors.known) {
        return decimalProduct(static_cast<uint64_t>(sectors.value), r.logicalSectorSize);
    }
    const AttributeFacts *f = withMeaning(r, meaning, &value);
    if (f != nullptr && f->unitBytes > 0) {
        return decimalProduct(value, f->unitBytes);
    }
    return std::nullopt;
}

} // namespace

std::string decimal128(const unsigned char *counter)
{
    return decimalOf(counter128(counter));
}

std::string decimalProduct(uint64_t value, uint64_t factor)
{
    // The cast comes before the multiplication: two 64-bit factors always fit in 128 bits, but not
    // in 64.
    return decimalOf(static_cast<u128>(value) * factor);
}

std::string decimal128Times(const unsigned char *counter, uint64_t factor)
{
    return timesDecimal(decimal128(counter), factor);
}

DriveFigures figuresOf(const DriveRead &r)
{
    DriveFigures f;
    // Without S.M.A.R.T. data the buffers hold nothing valid, so every figure keeps its default.
    if (!r.smartKnown) {
        return f;
    }
    // Deciding by command set lets an NVMe drive behind a USB bridge take this branch too.
    if (protocolOf(r.ssd.busType) == BUS_NVME) {
        const unsigned char *log = r.smartData;
        f.powerOnHours = clamp64(counter128(log + nvmelog::kPowerOnHours));
        f.powerCycles = clamp64(counter128(log + nvmelog::kPowerCycles));
        f.unsafeShutdowns = clamp64(counter128(log + nvmelog::kUnsafeShutdowns));
        f.mediaErrors = clamp64(counter128(log + nvmelog::kMediaErrors));
        // The text keeps the full 128-bit count where the number above saturates.
        f.mediaErrorsText = decimal128(log + nvmelog::kMediaErrors);
        f.errorLogEntries = clamp64(counter128(log + nvmelog::kErrorEntries));
        f.hostBytesWritten = decimal128Times(log + nvmelog::kDataUnitsWritten, kDataUnitBytes);
        f.hostBytesRead = decimal128Times(log + nvmelog::kDataUnitsRead, kDataUnitBytes);
        return f;
    }
    using drivedb::Meaning;
    const DeviceStatistics &stats = r.deviceStatistics;
    f.powerOnHours = attributeFigure(r, Meaning::PowerOnHours);
    // Fills in only when no attribute row gave the hours; a row reading 0 still wins.
    if (!f.powerOnHours && stats.powerOnHours.known) {
        f.powerOnHours = static_cast<uint64_t>(stats.powerOnHours.value);
    }
    f.powerCycles = attributeFigure(r, Meaning::PowerCycles);
    f.unsafeShutdowns = attributeFigure(r, Meaning::UnsafeShutdowns);
    f.reallocatedSectors = attributeFigure(r, Meaning::ReallocatedSectors);
    f.pendingSectors = attributeFigure(r, Meaning::PendingSectors);
    f.offlineUncorrectable = attributeFigure(r, Meaning::OfflineUncorrectable);
    f.reportedUncorrectable = attributeFigure(r, Meaning::ReportedUncorrectable);
    if (!f.reportedUncorrectable && stats.reportedUncorrectable.known) {
        f.reportedUncorrectable = static_cast<uint64_t>(stats.reportedUncorrectable.value);
    }
    f.commandTimeouts = attributeFigure(r, Meaning::CommandTimeouts);
    // An error log that was not read leaves the figure unset, distinct from a log with 0 errors.
    if (r.errorLog.state == LogState::Read) {
        f.errorLogEntries = r.errorLog.errorCount;
    }
    f.hostBytesWritten = hostBytes(r, Meaning::HostWrites, stats.logicalSectorsWritten);
    f.hostBytesRead = hostBytes(r, Meaning::HostReads, stats.logicalSectorsRead);
    return f;
}

} // namespace core
