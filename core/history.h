/* SPDX-License-Identifier: GPL-3.0-or-later */
// The drive history: readings kept over time per drive, under the drive's stable identity, in one
// SQLite file (WAL, a schema version with migrations, thinned with age), with the events that a
// new reading shows (a count that grew, a rating that went down, a temperature past the drive's
// threshold), self-test and benchmark results, and the values a user accepted. Written by
// tarnwell-cli record and by the program on each refresh; read by the charts, the forecast, the
// notices and tarnwell-cli history. Linux only: the Windows build says it is not in this build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drive.h"
#include "health.h"

namespace core {

// The drive's stable identity: "wwn-0x" and its 16 hex digits when it reports a world wide name,
// else its model and serial as "MODEL_SERIAL" with blanks as underscores (the names udev gives a
// disk under /dev/disk/by-id); "" when neither is known.
std::string driveIdentity(const DriveRead &read);

// Seconds since the epoch: the system clock, or TARNWELL_CLOCK (seconds since the epoch) when it is
// set, so that tests and the lab can age drives without waiting.
int64_t historyNow();

// "2027-01-04T09:54:37Z".
std::string isoTime(int64_t time);
// A date "YYYY-MM-DD" (UTC midnight) or a time "YYYY-MM-DDTHH:MM:SSZ"; false when it is neither.
bool parseIsoTime(const std::string &text, int64_t &time);

// One reading of one drive. Unknown figures are empty.
struct Reading {
    int64_t time = 0;                      // seconds since the epoch
    std::optional<int> life;               // remaining life, %
    std::string lifeSource;                // lifeSourceName(), "" when none
    std::optional<int> percentageUsed;     // NVMe Percentage Used or Device Statistics' indicator
    std::optional<int> temperature;        // ℃
    std::optional<int> warningTemperature; // the threshold the rating used, ℃
    std::optional<int64_t> powerOnHours;
    std::optional<int64_t> hostBytesWritten; // saturated at INT64_MAX
    std::optional<int64_t> hostBytesRead;
    std::optional<int64_t> reallocatedSectors;
    std::optional<int64_t> pendingSectors;
    std::optional<int64_t> uncorrectableSectors; // offline uncorrectable, else reported uncorrectable
    std::optional<int64_t> mediaErrors;
    std::optional<int64_t> errorLogEntries;
    Health health = Health::Unknown;
    std::string reasons; // healthReasonName() of each reason, worst first, separated by ','
};

// What the read of a drive gives to keep, at this time.
Reading readingOf(const DriveRead &read, int64_t time);

// What changed between two readings of a drive, worth telling its user.
enum class EventKind {
    ReallocatedSectors = 1, // value: the new count, previous: the count before
    PendingSectors = 2,
    UncorrectableSectors = 3,
    MediaErrors = 4,
    ErrorLogEntries = 5,
    HealthDown = 6,      // value, previous: Health as int
    TemperatureHigh = 7, // value: ℃, previous: the threshold
    SelfTestFailed = 8,  // value: the self-test's status code
};
// A stable name for scripts ("reallocated_sectors", ...); "" for none.
const char *eventKindName(EventKind kind);
// An English sentence with the figures ("3 reallocated sectors, 2 more than before"), for the
// command line; the program has its own translated table.
std::string eventText(EventKind kind, int64_t value, int64_t previous);

struct Event {
    int64_t time = 0;
    EventKind kind = EventKind::ReallocatedSectors;
    int64_t value = 0;
    int64_t previous = 0;
    // Worth a desktop notice: the value grew past what the user accepted for this kind.
    bool notify = true;
};

// A value the user accepted for a kind on a drive: no notice until it grows past it.
struct Accepted {
    EventKind kind;
    int64_t value;
};

// The events that now shows against the drive's previous reading (none without one, except a
// temperature past the threshold), with notify cleared where an accepted value still covers them.
std::vector<Event> eventsBetween(const std::optional<Reading> &previous, const Reading &now,
                                 const std::vector<Accepted> &accepted);

// A self-test result as the self-test flow reports it.
struct SelfTestRecord {
    int64_t time = 0;
    std::string kind;    // "short", "extended", ...
    int status = 0;      // the drive's result code: 0 completed without error
    bool failed = false; // the drive says the test failed (not aborted by the host)
    std::optional<int64_t> powerOnHours;
    std::string detail;
};

// The newest test of the drive's self-test log, as the history keeps it, dated now (the log gives
// only power-on hours); empty when the log has none.
std::optional<SelfTestRecord> lastSelfTestOf(const DriveRead &read, int64_t now);

// A kept benchmark result.
struct BenchmarkResult {
    int64_t time = 0;
    std::string name; // the test's name ("SEQ1M Q8T1 read", ...)
    double megabytesPerSecond = 0;
    double iops = 0;
    double latencyMicroseconds = 0;
};

// Why a history could not be opened as it was.
struct OpenReport {
    bool ok = false;
    std::string error;    // why it could not be opened at all
    std::string movedTo;  // a damaged file was moved here, and a new one started
    std::string damage;   // what was wrong with it
    int migratedFrom = 0; // the schema version it had, when it was migrated
};

constexpr int kHistorySchemaVersion = 2;

// Thinning: every reading of the last kKeepAllSeconds, one an hour up to kKeepHourlySeconds, one a
// day after.
constexpr int64_t kKeepAllSeconds = 7 * 86400;
constexpr int64_t kKeepHourlySeconds = 90 * 86400;

class History {
public:
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // Opens or creates the file for writing (its folder must exist). A file that is not a history,
    // is damaged, or has a newer schema than this build knows is moved aside and a new one started
    // (reported in report.movedTo); null with report.error when even that fails.
    static std::unique_ptr<History> open(const std::string &path, OpenReport &report);
    // Opens an existing file for reading only: nothing is created, migrated or moved. Null with
    // report.error when it cannot be read.
    static std::unique_ptr<History> openReadOnly(const std::string &path, OpenReport &report);

    // Keeps one reading per drive in one transaction, with the events each shows against the
    // drive's previous reading, and thins what has grown old. False with error set.
    struct Entry {
        std::string identity;
        std::string model;
        std::string serial;
        Reading reading;
        // The drive's newest logged self-test: kept once (a test already kept is not kept again).
        std::optional<SelfTestRecord> lastSelfTest;
    };
    bool record(const std::vector<Entry> &entries, std::vector<std::pair<std::string, Event>> *events,
                std::string &error);
    // Where a file found damaged while recording went (a new one took its place); "" when none.
    std::string movedAside() const;
    bool recordSelfTest(const std::string &identity, const SelfTestRecord &result, std::string &error);
    bool recordBenchmark(const std::string &identity, const BenchmarkResult &result, std::string &error);
    // The user accepts the drive's current value of kind: no notice until it grows past value.
    bool accept(const std::string &identity, EventKind kind, int64_t value, std::string &error);

    // Oldest first, from since (inclusive).
    bool readings(const std::string &identity, int64_t since, std::vector<Reading> &out, std::string &error);
    bool events(const std::string &identity, int64_t since, std::vector<Event> &out, std::string &error);
    bool selfTests(const std::string &identity, std::vector<SelfTestRecord> &out, std::string &error);
    bool benchmarks(const std::string &identity, std::vector<BenchmarkResult> &out, std::string &error);
    bool accepted(const std::string &identity, std::vector<Accepted> &out, std::string &error);

    // Thins readings older than kKeepAllSeconds before now (record does it as it goes).
    bool thin(int64_t now, std::string &error);

    struct Impl;

private:
    bool recordOnce(const std::vector<Entry> &entries, std::vector<std::pair<std::string, Event>> *events,
                    std::string &error);
    explicit History(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether this build keeps a history (false on Windows, where History::open says so).
bool historyAvailable();

} // namespace core
