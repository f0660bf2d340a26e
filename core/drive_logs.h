/* SPDX-License-Identifier: GPL-3.0-or-later */
// The logs a drive keeps about itself, decoded from the bytes it sends: ATA Device Statistics (log
// 04h), the summary SMART error log (01h), the extended comprehensive error log (03h) and the NVMe
// Error Information log (01h). Pure functions over buffers; the drive read fetches the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

constexpr std::size_t kAtaLogPageSize = 512;
constexpr std::size_t kNvmeErrorEntrySize = 64;
// How many of the newest error-log entries a read keeps.
constexpr std::size_t kErrorEntriesKept = 8;

// How reading one log ended.
enum class LogState {
    NotAsked,   // not read (no such route, or the read stopped before)
    NotOffered, // the drive's log directory does not list it, or the drive or its bridge refused the read
    Read,
};

// One statistic of ATA Device Statistics: known when the drive says it is supported and valid.
struct DeviceStatistic {
    bool known = false;
    int64_t value = 0;         // temperatures are signed, everything else counts up from 0
    bool conditionMet = false; // the monitored condition the drive watches for has been met
};

struct DeviceStatistics {
    LogState state = LogState::NotAsked;
    std::vector<uint8_t> pages; // the pages the drive lists (page 00h)
    // General statistics (page 01h).
    DeviceStatistic powerOnResets, powerOnHours, logicalSectorsWritten, writeCommands, logicalSectorsRead, readCommands;
    // General errors (page 04h).
    DeviceStatistic reportedUncorrectable;
    // Temperature (page 05h), in degrees Celsius.
    DeviceStatistic currentTemperature, highestTemperature, lowestTemperature;
    // Solid state (page 07h): the Percentage Used Endurance Indicator, 0 new, may pass 100.
    DeviceStatistic percentageUsed;
};

// The supported pages that page 00h lists; empty when the page is not a Device Statistics page.
std::vector<uint8_t> deviceStatisticsPages(const uint8_t *page0);
// Takes the statistics of one 512-byte page into stats, by the page number its header carries;
// false when the header is not that of a Device Statistics page.
bool takeDeviceStatisticsPage(const uint8_t *page, DeviceStatistics &stats);

// One entry of an ATA error log: when it happened, the command that met the error and what the
// drive said.
struct AtaErrorEntry {
    uint32_t powerOnHours = 0;
    uint8_t command = 0;
    uint8_t features = 0;
    uint8_t error = 0;  // error register
    uint8_t status = 0; // status register
    uint64_t lba = 0;
    uint16_t count = 0;
    uint8_t state = 0; // the device state when it happened (bits 3:0 of the state byte)
};

struct AtaErrorLog {
    LogState state = LogState::NotAsked;
    bool extended = false;             // from the extended comprehensive log (03h), else the summary log (01h)
    uint32_t errorCount = 0;           // errors the drive has logged over its life
    std::vector<AtaErrorEntry> newest; // newest first, at most kErrorEntriesKept
};

// The summary SMART error log (512 bytes); false when it is not one (an unknown version).
bool parseSummaryErrorLog(const uint8_t *log, AtaErrorLog &out);
// The extended comprehensive error log, pages 0 to pageCount - 1 as read; false when it is not one.
bool parseExtendedErrorLog(const uint8_t *pages, std::size_t pageCount, AtaErrorLog &out);

struct NvmeErrorEntry {
    uint64_t errorCount = 0; // the entry's unique error count
    uint16_t submissionQueue = 0;
    uint16_t commandId = 0;
    uint16_t status = 0; // status field: bit 0 phase tag, bits 15:1 the status (code 8:1, type 11:9, ...)
    uint64_t lba = 0;
    uint32_t nsid = 0;
};

struct NvmeErrorLog {
    LogState state = LogState::NotAsked;
    std::vector<NvmeErrorEntry> newest; // newest first, entries with error count 0 left out
};

// Entries of the Error Information log, as many whole 64-byte entries as bytes holds.
void parseNvmeErrorLog(const uint8_t *log, std::size_t bytes, NvmeErrorLog &out);

// Self-tests, numbered as the commands that start them number them.
enum class SelfTestKind { Unknown = 0, Short = 1, Extended = 2, Conveyance = 3 };

// How a self-test ended, by what the drive's result code means.
enum class SelfTestResult {
    Passed,
    Failed,      // a read, segment or other failure; the failing LBA or segment when the drive gives it
    Aborted,     // by the host (an abort command) or for a reason the drive does not give
    Interrupted, // by a reset (NVMe also a format, sanitize or namespace removal)
    Running,     // an entry of the test in progress (ATA drives log it so)
};

struct SelfTestEntry {
    SelfTestKind kind = SelfTestKind::Unknown;
    int testCode = 0; // the test as logged (ATA byte 0, NVMe bits 7:4 of byte 0)
    SelfTestResult result = SelfTestResult::Passed;
    int resultCode = 0; // ATA status bits 7:4, NVMe result bits 3:0
    uint64_t powerOnHours = 0;
    bool lbaKnown = false;
    uint64_t failingLba = 0;
    int segment = -1;     // NVMe: the failing segment, -1 none
    int percentLeft = -1; // Running: what is left, -1 unknown
};

struct SelfTestLog {
    LogState state = LogState::NotAsked;
    std::vector<SelfTestEntry> newest; // finished tests, newest first
    // A test in progress, as the log shows it (NVMe bytes 0 and 1; an ATA entry in progress).
    bool running = false;
    SelfTestKind runningKind = SelfTestKind::Unknown;
    int percentDone = -1;
};

constexpr std::size_t kAtaSelfTestEntries = 21;           // SMART log 06h
constexpr std::size_t kAtaExtSelfTestEntriesPerPage = 19; // GP log 07h
constexpr std::size_t kNvmeSelfTestLogSize = 564;
// What a USB-NVMe bridge is asked for at most: longer self-test log reads hang some bridges. The
// header and 19 of the 20 results.
constexpr std::size_t kNvmeSelfTestLogBridgeSize = 536;

// The SMART self-test log 06h (512 bytes); false when its revision is not 1.
bool parseAtaSelfTestLog(const uint8_t *log, SelfTestLog &out);
// The extended self-test log 07h, pages 0 to pageCount - 1; false when it is not one.
bool parseAtaExtSelfTestLog(const uint8_t *pages, std::size_t pageCount, SelfTestLog &out);
// The NVMe Device Self-test log, as many whole results as bytes holds (at least its 4-byte header).
void parseNvmeSelfTestLog(const uint8_t *log, std::size_t bytes, SelfTestLog &out);

} // namespace core
