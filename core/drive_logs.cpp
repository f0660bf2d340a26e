// SPDX-License-Identifier: GPL-3.0-or-later
#include "drive_logs.h"

#include <algorithm>

namespace core {

namespace {

uint64_t littleEndian(const uint8_t *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Device Statistics: a header QWORD (revision in bits 15:0, page number in bits 23:16), then one
// QWORD per statistic with its flags in the top bits.
constexpr uint16_t kDevstatRevision = 0x0001;
constexpr uint64_t kStatSupported = 1ULL << 63;
constexpr uint64_t kStatValid = 1ULL << 62;
constexpr uint64_t kStatConditionMet = 1ULL << 59;
constexpr int kPageListCount = 8; // page 00h: the number of entries, then the page numbers

enum class Width { Byte, Signed8, Dword, Bits48 };

struct StatisticField {
    uint8_t page;
    uint16_t offset;
    Width width;
    DeviceStatistic DeviceStatistics::*field;
};

const StatisticField kStatistics[] = {
    {0x01, 0x08, Width::Dword, &DeviceStatistics::powerOnResets},
    {0x01, 0x10, Width::Dword, &DeviceStatistics::powerOnHours},
    {0x01, 0x18, Width::Bits48, &DeviceStatistics::logicalSectorsWritten},
    {0x01, 0x20, Width::Bits48, &DeviceStatistics::writeCommands},
    {0x01, 0x28, Width::Bits48, &DeviceStatistics::logicalSectorsRead},
    {0x01, 0x30, Width::Bits48, &DeviceStatistics::readCommands},
    {0x04, 0x08, Width::Dword, &DeviceStatistics::reportedUncorrectable},
    {0x05, 0x08, Width::Signed8, &DeviceStatistics::currentTemperature},
    {0x05, 0x20, Width::Signed8, &DeviceStatistics::highestTemperature},
    {0x05, 0x28, Width::Signed8, &DeviceStatistics::lowestTemperature},
    {0x07, 0x08, Width::Byte, &DeviceStatistics::percentageUsed},
};

int64_t statisticValue(uint64_t qword, Width width)
{
    switch (width) {
    case Width::Byte:
        return static_cast<int64_t>(qword & 0xFF);
    case Width::Signed8:
        return static_cast<int8_t>(qword & 0xFF);
    case Width::Dword:
        return static_cast<int64_t>(qword & 0xFFFFFFFFULL);
    case Width::Bits48:
        return static_cast<int64_t>(qword & 0xFFFFFFFFFFFFULL);
    }
    return 0;
}

bool devstatHeader(const uint8_t *page, uint8_t *number)
{
    const uint64_t header = littleEndian(page, 8);
    if ((header & 0xFFFF) != kDevstatRevision) {
        return false;
    }
    *number = static_cast<uint8_t>((header >> 16) & 0xFF);
    return true;
}

// Summary SMART error log: version, index of the newest entry (1..5, 0 none), five entries of 90
// bytes, the device's error count at 452.
constexpr uint8_t kSummaryVersion = 0x01;
constexpr int kSummaryEntries = 5;
constexpr int kSummaryEntrySize = 90;
constexpr int kSummaryFirstEntry = 2;
constexpr int kSummaryErrorCount = 452;
// In an entry: five command data structures of 12 bytes, the one that met the error last, then
// the error data structure.
constexpr int kSummaryCommandSize = 12;
constexpr int kSummaryLastCommand = 4 * kSummaryCommandSize;
constexpr int kSummaryErrorData = 60;

// Extended comprehensive error log: version, reserved, the newest entry's index (16 bits, 1-based
// over all pages), four entries of 124 bytes a page, the error count at 500.
constexpr uint8_t kExtendedVersion = 0x01;
constexpr int kExtendedEntriesPerPage = 4;
constexpr int kExtendedEntrySize = 124;
constexpr int kExtendedFirstEntry = 4;
constexpr int kExtendedErrorCount = 500;
constexpr int kExtendedCommandSize = 18;
constexpr int kExtendedLastCommand = 4 * kExtendedCommandSize;
constexpr int kExtendedErrorData = 90;

bool allZero(const uint8_t *p, std::size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

AtaErrorEntry summaryEntry(const uint8_t *e)
{
    const uint8_t *command = e + kSummaryLastCommand;
    const uint8_t *error = e + kSummaryErrorData;
    AtaErrorEntry entry;
    entry.features = command[1];
    entry.command = command[7];
    entry.error = error[1];
    entry.count = error[2];
    entry.lba = static_cast<uint64_t>(error[6] & 0x0F) << 24 | static_cast<uint64_t>(error[5]) << 16 |
                static_cast<uint64_t>(error[4]) << 8 | error[3];
    entry.status = error[7];
    entry.state = error[27] & 0x0F;
    entry.powerOnHours = static_cast<uint32_t>(littleEndian(error + 28, 2));
    return entry;
}

// 48-bit registers of the extended structures: LBA bytes in the order 7:0, 31:24, 15:8, 39:32,
// 23:16, 47:40.
uint64_t extendedLba(const uint8_t *p)
{
    return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[2]) << 8 | static_cast<uint64_t>(p[4]) << 16 |
           static_cast<uint64_t>(p[1]) << 24 | static_cast<uint64_t>(p[3]) << 32 | static_cast<uint64_t>(p[5]) << 40;
}

AtaErrorEntry extendedEntry(const uint8_t *e)
{
    const uint8_t *command = e + kExtendedLastCommand;
    const uint8_t *error = e + kExtendedErrorData;
    AtaErrorEntry entry;
    entry.features = command[1];
    entry.command = command[12];
    entry.error = error[1];
    entry.count = static_cast<uint16_t>(littleEndian(error + 2, 2));
    entry.lba = extendedLba(error + 4);
    entry.status = error[11];
    entry.state = error[31] & 0x0F;
    entry.powerOnHours = static_cast<uint32_t>(littleEndian(error + 32, 2));
    return entry;
}

} // namespace

std::vector<uint8_t> deviceStatisticsPages(const uint8_t *page0)
{
    uint8_t number = 0xFF;
    if (!devstatHeader(page0, &number) || number != 0) {
        return {};
    }
    const int count = std::min<int>(page0[kPageListCount], static_cast<int>(kAtaLogPageSize) - kPageListCount - 1);
    return std::vector<uint8_t>(page0 + kPageListCount + 1, page0 + kPageListCount + 1 + count);
}

bool takeDeviceStatisticsPage(const uint8_t *page, DeviceStatistics &stats)
{
    uint8_t number = 0;
    if (!devstatHeader(page, &number)) {
        return false;
    }
    for (const StatisticField &f : kStatistics) {
        if (f.page != number) {
            continue;
        }
        const uint64_t qword = littleEndian(page + f.offset, 8);
        DeviceStatistic &s = stats.*f.field;
        s.known = (qword & kStatSupported) != 0 && (qword & kStatValid) != 0;
        s.value = s.known ? statisticValue(qword, f.width) : 0;
        s.conditionMet = s.known && (qword & kStatConditionMet) != 0;
    }
    return true;
}

bool parseSummaryErrorLog(const uint8_t *log, AtaErrorLog &out)
{
    if (log[0] != kSummaryVersion) {
        return false;
    }
    out.extended = false;
    out.errorCount = static_cast<uint32_t>(littleEndian(log + kSummaryErrorCount, 2));
    out.newest.clear();
    const int index = log[1];
    if (index < 1 || index > kSummaryEntries) {
        return true; // no entry yet
    }
    const int kept = std::min<int>({kSummaryEntries, static_cast<int>(kErrorEntriesKept),
                                    static_cast<int>(std::min<uint32_t>(out.errorCount, kSummaryEntries))});
    for (int i = 0; i < kept; ++i) {
        const int slot = ((index - 1 - i) % kSummaryEntries + kSummaryEntries) % kSummaryEntries;
        const uint8_t *e = log + kSummaryFirstEntry + slot * kSummaryEntrySize;
        if (allZero(e, kSummaryEntrySize)) {
            break;
        }
        out.newest.push_back(summaryEntry(e));
    }
    return true;
}

bool parseExtendedErrorLog(const uint8_t *pages, std::size_t pageCount, AtaErrorLog &out)
{
    if (pageCount == 0 || pages[0] != kExtendedVersion) {
        return false;
    }
    out.extended = true;
    out.errorCount = static_cast<uint32_t>(littleEndian(pages + kExtendedErrorCount, 2));
    out.newest.clear();
    const int entries = static_cast<int>(pageCount) * kExtendedEntriesPerPage;
    const int index = static_cast<int>(littleEndian(pages + 2, 2));
    if (index < 1 || index > entries) {
        return true;
    }
    const int kept = std::min<int>(
        {entries, static_cast<int>(kErrorEntriesKept), static_cast<int>(std::min<uint32_t>(out.errorCount, entries))});
    for (int i = 0; i < kept; ++i) {
        const int n = ((index - 1 - i) % entries + entries) % entries;
        const uint8_t *e = pages + static_cast<std::size_t>(n / kExtendedEntriesPerPage) * kAtaLogPageSize +
                           kExtendedFirstEntry + (n % kExtendedEntriesPerPage) * kExtendedEntrySize;
        if (allZero(e, kExtendedEntrySize)) {
            break;
        }
        out.newest.push_back(extendedEntry(e));
    }
    return true;
}

void parseNvmeErrorLog(const uint8_t *log, std::size_t bytes, NvmeErrorLog &out)
{
    out.newest.clear();
    for (std::size_t at = 0; at + kNvmeErrorEntrySize <= bytes; at += kNvmeErrorEntrySize) {
        const uint8_t *e = log + at;
        NvmeErrorEntry entry;
        entry.errorCount = littleEndian(e, 8);
        if (entry.errorCount == 0) {
            continue;
        }
        entry.submissionQueue = static_cast<uint16_t>(littleEndian(e + 8, 2));
        entry.commandId = static_cast<uint16_t>(littleEndian(e + 10, 2));
        entry.status = static_cast<uint16_t>(littleEndian(e + 12, 2));
        entry.lba = littleEndian(e + 16, 8);
        entry.nsid = static_cast<uint32_t>(littleEndian(e + 24, 4));
        out.newest.push_back(entry);
    }
    // The log is newest first, but a controller may leave its ring unsorted: the error count is
    // what orders the entries.
    std::stable_sort(out.newest.begin(), out.newest.end(),
                     [](const NvmeErrorEntry &a, const NvmeErrorEntry &b) { return a.errorCount > b.errorCount; });
    if (out.newest.size() > kErrorEntriesKept) {
        out.newest.resize(kErrorEntriesKept);
    }
}

namespace {

SelfTestKind kindOf(int code)
{
    return code >= 1 && code <= 3 ? static_cast<SelfTestKind>(code) : SelfTestKind::Unknown;
}

// ATA self-test execution status, bits 7:4: 0 done, 1 aborted by the host, 2 interrupted by a
// reset, 3 to 8 the failures (fatal, unknown, electrical, servo, read, handling damage), 15 running.
SelfTestResult ataResult(int code)
{
    switch (code) {
    case 0x0:
        return SelfTestResult::Passed;
    case 0x1:
        return SelfTestResult::Aborted;
    case 0x2:
        return SelfTestResult::Interrupted;
    case 0xF:
        return SelfTestResult::Running;
    default:
        return SelfTestResult::Failed;
    }
}

// One ATA entry (either log): byte 0 the test, byte 1 the status, bytes 2-3 the power-on hours,
// bytes 5 on the LBA of the first failure (lbaBytes of it). False for an empty entry.
bool takeAtaEntry(const uint8_t *e, int lbaBytes, SelfTestLog &out)
{
    if (e[0] == 0 && e[1] == 0) {
        return false;
    }
    SelfTestEntry entry;
    entry.testCode = e[0];
    entry.kind = kindOf(e[0] & 0x7F); // 81h to 83h: the same tests in captive mode
    entry.resultCode = e[1] >> 4;
    entry.result = ataResult(entry.resultCode);
    entry.powerOnHours = littleEndian(e + 2, 2);
    const uint64_t lba = littleEndian(e + 5, lbaBytes);
    const uint64_t none = lbaBytes == 4 ? 0xFFFFFFFFULL : 0xFFFFFFFFFFFFULL;
    if (entry.result == SelfTestResult::Failed && lba != none) {
        entry.lbaKnown = true;
        entry.failingLba = lba;
    }
    if (entry.result == SelfTestResult::Running) {
        entry.percentLeft = (e[1] & 0x0F) * 10;
        if (out.newest.empty() && !out.running) {
            out.running = true;
            out.runningKind = entry.kind;
            out.percentDone = 100 - entry.percentLeft;
        }
        return true;
    }
    out.newest.push_back(entry);
    return true;
}

// Entries of a circular ATA log of slots entries of entryLen bytes from first, newest at index
// (1-based), read newest first until an empty one.
void takeAtaEntries(const uint8_t *entries, std::size_t slots, std::size_t entryLen, std::size_t index, int lbaBytes,
                    SelfTestLog &out)
{
    out.newest.clear();
    out.running = false;
    if (index == 0 || index > slots) {
        return;
    }
    for (std::size_t n = 0; n < slots; ++n) {
        const std::size_t slot = (index - 1 + slots - n) % slots;
        if (!takeAtaEntry(entries + slot * entryLen, lbaBytes, out)) {
            break;
        }
    }
}

} // namespace

bool parseAtaSelfTestLog(const uint8_t *log, SelfTestLog &out)
{
    constexpr std::size_t kEntryLen = 24;
    if (littleEndian(log, 2) != 0x0001) {
        return false;
    }
    takeAtaEntries(log + 2, kAtaSelfTestEntries, kEntryLen, log[508], 4, out);
    return true;
}

bool parseAtaExtSelfTestLog(const uint8_t *pages, std::size_t pageCount, SelfTestLog &out)
{
    constexpr std::size_t kEntryLen = 26;
    if (pageCount == 0 || pages[0] != 0x01) {
        return false;
    }
    // Each page holds 19 entries from its byte 4; put them side by side so that one walk reads them.
    std::vector<uint8_t> entries;
    for (std::size_t p = 0; p < pageCount; ++p) {
        const uint8_t *page = pages + p * kAtaLogPageSize + 4;
        entries.insert(entries.end(), page, page + kAtaExtSelfTestEntriesPerPage * kEntryLen);
    }
    takeAtaEntries(entries.data(), pageCount * kAtaExtSelfTestEntriesPerPage, kEntryLen, littleEndian(pages + 2, 2), 6,
                   out);
    return true;
}

void parseNvmeSelfTestLog(const uint8_t *log, std::size_t bytes, SelfTestLog &out)
{
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kResultLen = 28;
    constexpr uint8_t kUnused = 0xF;
    constexpr uint8_t kSegmentFailed = 0x7;
    out.newest.clear();
    out.running = (log[0] & 0x0F) != 0;
    out.runningKind = out.running ? kindOf(log[0] & 0x0F) : SelfTestKind::Unknown;
    out.percentDone = out.running ? (log[1] & 0x7F) : -1;
    for (std::size_t at = kHeader; at + kResultLen <= bytes; at += kResultLen) {
        const uint8_t *r = log + at;
        const int code = r[0] & 0x0F;
        if (code == kUnused) {
            break;
        }
        SelfTestEntry entry;
        entry.testCode = r[0] >> 4;
        entry.kind = kindOf(entry.testCode);
        entry.resultCode = code;
        switch (code) {
        case 0x0:
            entry.result = SelfTestResult::Passed;
            break;
        case 0x1: // by a Device Self-test abort
        case 0x8: // for a reason the drive does not give
            entry.result = SelfTestResult::Aborted;
            break;
        case 0x5: // fatal or unknown error
        case 0x6: // a segment failed, not known which
        case kSegmentFailed:
            entry.result = SelfTestResult::Failed;
            break;
        default: // a reset, a namespace removal, a format, a sanitize
            entry.result = SelfTestResult::Interrupted;
            break;
        }
        entry.powerOnHours = littleEndian(r + 4, 8);
        if (code == kSegmentFailed) {
            entry.segment = r[1];
        }
        if (entry.result == SelfTestResult::Failed && (r[2] & 0x02) != 0) {
            entry.lbaKnown = true;
            entry.failingLba = littleEndian(r + 16, 8);
        }
        out.newest.push_back(entry);
    }
}

} // namespace core
