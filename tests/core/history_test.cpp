// SPDX-License-Identifier: GPL-3.0-or-later
// The drive history: the store (migration, thinning, writers killed mid-write, damaged files), the
// events and their silencing, the wear forecast, and lab drives aged by the clock, read and recorded
// as tarnwell-cli record does.
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "drive.h"
#include "forecast.h"
#include "history.h"
#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "read_listed_drive.h"

using namespace ostra::testing;
using core::EventKind;
using core::Reading;

namespace {

// Midnight UTC on a day boundary: 1798761600 is exactly 20819 * 86400. The thinning test relies on
// this, as `kStart + n * kDay` then falls on the edge of a calendar day and whole days of readings
// can be counted.
constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1798761600; // 2027-01-01 00:00 UTC

// A healthy baseline that the tests alter one field at a time. Reallocated sectors and media
// errors are 0 rather than unset, so a later rise has a previous value to be compared with.
// Pending and uncorrectable sectors, error log entries and host writes stay unset, and a test
// about those must set them on both readings. Without a life value the source is empty too.
Reading reading(int64_t time, std::optional<int> life = 90)
{
    Reading r;
    r.time = time;
    r.life = life;
    r.lifeSource = life ? "nvme_percentage_used" : "";
    r.health = core::Health::Good;
    r.temperature = 40;
    r.warningTemperature = 70;
    r.reallocatedSectors = 0;
    r.mediaErrors = 0;
    return r;
}

// Binary mode keeps the bytes as they are, since the result is compared byte for byte. A file that
// cannot be opened gives an empty string, not an error, so callers check first that the path is a
// real one.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One SQL answer as text, straight from the file (not through the code under test).
std::string query(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    std::string answer;
    // Read-only, so a check can neither create a missing database nor change the one it looks at.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char *t = sqlite3_column_text(s, 0);
            // The text belongs to the statement and is gone after the finalize below, so it is
            // copied into `answer` here. A NULL column, a failed prepare and a query without rows
            // all come out as an empty string.
            answer = t != nullptr ? reinterpret_cast<const char *>(t) : "";
        }
        sqlite3_finalize(s);
    } else {
        // The error text becomes the answer, so a failed expectation prints why the file would not
        // open.
        answer = sqlite3_errmsg(db);
    }
    // SQLite hands out a handle even when opening fails, so the close is needed on both paths.
    sqlite3_close(db);
    return answer;
}

class HistoryStore : public ::testing::Test {
protected:
    std::unique_ptr<core::History> open(core::OpenReport &report) { return core::History::open(path, report); }
    // For tests in which opening must succeed. It uses EXPECT because the ASSERT macros return
    // without a value and cannot be used in a function that returns one. A null result can
    // therefore reach the caller after the failure is reported. Tests that expect a refusal or a
    // moved file call the overload with a report.
    std::unique_ptr<core::History> open()
    {
        core::OpenReport report;
        auto h = open(report);
        EXPECT_TRUE(report.ok) << report.error;
        return h;
    }
    // Puts all the readings into a single call of `History::record` under one identity, so they
    // are stored as one batch. No self-test goes with them. Pass `events` to receive what the
    // batch raised, paired with the identity; leave it null where the test does not look at
    // events.
    static bool record(core::History &h, const std::vector<Reading> &readings, const std::string &id = "wwn-0x1",
                       std::vector<std::pair<std::string, core::Event>> *events = nullptr)
    {
        std::vector<core::History::Entry> entries;
        for (const Reading &r : readings) {
            entries.push_back({id, "Lab NVMe", "N1", r, std::nullopt});
        }
        std::string error;
        const bool ok = h.record(entries, events, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    // Must stay declared before `path`, whose initialiser uses it. Google Test builds a new
    // fixture object for each test, so no test sees another's database.
    TempLab dir;
    std::string path = dir.path("history.db");
};

TEST_F(HistoryStore, KeepsReadingsSelfTestsAndBenchmarksPerDrive)
{
    auto h = open();
    Reading r = reading(kStart, 87);
    // The largest 64-bit value shows that the counter is not narrowed or passed through a double
    // on its way to the file and back.
    r.hostBytesWritten = INT64_MAX;
    r.powerOnHours = 1234;
    r.reasons = "life_low,temperature_high";
    record(*h, {r});
    // A second identity with no life value. It has to come back unset, as 0 would mean a worn-out
    // drive, and it must not turn up among the first drive's readings.
    record(*h, {reading(kStart + 60, std::nullopt)}, "Other_Model_S2");
    std::string error;
    ASSERT_TRUE(h->recordSelfTest("wwn-0x1", {kStart + 5, "short", 7, true, 1234, "read failure at LBA 99"}, error));
    ASSERT_TRUE(h->recordBenchmark("wwn-0x1", {kStart + 9, "SEQ1M Q8T1 read", 3456.5, 3296.0, 2400.25}, error));

    std::vector<Reading> got;
    ASSERT_TRUE(h->readings("wwn-0x1", 0, got, error)) << error;
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].life, 87);
    EXPECT_EQ(got[0].hostBytesWritten, INT64_MAX);
    EXPECT_EQ(got[0].powerOnHours, 1234);
    EXPECT_EQ(got[0].pendingSectors, std::nullopt);
    EXPECT_EQ(got[0].reasons, "life_low,temperature_high");
    // Emptied before reuse, so the size check below does not depend on whether `readings` replaces
    // or appends.
    got.clear();
    ASSERT_TRUE(h->readings("Other_Model_S2", 0, got, error));
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].life, std::nullopt);

    std::vector<core::SelfTestRecord> tests;
    ASSERT_TRUE(h->selfTests("wwn-0x1", tests, error));
    ASSERT_EQ(tests.size(), 1U);
    EXPECT_EQ(tests[0].kind, "short");
    EXPECT_EQ(tests[0].status, 7);
    EXPECT_TRUE(tests[0].failed);
    EXPECT_EQ(tests[0].detail, "read failure at LBA 99");
    std::vector<core::BenchmarkResult> benches;
    ASSERT_TRUE(h->benchmarks("wwn-0x1", benches, error));
    ASSERT_EQ(benches.size(), 1U);
    EXPECT_EQ(benches[0].name, "SEQ1M Q8T1 read");
    EXPECT_DOUBLE_EQ(benches[0].megabytesPerSecond, 3456.5);
    EXPECT_DOUBLE_EQ(benches[0].latencyMicroseconds, 2400.25);
    // The failed self-test is an event to tell.
    std::vector<core::Event> events;
    ASSERT_TRUE(h->events("wwn-0x1", 0, events, error));
    // The self-test is the sole source of an event here: a drive's first reading has nothing to be
    // compared with, even with reasons such as `life_low` set.
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, EventKind::SelfTestFailed);
    EXPECT_TRUE(events[0].notify);
    // A drive without history is no error.
    got.clear();
    EXPECT_TRUE(h->readings("wwn-0xunknown", 0, got, error));
    EXPECT_TRUE(got.empty());
    // The journal mode is kept in the file itself, so this separate connection sees what the store
    // set, while the store is still open.
    EXPECT_EQ(query(path, "PRAGMA journal_mode"), "wal");
}

// The drive's newest logged self-test travels with each reading: kept once however often the log is
// read again, a new one kept beside it, and a failure told once, with the reading's events.
TEST_F(HistoryStore, KeepsEachLoggedSelfTestOnce)
{
    auto h = open();
    const core::SelfTestRecord passed{kStart, "short", 0, false, 100, "passed"};
    const core::SelfTestRecord failed{kStart + 600, "extended", 7, true, 101, "failed at LBA 123456"};
    // Five rounds carry two different self-tests: the passed one twice, the failed one twice, then
    // none. Two stored tests and one SelfTestFailed event are expected. The round without a test
    // must neither add a row nor drop the earlier ones.
    const std::vector<std::pair<int64_t, std::optional<core::SelfTestRecord>>> rounds = {{kStart, passed},
                                                                                         {kStart + 300, passed},
                                                                                         {kStart + 600, failed},
                                                                                         {kStart + 900, failed},
                                                                                         {kStart + 1200, std::nullopt}};
    size_t told = 0;
    for (const auto &[time, test] : rounds) {
        std::vector<std::pair<std::string, core::Event>> events;
        std::string error;
        ASSERT_TRUE(h->record({{"wwn-0x1", "Lab NVMe", "N1", reading(time, 90), test}}, &events, error)) << error;
        for (const auto &e : events) {
            told += e.second.kind == EventKind::SelfTestFailed ? 1 : 0;
        }
    }
    std::vector<core::SelfTestRecord> tests;
    std::string error;
    ASSERT_TRUE(h->selfTests("wwn-0x1", tests, error)) << error;
    ASSERT_EQ(tests.size(), 2U);
    EXPECT_EQ(told, 1U);
    // The same test read back later (another clock, same log entry) is no new test.
    ASSERT_TRUE(h->recordSelfTest("wwn-0x1", {kStart + 5000, "extended", 7, true, 101, "failed at LBA 123456"}, error));
    // The repeated entry differs from `failed` in its time alone (`kStart + 5000` against `kStart
    // + 600`), so the time cannot be what tells two self-tests apart.
    tests.clear();
    ASSERT_TRUE(h->selfTests("wwn-0x1", tests, error));
    EXPECT_EQ(tests.size(), 2U);
}

// A file of the first schema (drives and readings only), as the first release wrote it.
TEST_F(HistoryStore, MigratesAnOlderSchemaKeepingItsReadings)
{
    {
        // The block closes this raw connection before the store opens the file, so the migration
        // does not meet another open handle.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char *v1 =
            "CREATE TABLE drives(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE, model TEXT, serial TEXT);"
            "CREATE TABLE readings(drive INTEGER NOT NULL REFERENCES drives(id), time INTEGER NOT NULL,"
            " life INTEGER, life_source TEXT, percentage_used INTEGER, temperature INTEGER, power_on_hours INTEGER,"
            " host_written INTEGER, host_read INTEGER, reallocated INTEGER, pending INTEGER, uncorrectable INTEGER,"
            " media_errors INTEGER, health INTEGER NOT NULL, reasons TEXT);"
            "CREATE INDEX readings_by_drive ON readings(drive, time);"
            "INSERT INTO drives VALUES(1, 'wwn-0x1', 'Lab NVMe', 'N1');"
            "INSERT INTO readings(drive, time, life, life_source, reallocated, health)"
            " VALUES(1, 1798761600, 93, 'nvme_percentage_used', 0, 3);"
            "PRAGMA user_version = 1; PRAGMA application_id = 1414680151;";
        // The row inserted here is at `kStart` with health 3, which is Good, and 0 reallocated
        // sectors. The reading recorded after the migration is Good as well, so the rating adds no
        // event and the sector count alone can raise one.
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    core::OpenReport report;
    auto h = open(report);
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_EQ(report.migratedFrom, 1);
    EXPECT_TRUE(report.movedTo.empty());
    EXPECT_EQ(query(path, "PRAGMA user_version"), std::to_string(core::kHistorySchemaVersion));
    // The old reading is the previous one of the next: its count grew, which is an event.
    Reading next = reading(kStart + kDay, 92);
    // Goes from the migrated 0 to 4. Exactly one event with previous value 0 proves that the old
    // row is used as the predecessor; had it been lost, this would be a first reading and raise
    // nothing. The drop in life from 93 to 92 is no event.
    next.reallocatedSectors = 4;
    std::vector<std::pair<std::string, core::Event>> events;
    record(*h, {next}, "wwn-0x1", &events);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].second.kind, EventKind::ReallocatedSectors);
    EXPECT_EQ(events[0].second.previous, 0);
    std::vector<Reading> got;
    std::string error;
    ASSERT_TRUE(h->readings("wwn-0x1", 0, got, error));
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].life, 93);
    // The first schema has no column for this count. Old rows must read as unset, because a
    // made-up 0 would make the next real value look like growth.
    EXPECT_EQ(got[0].errorLogEntries, std::nullopt);
}

TEST_F(HistoryStore, ThinsToHourlyAfterAWeekAndDailyAfterNinetyDays)
{
    auto h = open();
    constexpr int kDays = 120;
    // Five-minute readings, a day a call (the store thins as it records).
    for (int day = 0; day < kDays; ++day) {
        // 288 readings of 300 seconds are 86400 seconds, one full day, so each batch ends five
        // minutes before the next one starts.
        std::vector<Reading> batch;
        for (int i = 0; i < 288; ++i) {
            batch.push_back(reading(kStart + day * kDay + i * 300));
        }
        ASSERT_TRUE(record(*h, batch));
    }
    // The time of the newest reading: day 119 plus 287 * 300 seconds is 120 days less 300 seconds.
    // The window of the last week is counted back from here.
    const int64_t now = kStart + kDays * kDay - 300;
    std::vector<Reading> got;
    std::string error;
    ASSERT_TRUE(h->readings("wwn-0x1", 0, got, error));
    // The range includes `from` and excludes `to`, so neighbouring days never share a reading and
    // a full day counts 288, 24 or 1.
    const auto count = [&](int64_t from, int64_t to) {
        return std::count_if(got.begin(), got.end(), [&](const Reading &r) { return r.time >= from && r.time < to; });
    };
    // The last week whole; a full day at two weeks, at a month and at 89 days: 24; beyond: one a day.
    EXPECT_EQ(count(now - 6 * kDay, now - 5 * kDay), 288);
    EXPECT_EQ(count(kStart + (kDays - 14) * kDay, kStart + (kDays - 13) * kDay), 24);
    EXPECT_EQ(count(kStart + (kDays - 89) * kDay, kStart + (kDays - 88) * kDay), 24);
    // Day 10 is about 109 days old at the end, past the ninety-day limit. Its readings were first
    // thinned to hourly ones and later to a single one, so this also covers thinning rows that
    // were thinned before.
    EXPECT_EQ(count(kStart + 10 * kDay, kStart + 11 * kDay), 1);
    EXPECT_EQ(count(kStart, kStart + 20 * kDay), 20);
    // Each kept reading is the newest of its bucket.
    EXPECT_EQ(got.front().time, kStart + kDay - 300);
}

// In each round a forked child records batches without end until the parent kills it, then the
// parent reopens the same file and checks it. The file is carried over from round to round, so
// later rounds also start from what a killed writer left behind. The store handle lives inside the
// loop body and is closed before the next fork, as an SQLite connection must not be carried into a
// child process.
TEST_F(HistoryStore, AWriterKilledMidWriteLeavesWholeRecords)
{
    // The rows written by one `record` call. A call cut in the middle would leave a row count that
    // does not divide by 26, which is how a partial record is noticed.
    constexpr int kDrives = 26;
    // A fixed seed gives the same sequence of delays on each run, though where the kill lands
    // still depends on the machine.
    std::mt19937 random(12345);
    for (int round = 0; round < 6; ++round) {
        // The writer says when its first record is in, so that a slow machine still kills it
        // writing, not starting.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            core::OpenReport report;
            auto h = core::History::open(path, report);
            // The child leaves through `_exit`, which skips the exit handlers and stdio buffers it
            // inherited from the test process. It must not return into Google Test either. The
            // codes 3, 4 and 5 stand for a failed open, a failed record and a failed write to the
            // pipe; the parent prints them.
            if (h == nullptr) {
                _exit(3);
            }
            // Starts 100000 seconds further on in each round, so the new readings do not begin at
            // the times of the round before.
            for (int64_t t = kStart + round * 100000;; t += 300) {
                std::vector<core::History::Entry> entries;
                for (int d = 0; d < kDrives; ++d) {
                    entries.push_back({"wwn-0x" + std::to_string(d), "m", "s", reading(t), std::nullopt});
                }
                std::string error;
                if (!h->record(entries, nullptr, error)) {
                    _exit(4);
                }
                // Signals once: after the first record the descriptor is closed and set to -1, and
                // later turns skip this block.
                if (started[1] >= 0) {
                    const char one = 1;
                    if (write(started[1], &one, 1) != 1) {
                        _exit(5);
                    }
                    close(started[1]);
                    started[1] = -1;
                }
            }
        }
        // The parent has to drop its own write end before reading. If the child then dies early,
        // the pipe has no writer left and `read` returns 0; with this end still open it would wait
        // forever.
        close(started[1]);
        char one = 0;
        ASSERT_EQ(read(started[0], &one, 1), 1) << "the writer wrote nothing";
        close(started[0]);
        // A pause of 0 to just under 50 milliseconds moves the kill to different points of the
        // writing.
        usleep(static_cast<useconds_t>(random() % 50000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Reaps the child and makes sure it is gone, with its locks released, before the parent
        // opens the database.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Ending by a signal is the expected outcome. A normal exit means one of the child's own
        // error codes, and the check for rows below would then say nothing about a killed writer.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        core::OpenReport report;
        auto h = open(report);
        ASSERT_TRUE(report.ok) << report.error;
        // A write-ahead log left by a killed writer is ordinary recovery work for SQLite. Treating
        // it as damage would move a good history aside.
        EXPECT_TRUE(report.movedTo.empty()) << report.damage;
        EXPECT_EQ(query(path, "PRAGMA integrity_check"), "ok");
        const int rows = std::stoi(query(path, "SELECT count(*) FROM readings"));
        EXPECT_GT(rows, 0);
        // The drives in a batch share one time, so any thinning also removes rows evenly across
        // the 26 and does not upset the remainder.
        EXPECT_EQ(rows % kDrives, 0) << "a record half kept";
    }
}

// What the file is, and whether the damage shows when it opens or only when it is written.
struct Damage {
    const char *name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing. Each one finds an empty directory and has to create the file itself.
    void (*make)(const std::string &path);
};

// Overwrites bytes in place from offset `at` and leaves the rest of the file and its length alone,
// unless the bytes run past the end. If the file does not exist it is created with just these
// bytes and `at` is ignored.
void writeBytes(const std::string &path, const std::string &bytes, std::streamoff at = 0)
{
    // Opening for both reading and writing does not truncate, and it fails on a missing file,
    // which is what leads to the branch below.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!f) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    f.seekp(at);
    f << bytes;
}

void makeHistory(const std::string &path)
{
    core::OpenReport report;
    auto h = core::History::open(path, report);
    std::vector<core::History::Entry> entries;
    // 400 readings spread over four drives, 100 for each, enough to fill pages beyond the first.
    // One of the identities is `wwn-0x1`, the one the damage test records under later.
    for (int i = 0; i < 400; ++i) {
        entries.push_back({"wwn-0x" + std::to_string(i % 4), "m", "s", reading(kStart + i * 300), std::nullopt});
    }
    std::string error;
    h->record(entries, nullptr, error);
    // Closes the store first, so that its connection cannot hold up the checkpoint. Were content
    // still in the log, overwriting the main file would not damage all of it, and a copy of the
    // main file would not show the whole state.
    h.reset();
    // The WAL folded into the file, as after a clean close.
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const Damage kDamages[] = {
    {"text", [](const std::string &p) { writeBytes(p, "these are not the readings you are looking for\n"); }},
    {"header",
     [](const std::string &p) {
         makeHistory(p);
         // The header of an SQLite file is its first 100 bytes. The pages behind it stay intact,
         // but the file is no longer recognised as a database.
         writeBytes(p, std::string(100, '\x5A'));
     }},
    {"pages",
     [](const std::string &p) {
         makeHistory(p);
         // The overwrite runs from byte 4096 to exactly the old end, so the size does not change.
         // With header and schema still readable, opening may well succeed and the damage come to
         // light at the first write.
         const auto size = std::filesystem::file_size(p);
         // Every page but the first (the schema) overwritten.
         writeBytes(p, std::string(size - 4096, '\xA5'), 4096);
     }},
    {"another program's database",
     [](const std::string &p) {
         // A perfectly valid database with a foreign table. Nothing in it is corrupt, so it has to
         // be recognised as not being a history, and it is kept unchanged like the damaged ones.
         sqlite3 *db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     }},
};

TEST_F(HistoryStore, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    for (const Damage &damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::error_code ignored;
        // Clears what the previous case left, including its moved file and any log beside the
        // database, so that each case starts with no history present.
        for (const auto &entry : std::filesystem::directory_iterator(dir.dir())) {
            std::filesystem::remove(entry.path(), ignored);
        }
        damage.make(path);
        // Taken before the store touches the file, as the reference for the comparison with the
        // moved copy.
        const std::string before = slurp(path);
        core::OpenReport report;
        auto h = open(report);
        ASSERT_NE(h, nullptr) << report.error;
        ASSERT_TRUE(record(*h, {reading(kStart)}));
        // Damage seen while opening is named in the report; damage first met by the `record` call
        // above is named by `movedAside()`. Either is accepted, so the recording has to come
        // before this line.
        const std::string movedTo = !report.movedTo.empty() ? report.movedTo : h->movedAside();
        ASSERT_FALSE(movedTo.empty()) << "the damage went unseen";
        EXPECT_EQ(slurp(movedTo), before) << "the damaged file was changed";
        EXPECT_NE(movedTo.find("history.db.damaged-"), std::string::npos) << movedTo;
        std::vector<Reading> got;
        std::string error;
        ASSERT_TRUE(h->readings("wwn-0x1", 0, got, error)) << error;
        // Just the reading recorded above. The damaged histories held 100 readings for this same
        // identity, so a larger number would mean that old rows got into the new file.
        EXPECT_EQ(got.size(), 1U);
    }
}

TEST_F(HistoryStore, ANewerSchemaIsLeftAsItIs)
{
    {
        // Creates a real history and closes it again, so the version number set below is the one
        // thing that differs from a file the store accepts.
        auto h = open();
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    core::OpenReport report;
    EXPECT_EQ(open(report), nullptr);
    EXPECT_NE(report.error.find("newer"), std::string::npos) << report.error;
    // A newer file is refused, not treated as damage: it stays in place with its version, ready
    // for the program that wrote it.
    EXPECT_TRUE(report.movedTo.empty());
    EXPECT_EQ(query(path, "PRAGMA user_version"), "99");
    // Reading only never creates a file.
    EXPECT_EQ(core::History::openReadOnly(dir.path("none.db"), report), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path("none.db")));
}

// ---- events ----

struct EventCase {
    const char *name;
    // Unset for a drive's first reading, when there is no earlier count or rating to compare with.
    std::optional<Reading> previous;
    Reading now;
    // Pairs of an event kind and the value accepted for it. An accepted value of one kind has no
    // effect on another kind.
    std::vector<core::Accepted> accepted;
    std::vector<std::pair<EventKind, bool>> expected; // kind, notify
};

// Works on a copy, so a shared baseline such as `base` stays unchanged. The member pointer lets
// one helper set any of the optional 64-bit counts.
Reading with(Reading r, std::optional<int64_t> Reading::*field, int64_t value)
{
    r.*field = value;
    return r;
}

TEST(HistoryEvents, GrownCountsWorseRatingsAndHeatAreEvents)
{
    const Reading base = reading(kStart);
    Reading warm = reading(kStart + 300);
    // The threshold in the baseline is 70, so 75 and the 78 below are both too hot, while the
    // accepted value of 76 used in the table lies between them.
    warm.temperature = 75;
    Reading warmer = warm;
    warmer.temperature = 78;
    Reading worse = reading(kStart + 300);
    worse.health = core::Health::Warning;
    Reading unknown = reading(kStart + 300);
    unknown.health = core::Health::Unknown;
    Reading unread = reading(kStart + 300);
    // Unset, unlike 0: the drive stopped reporting the count, which must not be taken for a
    // change.
    unread.reallocatedSectors.reset();
    Reading wider = reading(kStart + 300);
    wider.errorLogEntries = 5;
    Reading widerBase = base;
    // The baseline has no error log count, so this case needs its own earlier reading for 2 to 5
    // to count as growth.
    widerBase.errorLogEntries = 2;
    const auto grown = [&](std::optional<int64_t> Reading::*f, int64_t v) { return with(base, f, v); };
    // Silenced events are still returned, with `notify` false, so an accepted value shows up in
    // `expected` and not as an empty list. Heat is told when it first passes the limit: 75 to 78
    // raises nothing, as the drive was already above 70. With 76 accepted, the same step passes
    // the accepted value and is told again.
    const EventCase cases[] = {
        {"the first reading", std::nullopt, grown(&Reading::reallocatedSectors, 8), {}, {}},
        {"nothing changed", base, base, {}, {}},
        {"reallocated", base, grown(&Reading::reallocatedSectors, 3), {}, {{EventKind::ReallocatedSectors, true}}},
        {"pending",
         grown(&Reading::pendingSectors, 0),
         grown(&Reading::pendingSectors, 1),
         {},
         {{EventKind::PendingSectors, true}}},
        {"uncorrectable",
         grown(&Reading::uncorrectableSectors, 1),
         grown(&Reading::uncorrectableSectors, 2),
         {},
         {{EventKind::UncorrectableSectors, true}}},
        {"media errors", base, grown(&Reading::mediaErrors, 1), {}, {{EventKind::MediaErrors, true}}},
        {"error log", widerBase, wider, {}, {{EventKind::ErrorLogEntries, true}}},
        {"a count that went down", grown(&Reading::pendingSectors, 4), grown(&Reading::pendingSectors, 1), {}, {}},
        {"a count no longer read", base, unread, {}, {}},
        {"rating down", base, worse, {}, {{EventKind::HealthDown, true}}},
        {"rating up", worse, base, {}, {}},
        {"rating unknown", base, unknown, {}, {}},
        {"too hot", base, warm, {}, {{EventKind::TemperatureHigh, true}}},
        {"too hot on the first reading", std::nullopt, warm, {}, {{EventKind::TemperatureHigh, true}}},
        {"still too hot", warm, warmer, {}, {}},
        // "Accept this value": silenced until the value grows past it.
        {"accepted count",
         grown(&Reading::pendingSectors, 0),
         grown(&Reading::pendingSectors, 3),
         {{EventKind::PendingSectors, 3}},
         {{EventKind::PendingSectors, false}}},
        {"grown past the accepted count",
         grown(&Reading::pendingSectors, 3),
         grown(&Reading::pendingSectors, 4),
         {{EventKind::PendingSectors, 3}},
         {{EventKind::PendingSectors, true}}},
        {"another kind accepted",
         base,
         grown(&Reading::mediaErrors, 2),
         {{EventKind::PendingSectors, 9}},
         {{EventKind::MediaErrors, true}}},
        {"accepted heat", base, warm, {{EventKind::TemperatureHigh, 76}}, {{EventKind::TemperatureHigh, false}}},
        {"hotter than accepted",
         warm,
         warmer,
         {{EventKind::TemperatureHigh, 76}},
         {{EventKind::TemperatureHigh, true}}},
        {"accepted rating",
         base,
         worse,
         {{EventKind::HealthDown, static_cast<int64_t>(core::Health::Warning)}},
         {{EventKind::HealthDown, false}}},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<EventKind, bool>> got;
        for (const core::Event &e : core::eventsBetween(c.previous, c.now, c.accepted)) {
            got.emplace_back(e.kind, e.notify);
        }
        // Compares the order as well as the contents, and an unexpected extra event fails too.
        EXPECT_EQ(got, c.expected);
    }
    // The last argument is the previous value, hence 3 - 1 = 2 more. For heat it is the drive's
    // threshold instead, and for the rating both numbers are health values, where 3 is good and 1
    // is warning.
    EXPECT_EQ(core::eventText(EventKind::ReallocatedSectors, 3, 1), "3 reallocated sectors, 2 more than before");
    EXPECT_EQ(core::eventText(EventKind::TemperatureHigh, 75, 70),
              "temperature 75 °C, above the drive's threshold of 70 °C");
    EXPECT_EQ(core::eventText(EventKind::HealthDown, 1, 3), "health went down from good to warning");
}

TEST_F(HistoryStore, AnAcceptedValueSilencesUntilItGrows)
{
    auto h = open();
    std::vector<std::pair<std::string, core::Event>> events;
    // Records one reading and gives a three-way answer: unset when no event was raised, true for
    // one to be told, false for one that was silenced. Each call is compared with the reading of
    // the call before, so the order of the steps matters.
    const auto step = [&](int64_t t, int64_t pending) {
        Reading r = reading(t);
        r.pendingSectors = pending;
        events.clear();
        record(*h, {r}, "wwn-0x1", &events);
        return events.empty() ? std::optional<bool>() : std::optional<bool>(events[0].second.notify);
    };
    EXPECT_EQ(step(kStart, 0), std::nullopt);
    EXPECT_EQ(step(kStart + 300, 2), true);
    std::string error;
    ASSERT_TRUE(h->accept("wwn-0x1", EventKind::PendingSectors, 2, error)) << error;
    // The sectors were remapped, then two more went pending: the same value, silenced.
    EXPECT_EQ(step(kStart + 600, 0), std::nullopt);
    // Growth from 0 to 2 is an event again, but 2 is not above the accepted 2, so it is recorded
    // without being told. The 3 in the next step is above it and is told.
    EXPECT_EQ(step(kStart + 900, 2), false);
    EXPECT_EQ(step(kStart + 1200, 3), true);
    // Nothing can be accepted for a drive the history does not know.
    EXPECT_FALSE(h->accept("wwn-0xnone", EventKind::PendingSectors, 2, error));
}

// ---- the forecast ----

std::vector<Reading> series(int days, double start, double perDay, double noise = 0, int everyHours = 24,
                            const char *source = "nvme_percentage_used", int64_t from = kStart)
{
    // Seeded the same on each call, so a noisy series is identical from run to run and the
    // tolerances below hold for a fixed set of values.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    std::vector<Reading> out;
    // The end is included: 60 days read daily give 61 readings that span exactly 60 days.
    for (int h = 0; h <= days * 24; h += everyHours) {
        Reading r = reading(from + h * 3600);
        const double life = start + perDay * h / 24.0 + (noise > 0 ? jitter(random) : 0);
        // Rounds down as a drive reporting whole percents would. From 95.9 at -0.1 a day, day 0
        // gives 95 and day 10, at 94.9, gives 94.
        r.life = static_cast<int>(std::floor(life));
        r.lifeSource = source;
        // Multiplied in 64 bits before dividing, as 50000000000 does not fit in 32. Readings a day
        // apart differ by exactly 50 GB, and the count starts at 0 in each series.
        r.hostBytesWritten = int64_t{50000000000} * h / 24;
        out.push_back(r);
    }
    return out;
}

// Joins two series end to end without sorting, so the later one has to be on the right.
std::vector<Reading> operator+(std::vector<Reading> a, const std::vector<Reading> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HistoryForecast, ATableOfSeries)
{
    using core::ForecastStatus;
    struct Case {
        const char *name;
        std::vector<Reading> readings;
        ForecastStatus status;
        int64_t date0; // the date the series was made with; 0 for none
        // Seconds allowed either side of the expected date, used for the 10 % date as well.
        int64_t tolerance;
        bool writes; // the series' writes grow 50 GB a day throughout
    };
    // 1 % every 10 days from 95 %: 0 % after 950 days, 10 % after 850. Drives report whole
    // percents, so the line sits on a staircase and lands some weeks off.
    const Case cases[] = {
        {"steady wear", series(60, 95.9, -0.1), ForecastStatus::Dated, kStart + 950 * kDay, 50 * kDay, true},
        {"steady wear read every five hours", series(30, 95.9, -0.1, 0, 5), ForecastStatus::Dated, kStart + 950 * kDay,
         80 * kDay, true},
        {"noisy", series(120, 95.9, -0.1, 3), ForecastStatus::Dated, kStart + 950 * kDay, 150 * kDay, true},
        {"no wear", series(30, 97.5, 0), ForecastStatus::NoWear, 0, 0, true},
        {"life going up", series(30, 90, 0.2), ForecastStatus::NoWear, 0, 0, true},
        {"too short", series(13, 95.9, -0.5), ForecastStatus::NotEnoughHistory, 0, 0, true},
        {"nothing", {}, ForecastStatus::NotEnoughHistory, 0, 0, false},
        {"one step in more than a year", series(400, 100.99, -0.0025), ForecastStatus::FarOff, 0, 0, true},
        // Another source now (a newer drive database): only its readings count, and they are too few.
        {"the life source changed recently",
         series(100, 80.9, -0.1) + series(5, 97.9, -0.1, 0, 24, "database_attribute", kStart + 101 * kDay),
         ForecastStatus::NotEnoughHistory, 0, 0, false},
        {"the life source changed long ago",
         series(100, 40.9, -0.5) + series(60, 95.9, -0.1, 0, 24, "database_attribute", kStart + 101 * kDay),
         ForecastStatus::Dated, kStart + 101 * kDay + 950 * kDay, 50 * kDay, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::Forecast f = core::forecastWear(c.readings);
        EXPECT_EQ(f.status, c.status);
        // Checked before the status, because the write rate is given even when no date can be. The
        // joined series are left out: their write counter falls back to 0 where the second part
        // begins.
        if (c.writes) {
            ASSERT_TRUE(f.bytesWrittenPerDay.has_value());
            EXPECT_NEAR(*f.bytesWrittenPerDay, 5e10, 1e6);
        }
        if (c.status != ForecastStatus::Dated) {
            continue;
        }
        EXPECT_NEAR(static_cast<double>(f.date0), static_cast<double>(c.date0), static_cast<double>(c.tolerance));
        // All dated cases wear 0.1 % a day, so the last 10 % takes 100 days. A case with another
        // rate would need a different offset here.
        EXPECT_NEAR(static_cast<double>(f.date10), static_cast<double>(c.date0 - 100 * kDay),
                    static_cast<double>(c.tolerance));
        EXPECT_LE(f.date10Early, f.date10);
        EXPECT_LE(f.date0Early, f.date0);
        // A late date of 0 means that there is no upper bound, not a date in 1970, so it is exempt
        // from the ordering.
        EXPECT_TRUE(f.date0Late == 0 || f.date0Late >= f.date0);
        EXPECT_LT(f.date10, f.date0);
    }
    // The noisy series' range is wider than the steady one's.
    const core::Forecast steady = core::forecastWear(series(120, 95.9, -0.1));
    const core::Forecast noisy = core::forecastWear(series(120, 95.9, -0.1, 3));
    // Both late dates have to be set for this to mean anything, since a 0 would turn the width
    // negative.
    EXPECT_GT(noisy.date0Late - noisy.date0Early, steady.date0Late - steady.date0Early);
}

TEST(HistoryForecast, InWords)
{
    core::Forecast f;
    EXPECT_EQ(core::forecastText(f), "Not enough history yet.");
    f.status = core::ForecastStatus::Dated;
    // Above 10, so the text leads with the date when 10 % is left and gives its range. The 8
    // further down is already below that mark, and the sentence about 10 % disappears.
    f.lastLife = 80;
    f.date10 = 1930435200;      // 2031-03-04
    f.date10Early = 1925078400; // 2031-01-01
    f.date10Late = 1938816000;  // 2031-06-10
    f.date0 = 1997049600;       // 2033-04-15
    f.bytesWrittenPerDay = 5.04e10;
    EXPECT_EQ(core::forecastText(f),
              "At this rate, about 10 % life is left around March 2031 (between January 2031 and "
              "June 2031); it is used up around April 2033. The host writes about 50.4 GB a day.");
    f.lastLife = 8;
    f.date0Early = f.date0;
    // No late bound, so the text says "not before" with the early date in place of "between ...
    // and ...".
    f.date0Late = 0;
    // Without a rate the sentence about host writes is left out altogether.
    f.bytesWrittenPerDay.reset();
    EXPECT_EQ(core::forecastText(f), "At this rate, the life is used up around April 2033 (not before April 2033).");
    f.status = core::ForecastStatus::NoWear;
    f.from = kStart;
    f.to = kStart + 30 * kDay;
    EXPECT_EQ(core::forecastText(f), "No wear measured over the last 30 days.");
}

// ---- lab drives aged by the clock ----

class HistoryLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leaves the `ageing` object open on purpose: each drive below appends its own daily rates
        // and closes it together with the drive. All three drives start to age at `kStart`.
        const std::string ageing = R"("ageing":{"since":)" + std::to_string(kStart);
        const std::string json =
            R"({"drives":[)"
            R"({"number":0,"bus":"nvme","image":"d0.img","sizeBytes":1048576,"model":"Lab NVMe","serial":"N0",)" +
            ageing +
            R"(,"percentageUsedPerDay":0.1,"mediaErrorsPerDay":0.25,"writtenBytesPerDay":2e10}},)"
            R"({"number":1,"bus":"sata","image":"d1.img","sizeBytes":1048576,"model":"Lab Other SSD","serial":"S1",)"
            R"("wwn":"5002538E40A1B2C3",)" +
            ageing +
            R"(,"reallocatedPerDay":0.5}},)"
            R"({"number":2,"bus":"nvme","image":"d2.img","sizeBytes":1048576,"model":"Lab NVMe","serial":"N2",)" +
            ageing + R"(,"temperaturePerDay":2,"errorLogEntriesPerDay":1}}]})";
        const std::string file = lab.write("lab.json", json);
        ::testing::internal::CaptureStderr();
        ostra::setBackendForTesting(ostra::makeLabBackend(file.c_str()));
        // Anything the backend prints while loading the file, such as a complaint about the JSON,
        // stops the test here instead of showing up later as odd readings.
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override
    {
        // The clock variable and the backend belong to the whole process, so both are put back or
        // they would leak into the tests that follow. Google Test runs this even after a fatal
        // failure in `SetUp`.
        unsetenv("TARNWELL_CLOCK");
        ostra::setBackendForTesting(nullptr);
    }

    // Destroyed after `TearDown` has run, so the backend is dropped before the directory it was
    // loaded from goes away.
    TempLab lab;
};

TEST_F(HistoryLab, AgedDrivesGiveEventsAndAForecast)
{
    core::OpenReport report;
    auto h = core::History::open(lab.path("history.db"), report);
    ASSERT_NE(h, nullptr) << report.error;
    std::vector<std::pair<std::string, core::Event>> events;
    for (int day = 0; day <= 40; ++day) {
        // One hour past midnight, so the age is a little over a whole number of days and the daily
        // rates are clearly past their whole steps: 0.25 a day gives 1.01 on day 4.
        const int64_t now = kStart + day * kDay + 3600;
        // Has to be set before the drives are read, as their age follows this clock. The check
        // below confirms that the history uses the same time.
        setenv("TARNWELL_CLOCK", std::to_string(now).c_str(), 1);
        ASSERT_EQ(core::historyNow(), now);
        std::vector<core::History::Entry> entries;
        for (int n = 0; n < 3; ++n) {
            const core::DriveRead r = coretest::readListedDrive(n);
            // The identity is built from what was read: model and serial joined with underscores
            // for the NVMe drives, the WWN in lower case for the SATA one. The counts below look
            // the events up under these names.
            entries.push_back({core::driveIdentity(r), "", "", core::readingOf(r, now), core::lastSelfTestOf(r, now)});
        }
        std::vector<std::pair<std::string, core::Event>> found;
        std::string error;
        ASSERT_TRUE(h->record(entries, &found, error)) << error;
        events.insert(events.end(), found.begin(), found.end());
    }
    const auto count = [&](const std::string &id, EventKind kind) {
        return std::count_if(events.begin(), events.end(),
                             [&](const auto &e) { return e.first == id && e.second.kind == kind; });
    };
    // 40 days at 0.25 a day make 10 media errors, and at 0.5 a day 20 reallocated sectors. With
    // daily readings no two steps fall together, so each is an event of its own. The first reading
    // raises none, having no predecessor.
    EXPECT_EQ(count("Lab_NVMe_N0", EventKind::MediaErrors), 10);
    EXPECT_EQ(count("wwn-0x5002538e40a1b2c3", EventKind::ReallocatedSectors), 20);
    // 35 ℃ + 2 a day passes the controller's 70 ℃ on day 18, and is told once.
    EXPECT_EQ(count("Lab_NVMe_N2", EventKind::TemperatureHigh), 1);
    // 41 readings have 40 gaps between them, and the count grows by one in each.
    EXPECT_EQ(count("Lab_NVMe_N2", EventKind::ErrorLogEntries), 40);

    std::vector<Reading> nvme;
    std::string error;
    ASSERT_TRUE(h->readings("Lab_NVMe_N0", 0, nvme, error));
    // The older readings are past the week after which the store thins to hourly ones, but with
    // one reading a day there is nothing to drop.
    ASSERT_EQ(nvme.size(), 41U);
    // Exact, as the first and last reading are both taken an hour past midnight, precisely 40 days
    // apart.
    EXPECT_EQ(nvme.back().hostBytesWritten.value() - nvme.front().hostBytesWritten.value(), 40 * 20000000000LL);
    const core::Forecast f = core::forecastWear(nvme);
    ASSERT_EQ(f.status, core::ForecastStatus::Dated);
    // Percentage Used starts at 2 % and grows 1 % in 10 days: used up 980 days in (whole percents
    // over 40 days put the line some weeks off).
    EXPECT_NEAR(static_cast<double>(f.date0 - kStart) / kDay, 980, 60);
    EXPECT_NEAR(*f.bytesWrittenPerDay, 2e10, 1e6);
}

} // namespace
