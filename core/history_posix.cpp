// SPDX-License-Identifier: GPL-3.0-or-later
// The history in SQLite. One file in WAL mode, each record one transaction with full
// synchronisation, so that a writer cut off at any point leaves the file as it was before or after
// that record. The schema version is the file's user_version; a file is ours by its application_id.
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include "history.h"

namespace core {

namespace {

// Zero is what SQLite reports for a file that was never stamped, so openFile() takes an id of 0 as
// "not stamped yet" and not as a foreign file.
constexpr int kApplicationId = 0x54524E57; // "TRNW"

// The schema as it was at each version: the steps from version i to i + 1, in order. A new file
// runs them all.
const char *const kMigrations[] = {
    // 0 -> 1: drives and their readings.
    "CREATE TABLE drives(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE, model TEXT, serial TEXT);"
    "CREATE TABLE readings(drive INTEGER NOT NULL REFERENCES drives(id), time INTEGER NOT NULL,"
    " life INTEGER, life_source TEXT, percentage_used INTEGER, temperature INTEGER, power_on_hours INTEGER,"
    " host_written INTEGER, host_read INTEGER, reallocated INTEGER, pending INTEGER, uncorrectable INTEGER,"
    " media_errors INTEGER, health INTEGER NOT NULL, reasons TEXT);"
    "CREATE INDEX readings_by_drive ON readings(drive, time);",
    // 1 -> 2: error-log counts and thresholds, events, accepted values, self-tests, benchmarks, and
    // how far thinning has gone.
    "ALTER TABLE readings ADD COLUMN error_log_entries INTEGER;"
    "ALTER TABLE readings ADD COLUMN warning_temperature INTEGER;"
    "CREATE TABLE events(drive INTEGER NOT NULL REFERENCES drives(id), time INTEGER NOT NULL,"
    " kind INTEGER NOT NULL, value INTEGER NOT NULL, previous INTEGER NOT NULL, notify INTEGER NOT NULL);"
    "CREATE INDEX events_by_drive ON events(drive, time);"
    "CREATE TABLE accepted(drive INTEGER NOT NULL REFERENCES drives(id), kind INTEGER NOT NULL,"
    " value INTEGER NOT NULL, PRIMARY KEY(drive, kind));"
    "CREATE TABLE self_tests(drive INTEGER NOT NULL REFERENCES drives(id), time INTEGER NOT NULL,"
    " kind TEXT NOT NULL, status INTEGER NOT NULL, failed INTEGER NOT NULL, power_on_hours INTEGER, detail TEXT);"
    "CREATE TABLE benchmarks(drive INTEGER NOT NULL REFERENCES drives(id), time INTEGER NOT NULL,"
    " name TEXT NOT NULL, megabytes_per_second REAL, iops REAL, latency_us REAL);"
    "CREATE TABLE marks(name TEXT PRIMARY KEY, value INTEGER NOT NULL);",
};
// openFile() indexes the array by version, so step v must exist for each v below
// kHistorySchemaVersion. A schema change adds a step at the end. Editing an old step would change
// new files only, because files already past that version never run it again.
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == kHistorySchemaVersion,
              "one migration step per schema version");

// The statements a connection runs for every reading, prepared once.
class StatementCache {
public:
    ~StatementCache() { clear(); }
    // There is one statement per SQL text, so two live Statements with the same text would share
    // one cursor and one set of bindings. Code that holds a cached Statement must not ask for the
    // same text again until the first one has gone.
    sqlite3_stmt *get(sqlite3 *db, const char *sql, int &rc)
    {
        const auto it = statements_.find(sql);
        if (it != statements_.end()) {
            rc = SQLITE_OK;
            return it->second;
        }
        sqlite3_stmt *stmt = nullptr;
        // The persistent flag tells SQLite that the statement will be kept for long and used
        // often. A failed prepare is not stored, so the next call with the same text tries again.
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            statements_.emplace(sql, stmt);
        }
        return stmt;
    }
    void clear()
    {
        for (auto &entry : statements_) {
            sqlite3_finalize(entry.second);
        }
        statements_.clear();
    }

private:
    // The key is a copy of the SQL text, so text put together at run time, as in loadReadings(),
    // may go away after the call.
    std::map<std::string, sqlite3_stmt *> statements_;
};

// A prepared statement: finalized when it goes, or reset for the next use when it is the cache's.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : db_(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    Statement(sqlite3 *db, StatementCache &cache, const char *sql) : db_(db), cached_(true)
    {
        stmt_ = cache.get(db, sql, rc_);
    }
    // The reset also ends a SELECT that was left standing on a row, as findDrive() and mark() do.
    // Without it the cached statement would stay active and keep its read open after the object
    // has gone.
    ~Statement()
    {
        if (cached_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    // A copy would finalize or reset the same statement a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int status() const { return rc_; }
    // Parameters count from 1, while the columns read further down count from 0. The calls can be
    // chained without checks, since the first error is kept and step() then refuses to run. An int
    // argument needs a cast to int64_t, as it converts equally well to int64_t and double and the
    // call would be ambiguous.
    Statement &bind(int i, int64_t v)
    {
        keep(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Statement &bind(int i, double v)
    {
        keep(sqlite3_bind_double(stmt_, i, v));
        return *this;
    }
    Statement &bind(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy at once, so a temporary such as the
        // std::string(name) in mark() may be gone by the time the statement runs.
        keep(sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // An empty optional becomes NULL, which keeps "not known" apart from a real 0. A present value
    // goes in as a whole number, so this overload suits integer types only.
    template <typename T> Statement &bind(int i, const std::optional<T> &v)
    {
        if (v) {
            return bind(i, static_cast<int64_t>(*v));
        }
        keep(sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error (kept in status()).
    int step()
    {
        // A prepare or bind that failed earlier is reported here and the statement is not run. ROW
        // and DONE are results and not errors, so they let a reading loop go on.
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) {
            return rc_;
        }
        rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    // For statements that give no rows: a row counts as failure here just like an error.
    bool run() { return step() == SQLITE_DONE; }
    // Needed between two uses of one object: SQLite refuses new bindings on a statement that has
    // been stepped and not reset. Setting rc_ back also matters, because keep() notes a bind error
    // only while rc_ is SQLITE_OK.
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        rc_ = SQLITE_OK;
    }
    int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string text(int col) const
    {
        // A NULL column reads as an empty string, so a caller cannot tell the two apart.
        const unsigned char *t = sqlite3_column_text(stmt_, col);
        return t != nullptr ? reinterpret_cast<const char *>(t) : "";
    }
    template <typename T> std::optional<T> optional(int col) const
    {
        // The type is asked first because SQLite gives 0 for a NULL read as an integer, and an
        // unknown value would then look like a measured zero.
        if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) {
            return std::nullopt;
        }
        return static_cast<T>(sqlite3_column_int64(stmt_, col));
    }

private:
    void keep(int rc)
    {
        // The first error wins, so a later good bind in the same chain cannot hide it.
        if (rc_ == SQLITE_OK && rc != SQLITE_OK) {
            rc_ = rc;
        }
    }
    sqlite3 *db_;
    bool cached_ = false;
    sqlite3_stmt *stmt_ = nullptr;
    int rc_;
};

// The connection runs with extended result codes, which keep the primary code in the low byte.
// SQLITE_CORRUPT_VTAB, for example, is 267, and 267 & 0xFF is 11, which is SQLITE_CORRUPT.
bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The time is in UTC with fixed-width fields and no colons, so the names sort by time. It takes 16
// characters and the terminator, well within the buffer.
std::string timeSuffix()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves the file and its WAL and shared-memory files aside under one new name; false with why.
bool moveAside(const std::string &path, std::string &movedTo, std::string &why)
{
    namespace fs = std::filesystem;
    // Two moves within one second would get the same name, so the loop adds -1, -2 and so on until
    // the name is free. Nothing is written over.
    std::string base = path + ".damaged-" + timeSuffix();
    std::error_code ec;
    for (int n = 1; fs::exists(base, ec); ++n) {
        base = path + ".damaged-" + timeSuffix() + "-" + std::to_string(n);
    }
    // The main file goes first: if it cannot be renamed, the side files are still in their place
    // and the history is as it was.
    fs::rename(path, base, ec);
    if (ec) {
        why = "cannot move the damaged history " + path + " aside: " + ec.message();
        return false;
    }
    // SQLite finds the side files by the database's name plus these endings, so they must take the
    // same new base. Commits not yet folded in live in the WAL and belong with the old file. A
    // failed rename here is not reported, as the main file has already moved.
    for (const char *side : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + side, ignored)) {
            fs::rename(path + side, base + side, ignored);
        }
    }
    movedTo = base;
    return true;
}

} // namespace

struct History::Impl {
    sqlite3 *db = nullptr;
    std::string path;
    bool readOnly = false;
    std::string movedTo; // where a file damaged while writing went
    std::string damage;
    StatementCache cache;
    std::map<std::string, int64_t> driveIds; // of this connection's committed drives
    ~Impl()
    {
        // The statements must go before the connection. sqlite3_close_v2 with statements left only
        // marks the connection for closing, and the file would stay open. The cache's own
        // destructor runs after this body and would be too late. A null db is fine, as closing it
        // does nothing.
        cache.clear();
        sqlite3_close_v2(db);
    }

    // SQLite's text is that of the latest call on the connection, so this must run before another
    // call replaces it. The handle is null only when SQLite could not get memory for it.
    std::string message(const char *what) const
    {
        return std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    }
    // The string may hold several statements, as the migration steps do. They run in order and
    // stop at the first that fails, so a caller that needs all or nothing wraps the call in
    // transaction().
    bool exec(const char *sql, std::string &error)
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            error = std::string("history: ") + (err != nullptr ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            lastStatus = rc;
            return false;
        }
        return true;
    }
    // The code of a failure, for telling damage from other trouble. Success does not set it back,
    // so it means something only right after a call that returned false.
    int lastStatus = SQLITE_OK;

    // Always returns false, so that callers can write "s.run() || fail(...)" and return the result
    // directly.
    bool fail(Statement &s, const char *what, std::string &error)
    {
        lastStatus = s.status() == SQLITE_OK ? sqlite3_errcode(db) : s.status();
        error = message(what);
        return false;
    }

    // A row turns rc into SQLITE_OK. When there is no row the result is 0 and rc holds the step's
    // own code, so callers must look at rc before they trust a 0.
    int64_t pragma(const char *sql, int &rc)
    {
        Statement s(db, sql);
        rc = s.step();
        if (rc == SQLITE_ROW) {
            rc = SQLITE_OK;
            return s.integer(0);
        }
        return 0;
    }

    // The id of the drive, made on first sight; -1 on failure.
    int64_t driveId(const std::string &identity, const std::string &model, const std::string &serial,
                    std::string &error)
    {
        // A hit saves both the upsert and the lookup, which would otherwise run for every reading.
        const auto known = driveIds.find(identity);
        if (known != driveIds.end()) {
            return known->second;
        }
        // A record without the model and serial (a self-test's) keeps the ones known.
        Statement insert(
            db, cache,
            "INSERT INTO drives(identity, model, serial) VALUES(?1, ?2, ?3) ON CONFLICT(identity)"
            " DO UPDATE SET model = coalesce(nullif(?2, ''), model), serial = coalesce(nullif(?3, ''), serial)");
        // With model "A" stored and "" given, nullif makes the "" NULL and coalesce falls back to
        // "A"; with "B" given, "B" replaces it. A drive seen for the first time is stored with
        // whatever was given, empty strings included.
        if (!insert.bind(1, identity).bind(2, model).bind(3, serial).run()) {
            fail(insert, "history: keeping the drive", error);
            return -1;
        }
        // The id is looked up and not taken from SQLite's last insert id, because an upsert that
        // ended as an UPDATE does not set that one.
        const int64_t id = findDrive(identity, error);
        if (id >= 0) {
            // The id goes into the map before the commit, so transaction() has to empty the map
            // whenever the commit does not happen. An id left over from a rollback could point to
            // no drive, or later to a different one.
            driveIds[identity] = id;
        }
        return id;
    }
    // Gives -1 in two cases: no such drive, with error left untouched, and a failed query, with
    // error set. A caller that must tell them apart clears error first, as queryDrive() does. Real
    // ids are assigned by SQLite from 1 upwards, so -1 is free.
    int64_t findDrive(const std::string &identity, std::string &error)
    {
        Statement s(db, cache, "SELECT id FROM drives WHERE identity = ?1");
        const int rc = s.bind(1, identity).step();
        if (rc == SQLITE_ROW) {
            return s.integer(0);
        }
        if (rc != SQLITE_DONE) {
            fail(s, "history: finding the drive", error);
        }
        return -1;
    }

    // The where text becomes part of the SQL, so it must be fixed text from the code and must use
    // ?2 for arg. Each different text also stays in the cache for as long as the connection, which
    // is a second reason not to build values into it.
    bool loadReadings(int64_t drive, const char *where, int64_t arg, std::vector<Reading> &out, std::string &error)
    {
        const std::string sql = std::string("SELECT time, life, life_source, percentage_used, temperature,"
                                            " warning_temperature, power_on_hours, host_written, host_read,"
                                            " reallocated, pending, uncorrectable, media_errors, error_log_entries,"
                                            " health, reasons FROM readings WHERE drive = ?1 AND ") +
                                where;
        Statement s(db, cache, sql.c_str());
        s.bind(1, drive).bind(2, arg);
        int rc;
        // Columns are read by position, so a change to the SELECT list must be matched here. Rows
        // are appended to out, and those read before an error stay in it.
        while ((rc = s.step()) == SQLITE_ROW) {
            Reading r;
            r.time = s.integer(0);
            r.life = s.optional<int>(1);
            r.lifeSource = s.text(2);
            r.percentageUsed = s.optional<int>(3);
            r.temperature = s.optional<int>(4);
            r.warningTemperature = s.optional<int>(5);
            r.powerOnHours = s.optional<int64_t>(6);
            r.hostBytesWritten = s.optional<int64_t>(7);
            r.hostBytesRead = s.optional<int64_t>(8);
            r.reallocatedSectors = s.optional<int64_t>(9);
            r.pendingSectors = s.optional<int64_t>(10);
            r.uncorrectableSectors = s.optional<int64_t>(11);
            r.mediaErrors = s.optional<int64_t>(12);
            r.errorLogEntries = s.optional<int64_t>(13);
            r.health = static_cast<Health>(s.integer(14));
            r.reasons = s.text(15);
            out.push_back(std::move(r));
        }
        // The loop ends on DONE or on an error, and only DONE is success.
        return rc == SQLITE_DONE || fail(s, "history: reading the readings", error);
    }

    bool loadAccepted(int64_t drive, std::vector<Accepted> &out, std::string &error)
    {
        Statement s(db, cache, "SELECT kind, value FROM accepted WHERE drive = ?1");
        s.bind(1, drive);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            out.push_back({static_cast<EventKind>(s.integer(0)), s.integer(1)});
        }
        return rc == SQLITE_DONE || fail(s, "history: reading the accepted values", error);
    }

    bool insertEvent(int64_t drive, const Event &e, std::string &error)
    {
        Statement s(db, cache,
                    "INSERT INTO events(drive, time, kind, value, previous, notify) VALUES(?1,?2,?3,?4,?5,?6)");
        s.bind(1, drive).bind(2, e.time).bind(3, static_cast<int64_t>(e.kind)).bind(4, e.value);
        s.bind(5, e.previous).bind(6, static_cast<int64_t>(e.notify ? 1 : 0));
        return s.run() || fail(s, "history: keeping an event", error);
    }

    // Keeps a self-test unless it is the drive's newest kept one already (the same test, result and
    // power-on hours: the log read again); a failed one is an event, also handed to found.
    bool keepSelfTest(int64_t drive, const SelfTestRecord &t, std::vector<std::pair<std::string, Event>> *found,
                      const std::string &identity, std::string &error)
    {
        // IS is used where a value may be NULL: with "=" a test without power-on hours would never
        // match itself and would be kept again at each reading. The time is not compared, so the
        // same result read later still matches. Only the last row inserted counts, so results A,
        // B, A give three rows.
        Statement newest(db, cache,
                         "SELECT 1 FROM self_tests WHERE drive = ?1 AND rowid = (SELECT MAX(rowid) FROM self_tests"
                         " WHERE drive = ?1) AND kind = ?2 AND status = ?3 AND failed = ?4 AND"
                         " power_on_hours IS ?5 AND detail IS ?6");
        newest.bind(1, drive).bind(2, t.kind).bind(3, static_cast<int64_t>(t.status));
        newest.bind(4, static_cast<int64_t>(t.failed ? 1 : 0)).bind(5, t.powerOnHours).bind(6, t.detail);
        const int seen = newest.step();
        if (seen == SQLITE_ROW) {
            // Already kept, so no second row and no second event for the same failure.
            return true;
        }
        if (seen != SQLITE_DONE) {
            return fail(newest, "history: reading the kept self-tests", error);
        }
        Statement s(db, cache,
                    "INSERT INTO self_tests(drive, time, kind, status, failed, power_on_hours, detail)"
                    " VALUES(?1,?2,?3,?4,?5,?6,?7)");
        s.bind(1, drive).bind(2, t.time).bind(3, t.kind).bind(4, static_cast<int64_t>(t.status));
        s.bind(5, static_cast<int64_t>(t.failed ? 1 : 0)).bind(6, t.powerOnHours).bind(7, t.detail);
        if (!s.run()) {
            return fail(s, "history: keeping a self-test", error);
        }
        if (!t.failed) {
            return true;
        }
        // The event carries the test's status as its value and 0 as the previous one, and it
        // always asks for a notification.
        const Event e{t.time, EventKind::SelfTestFailed, t.status, 0, true};
        if (!insertEvent(drive, e, error)) {
            return false;
        }
        // recordSelfTest() passes null: the event is then stored but not handed back.
        if (found != nullptr) {
            found->emplace_back(identity, e);
        }
        return true;
    }

    // A mark that was never set reads as 0, so the first thinning starts from the beginning of
    // time and covers all old readings.
    int64_t mark(const char *name)
    {
        Statement s(db, cache, "SELECT value FROM marks WHERE name = ?1");
        return s.bind(1, std::string(name)).step() == SQLITE_ROW ? s.integer(0) : 0;
    }
    bool setMark(const char *name, int64_t value, std::string &error)
    {
        Statement s(db, cache,
                    "INSERT INTO marks(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = ?2");
        return s.bind(1, std::string(name)).bind(2, value).run() || fail(s, "history: keeping a mark", error);
    }

    // Keeps the newest reading of each whole bucket of a drive between the marks.
    bool thinRange(int64_t drive, int64_t from, int64_t to, int64_t bucket, std::string &error)
    {
        // Integer division puts times into buckets: with 3600, the times 7200 and 10799 both give
        // 2, and 10800 gives 3. Of each bucket the highest rowid stays, which is the reading
        // inserted last. Both SELECT and DELETE leave out the upper limit, so the bucket that
        // starts there is untouched.
        Statement s(db, cache,
                    "DELETE FROM readings WHERE drive = ?1 AND time >= ?2 AND time < ?3 AND rowid NOT IN"
                    " (SELECT MAX(rowid) FROM readings WHERE drive = ?1 AND time >= ?2 AND time < ?3"
                    " GROUP BY time / ?4)");
        return s.bind(1, drive).bind(2, from).bind(3, to).bind(4, bucket).run() || fail(s, "history: thinning", error);
    }

    // Must run inside a transaction, so that the deletions and the marks that say how far they
    // went are committed together.
    bool thin(int64_t now, std::string &error)
    {
        // Readings past the first age are cut to one an hour, and those past the second to one a
        // day. Each tier has its own mark, as the two advance at different distances behind now.
        const struct {
            const char *mark;
            int64_t age;
            int64_t bucket;
        } tiers[] = {{"thinned_hourly", kKeepAllSeconds, 3600}, {"thinned_daily", kKeepHourlySeconds, 86400}};
        std::vector<int64_t> drives;
        {
            // The ids are collected first and the query closed at the end of the block, so no
            // SELECT is open while rows are deleted.
            Statement s(db, "SELECT id FROM drives");
            while (s.step() == SQLITE_ROW) {
                drives.push_back(s.integer(0));
            }
        }
        for (const auto &t : tiers) {
            // Both ends are rounded down to a bucket's start, so only whole buckets are thinned.
            // With 3600, a mark of 3600 and now - age = 10000, the range is 3600 to 7200; the
            // bucket from 7200 still holds readings that are too young and waits for a later run.
            const int64_t from = mark(t.mark) / t.bucket * t.bucket;
            const int64_t to = (now - t.age) / t.bucket * t.bucket;
            // No whole bucket has come of age since the last run. The test also stops a clock that
            // went back from moving the mark backwards.
            if (to <= from) {
                continue;
            }
            for (const int64_t d : drives) {
                if (!thinRange(d, from, to, t.bucket, error)) {
                    return false;
                }
            }
            // The mark moves once every drive is done. A reading recorded later with a time below
            // the mark is not looked at again and stays.
            if (!setMark(t.mark, to, error)) {
                return false;
            }
        }
        return true;
    }

    // Runs body in one transaction: committed when it returns true, rolled back otherwise.
    bool transaction(const std::function<bool()> &body, std::string &error)
    {
        // IMMEDIATE takes the write lock at the start, so what the body reads, such as the last
        // reading or the schema version, cannot be changed by another writer before it writes.
        // Waiting for the lock happens here too, and not halfway through. Transactions do not
        // nest, so a body must not call a method that starts its own.
        if (!exec("BEGIN IMMEDIATE", error)) {
            return false;
        }
        if (!body()) {
            // The rollback gets its own string, so that error still tells why the body failed.
            std::string ignored;
            exec("ROLLBACK", ignored);
            // Drives first kept in the transaction are gone with it.
            driveIds.clear();
            return false;
        }
        if (!exec("COMMIT", error)) {
            driveIds.clear();
            return false;
        }
        return true;
    }
};

namespace {

// Opens the file and sets it up; a damage code in damageStatus when the file is not a sound history.
std::unique_ptr<History::Impl> openFile(const std::string &path, bool readOnly, OpenReport &report, int &damageStatus)
{
    // Each early return below destroys impl and with it closes the connection, so the file is no
    // longer held when open() moves it aside.
    auto impl = std::make_unique<History::Impl>();
    impl->path = path;
    impl->readOnly = readOnly;
    damageStatus = SQLITE_OK;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A read-only open does not create a missing file; the other one does. NOFOLLOW makes the open
    // fail when the path is a symbolic link.
    int rc = sqlite3_open_v2(path.c_str(), &impl->db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        report.error = impl->message(("cannot open the history " + path).c_str());
        return nullptr;
    }
    sqlite3_extended_result_codes(impl->db, 1);
    // A lock held by another connection is waited for up to five seconds before the call fails as
    // busy.
    sqlite3_busy_timeout(impl->db, 5000);
    // sqlite3_open_v2 does not read the file yet. This is the first read, so a file that is no
    // database shows up here.
    const int64_t appId = impl->pragma("PRAGMA application_id", rc);
    if (isDamage(rc)) {
        // Setting damageStatus is what lets open() move the file aside. Other failures, such as a
        // lock or a read error, go to report.error alone and leave the file where it is.
        damageStatus = rc;
        report.damage = "not a history file (" + std::string(sqlite3_errstr(rc)) + ")";
        return nullptr;
    }
    if (rc != SQLITE_OK) {
        report.error = impl->message(("cannot read the history " + path).c_str());
        return nullptr;
    }
    const int64_t version = impl->pragma("PRAGMA user_version", rc);
    int64_t tables = 0;
    {
        // Zero entries means a file with no schema yet, which the checks below take as a new
        // history.
        Statement s(impl->db, "SELECT count(*) FROM sqlite_master");
        rc = s.step();
        tables = rc == SQLITE_ROW ? s.integer(0) : 0;
        rc = rc == SQLITE_ROW ? SQLITE_OK : s.status();
    }
    if (isDamage(rc)) {
        damageStatus = rc;
        report.damage = "damaged (" + std::string(sqlite3_errstr(rc)) + ")";
        return nullptr;
    }
    // A foreign id, or no id but tables present, belongs to someone else. No id and no tables is a
    // new file, which the migration further down fills and stamps.
    if ((appId != 0 && appId != kApplicationId) || (appId == 0 && tables > 0)) {
        damageStatus = SQLITE_NOTADB;
        report.damage = "a database of another program";
        return nullptr;
    }
    if (version > kHistorySchemaVersion) {
        // Not damage: a newer Tarnwell wrote it, and moving it aside would hide its history.
        report.error = "the history " + path + " has schema version " + std::to_string(version) +
                       ", newer than this build's " + std::to_string(kHistorySchemaVersion);
        return nullptr;
    }
    if (readOnly) {
        if (tables == 0) {
            report.error = "the history " + path + " is empty";
            return nullptr;
        }
        // A read-only connection cannot migrate, and the queries name columns and tables that only
        // the later steps create, such as error_log_entries.
        if (version < kHistorySchemaVersion) {
            report.error = "the history " + path + " has the older schema version " + std::to_string(version) +
                           "; record once to bring it up to date";
            return nullptr;
        }
        report.ok = true;
        return impl;
    }
    std::string error;
    // WAL with synchronous NORMAL: a commit is not synced, the WAL is synced when it is folded into
    // the file; a power loss may take the last readings back but never leaves a damaged file, and a
    // killed writer loses nothing that committed. The WAL is folded when it has grown (every 128
    // pages), not at every close: a small WAL keeps the next open's scan of it short, and the limit
    // cuts the file back once it is folded, so that the history's size is its data.
    sqlite3_db_config(impl->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // foreign_keys holds for the connection only and is off by default, so it is set at each open.
    // SQLite ignores it inside a transaction, and the journal mode cannot change to WAL there
    // either, so all of this comes before the migration.
    if (!impl->exec("PRAGMA journal_mode = WAL", error) || !impl->exec("PRAGMA synchronous = NORMAL", error) ||
        !impl->exec("PRAGMA wal_autocheckpoint = 128", error) ||
        !impl->exec("PRAGMA journal_size_limit = 1048576", error) || !impl->exec("PRAGMA foreign_keys = ON", error)) {
        if (isDamage(impl->lastStatus)) {
            damageStatus = impl->lastStatus;
            report.damage = "damaged (" + error + ")";
        } else {
            report.error = error;
        }
        return nullptr;
    }
    if (version < kHistorySchemaVersion) {
        const bool migrated = impl->transaction(
            [&] {
                // Read again inside the transaction: another writer may have migrated meanwhile.
                int vrc;
                const int64_t current = impl->pragma("PRAGMA user_version", vrc);
                // Step v leads from version v to v + 1. A new file starts at 0 and runs them all;
                // if another writer has finished meanwhile, the loop does nothing and the stamp
                // writes the same values again.
                for (int64_t v = current; v < kHistorySchemaVersion; ++v) {
                    if (!impl->exec(kMigrations[v], error)) {
                        return false;
                    }
                }
                const std::string stamp = "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) +
                                          "; PRAGMA application_id = " + std::to_string(kApplicationId);
                return impl->exec(stamp.c_str(), error);
            },
            error);
        if (!migrated) {
            if (isDamage(impl->lastStatus)) {
                damageStatus = impl->lastStatus;
                report.damage = "damaged (" + error + ")";
            } else {
                report.error = error;
            }
            return nullptr;
        }
        // 0 stands for a new file, and any other number is the version found before the migration.
        report.migratedFrom = tables > 0 ? static_cast<int>(version) : 0;
    }
    report.ok = true;
    return impl;
}

} // namespace

History::History(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the full Impl.
History::~History() = default;

bool historyAvailable()
{
    return true;
}

std::unique_ptr<History> History::open(const std::string &path, OpenReport &report)
{
    report = {};
    int damage = SQLITE_OK;
    auto impl = openFile(path, false, report, damage);
    // Only damage leads to a new file, and only once: if the second open fails as well, the caller
    // gets an error.
    if (impl == nullptr && damage != SQLITE_OK) {
        impl.reset();
        std::string why;
        if (!moveAside(path, report.movedTo, why)) {
            report.error = why;
            return nullptr;
        }
        // The second attempt has its own report, so that the damage and movedTo noted in the first
        // one still reach the caller. On success the report has ok set together with both, which
        // tells that a new history was started.
        OpenReport fresh;
        impl = openFile(path, false, fresh, damage);
        if (impl == nullptr) {
            report.error = !fresh.error.empty() ? fresh.error : "cannot start a new history " + path;
            return nullptr;
        }
        report.ok = true;
    }
    if (impl == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<History>(new History(std::move(impl)));
}

std::unique_ptr<History> History::openReadOnly(const std::string &path, OpenReport &report)
{
    report = {};
    int damage = SQLITE_OK;
    auto impl = openFile(path, true, report, damage);
    if (impl == nullptr) {
        // openFile() fills either error or damage. Damage is only turned into a message here, as a
        // read-only open moves nothing.
        if (report.error.empty()) {
            report.error = "the history " + path + " is " + report.damage;
        }
        return nullptr;
    }
    return std::unique_ptr<History>(new History(std::move(impl)));
}

bool History::record(const std::vector<Entry> &entries, std::vector<std::pair<std::string, Event>> *events,
                     std::string &error)
{
    if (recordOnce(entries, events, error)) {
        return true;
    }
    // Trouble other than damage, such as a lock held too long, leaves the file and the connection
    // as they are.
    if (!isDamage(impl_->lastStatus)) {
        return false;
    }
    // Damage found while writing: the damaged file goes aside and the reading starts a new one.
    const std::string path = impl_->path;
    // The path and the message are copied first, because the Impl that holds the path is about to
    // go and error will be reused.
    const std::string damage = error;
    // The connection must be closed before the files are renamed, or it would go on using them
    // under their new names.
    impl_.reset();
    std::string movedTo;
    std::string why;
    OpenReport report;
    std::unique_ptr<History> fresh;
    if (moveAside(path, movedTo, why)) {
        fresh = open(path, report);
    }
    if (fresh == nullptr) {
        // why is set when the move failed; otherwise the open failed and its report says why.
        error = damage + "; " + (why.empty() ? report.error : why);
        return false;
    }
    // Only the connection is taken over; the History around it is dropped empty. The new Impl
    // knows nothing of the old file, so movedTo and damage are set on it by hand.
    impl_ = std::move(fresh->impl_);
    impl_->movedTo = movedTo;
    impl_->damage = damage;
    error.clear();
    // The first attempt was rolled back and handed out no events, so all entries are recorded
    // again from the start. Damage in the new file is not tried a second time.
    return recordOnce(entries, events, error);
}

std::string History::movedAside() const
{
    // impl_ is null when record() gave up a damaged file and could not start a new one.
    return impl_ != nullptr ? impl_->movedTo : std::string();
}

bool History::recordOnce(const std::vector<Entry> &entries, std::vector<std::pair<std::string, Event>> *events,
                         std::string &error)
{
    Impl &h = *impl_;
    error.clear();
    // Events are collected here and given to the caller only after the commit, so none is reported
    // for a reading that was rolled back.
    std::vector<std::pair<std::string, Event>> found;
    int64_t newest = 0;
    const bool done = h.transaction(
        [&] {
            // Held across the loop and reset for each entry. The calls in between use other SQL
            // texts, so none of them touches this statement.
            Statement insert(h.db, h.cache,
                             "INSERT INTO readings(drive, time, life, life_source, percentage_used,"
                             " temperature, warning_temperature, power_on_hours, host_written, host_read,"
                             " reallocated, pending, uncorrectable, media_errors, error_log_entries, health,"
                             " reasons) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17)");
            for (const Entry &e : entries) {
                const int64_t drive = h.driveId(e.identity, e.model, e.serial, error);
                if (drive < 0) {
                    return false;
                }
                const Reading &r = e.reading;
                std::vector<Reading> last;
                std::vector<Accepted> accepted;
                // This must come before the insert, or the new reading would be found as its own
                // predecessor. The search goes by time and not by order of insertion, and at equal
                // times the row inserted last wins.
                if (!h.loadReadings(drive, "time <= ?2 ORDER BY time DESC, rowid DESC LIMIT 1", r.time, last, error) ||
                    !h.loadAccepted(drive, accepted, error)) {
                    return false;
                }
                // A drive's first reading has no predecessor and passes an empty optional.
                for (const Event &ev :
                     eventsBetween(last.empty() ? std::nullopt : std::optional<Reading>(last[0]), r, accepted)) {
                    if (!h.insertEvent(drive, ev, error)) {
                        return false;
                    }
                    found.emplace_back(e.identity, ev);
                }
                insert.reset();
                insert.bind(1, drive).bind(2, r.time).bind(3, r.life).bind(4, r.lifeSource);
                insert.bind(5, r.percentageUsed).bind(6, r.temperature).bind(7, r.warningTemperature);
                insert.bind(8, r.powerOnHours).bind(9, r.hostBytesWritten).bind(10, r.hostBytesRead);
                insert.bind(11, r.reallocatedSectors).bind(12, r.pendingSectors).bind(13, r.uncorrectableSectors);
                insert.bind(14, r.mediaErrors).bind(15, r.errorLogEntries);
                insert.bind(16, static_cast<int64_t>(r.health)).bind(17, r.reasons);
                if (!insert.run()) {
                    return h.fail(insert, "history: keeping a reading", error);
                }
                // The newest reading's time serves as the clock for thinning, not the system's.
                // With no entries it stays 0 and no thinning is due.
                newest = std::max(newest, r.time);
                if (e.lastSelfTest && !h.keepSelfTest(drive, *e.lastSelfTest, &found, e.identity, error)) {
                    return false;
                }
            }
            // Thinning goes an hour at a time: one bucket's worth of rows, not the whole file.
            if (newest - h.mark("thinned_at") >= 3600) {
                // With thinned_at at 10000, a reading at 13599 does nothing and one at 13600
                // thins. Impl::thin() is called directly because a transaction is already open. If
                // thinning fails, the readings are rolled back with it.
                return h.thin(newest, error) && h.setMark("thinned_at", newest, error);
            }
            return true;
        },
        error);
    if (done && events != nullptr) {
        *events = std::move(found);
    }
    return done;
}

bool History::recordSelfTest(const std::string &identity, const SelfTestRecord &result, std::string &error)
{
    Impl &h = *impl_;
    return h.transaction(
        [&] {
            // Creates the drive if it is not known yet; the empty model and serial leave stored
            // ones alone.
            const int64_t drive = h.driveId(identity, "", "", error);
            return drive >= 0 && h.keepSelfTest(drive, result, nullptr, identity, error);
        },
        error);
}

bool History::recordBenchmark(const std::string &identity, const BenchmarkResult &result, std::string &error)
{
    Impl &h = *impl_;
    return h.transaction(
        [&] {
            const int64_t drive = h.driveId(identity, "", "", error);
            if (drive < 0) {
                return false;
            }
            // Prepared for this one use and finalized at the end of the body, before the commit.
            Statement s(h.db, "INSERT INTO benchmarks(drive, time, name, megabytes_per_second, iops, latency_us)"
                              " VALUES(?1,?2,?3,?4,?5,?6)");
            s.bind(1, drive).bind(2, result.time).bind(3, result.name).bind(4, result.megabytesPerSecond);
            s.bind(5, result.iops).bind(6, result.latencyMicroseconds);
            return s.run() || h.fail(s, "history: keeping a benchmark", error);
        },
        error);
}

bool History::accept(const std::string &identity, EventKind kind, int64_t value, std::string &error)
{
    Impl &h = *impl_;
    return h.transaction(
        [&] {
            // Looks the drive up without creating it: a value can only be accepted for a drive
            // that has a history.
            const int64_t drive = h.findDrive(identity, error);
            if (drive < 0) {
                if (error.empty()) {
                    error = "history: no drive " + identity;
                }
                return false;
            }
            // Drive and kind form the primary key, so there is one accepted value for each pair
            // and a later one replaces it. recordOnce() passes it to eventsBetween() from the next
            // reading on.
            Statement s(h.db, "INSERT INTO accepted(drive, kind, value) VALUES(?1,?2,?3)"
                              " ON CONFLICT(drive, kind) DO UPDATE SET value = ?3");
            return s.bind(1, drive).bind(2, static_cast<int64_t>(kind)).bind(3, value).run() ||
                   h.fail(s, "history: keeping an accepted value", error);
        },
        error);
}

namespace {

// The drive's id for a query: false only on failure; drive -1 when it has no history.
bool queryDrive(History::Impl &h, const std::string &identity, int64_t &drive, std::string &error)
{
    // Clearing first is what makes the test below work: findDrive() gives -1 both for an unknown
    // drive and for a failure, and only a failure sets error.
    error.clear();
    drive = h.findDrive(identity, error);
    return error.empty();
}

} // namespace

bool History::readings(const std::string &identity, int64_t since, std::vector<Reading> &out, std::string &error)
{
    int64_t drive;
    if (!queryDrive(*impl_, identity, drive, error)) {
        return false;
    }
    // since is included in the range. For a drive without history the call succeeds and out is
    // left untouched.
    return drive < 0 || impl_->loadReadings(drive, "time >= ?2 ORDER BY time, rowid", since, out, error);
}

namespace {

// Each row of a query about one drive (?1 the drive, ?2 since), oldest first; no rows for a drive
// without history.
template <typename Row>
bool driveRows(History::Impl &h, const std::string &identity, int64_t since, const char *sql, const char *what,
               const Row &row, std::string &error)
{
    int64_t drive;
    if (!queryDrive(h, identity, drive, error)) {
        return false;
    }
    if (drive < 0) {
        return true;
    }
    Statement s(h.db, sql);
    // Both values are always bound, so the SQL must use ?1 and ?2. A query without ?2 would make
    // the second bind fail, and step() would then return that error without running.
    s.bind(1, drive).bind(2, since);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        row(s);
    }
    return rc == SQLITE_DONE || h.fail(s, what, error);
}

} // namespace

bool History::events(const std::string &identity, int64_t since, std::vector<Event> &out, std::string &error)
{
    return driveRows(
        *impl_, identity, since,
        "SELECT time, kind, value, previous, notify FROM events WHERE drive = ?1 AND time >= ?2 ORDER BY time, rowid",
        "history: reading the events",
        [&](const Statement &s) {
            // The values are given by position, so the order of the SELECT list and of Event's
            // fields must stay in step.
            out.push_back(
                {s.integer(0), static_cast<EventKind>(s.integer(1)), s.integer(2), s.integer(3), s.integer(4) != 0});
        },
        error);
}

bool History::selfTests(const std::string &identity, std::vector<SelfTestRecord> &out, std::string &error)
{
    return driveRows(
        *impl_, identity, 0,
        "SELECT time, kind, status, failed, power_on_hours, detail FROM self_tests WHERE drive = ?1 AND time >= ?2"
        " ORDER BY time, rowid",
        "history: reading the self-tests",
        [&](const Statement &s) {
            out.push_back({s.integer(0), s.text(1), static_cast<int>(s.integer(2)), s.integer(3) != 0,
                           s.optional<int64_t>(4), s.text(5)});
        },
        error);
}

bool History::benchmarks(const std::string &identity, std::vector<BenchmarkResult> &out, std::string &error)
{
    return driveRows(
        *impl_, identity, 0,
        "SELECT time, name, megabytes_per_second, iops, latency_us FROM benchmarks WHERE drive = ?1 AND time >= ?2"
        " ORDER BY time, rowid",
        "history: reading the benchmarks",
        [&](const Statement &s) {
            out.push_back({s.integer(0), s.text(1), s.real(2), s.real(3), s.real(4)});
        },
        error);
}

bool History::accepted(const std::string &identity, std::vector<Accepted> &out, std::string &error)
{
    int64_t drive;
    if (!queryDrive(*impl_, identity, drive, error)) {
        return false;
    }
    return drive < 0 || impl_->loadAccepted(drive, out, error);
}

bool History::thin(int64_t now, std::string &error)
{
    // The form for callers outside a transaction. It does not touch thinned_at, so the next
    // record() still thins when its own hour is up.
    return impl_->transaction([&] { return impl_->thin(now, error); }, error);
}

} // namespace core
