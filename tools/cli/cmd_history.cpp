// SPDX-License-Identifier: GPL-3.0-or-later
// record [--db FILE]: a reading of every listed drive kept in the drive history, with what changed.
// history N [--since DATE] [--db FILE] [--json | --csv]: drive N's kept readings, its events and the
// wear forecast. The history is /var/lib/tarnwell/history.db (root's, written by the metrics
// timer's service), or with a lab the user's lab-history.db, unless --db names another file.
#include <cstdlib>
#include <filesystem>

#include "cli.h"
#include "data_dir.h"
#include "forecast.h"
#include "history.h"

namespace cli {

// Picks the history file used when no --db is given. The result may be empty in a lab, which
// callers must test before opening: parseHistoryArgs turns it into a usage error and
// keepBenchmarksInHistory leaves quietly.
std::string defaultHistoryPath()
{
    const char *lab = std::getenv("TARNWELL_LAB");
    // An empty TARNWELL_LAB counts the same as an unset one, so the system history is then used.
    return lab != nullptr && lab[0] != '\0' ? core::labHistoryPath() : core::kSystemHistoryPath;
}

// Adds a finished benchmark's results to the drive's history as a side effect. It returns nothing,
// and failing to open or write the history only produces a note, so the caller cannot learn from
// it whether the results were kept.
void keepBenchmarksInHistory(const DiskInfo &disk, const std::vector<core::BenchmarkResult> &results)
{
    if (!core::historyAvailable() || results.empty()) {
        return;
    }
    const std::string identity = core::driveIdentity(readDrive(disk, false));
    const std::string path = defaultHistoryPath();
    // Without an identity there is nothing to file the results under, and without a path no file
    // to put them in. Both end quietly here.
    if (identity.empty() || path.empty()) {
        return;
    }
    std::error_code ignored;
    // The result of making the folder is ignored because the open below fails with its own message
    // if the folder is still not there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    core::OpenReport report;
    auto history = core::History::open(path, report);
    // The open error is carried into the same string the loop uses, so one note further down
    // covers a failed open and a failed write alike.
    std::string error = history == nullptr ? report.error : std::string();
    // The loop stops at the first error, so a history that refuses writes gives one note and not
    // one per result.
    for (std::size_t i = 0; history != nullptr && i < results.size() && error.empty(); ++i) {
        history->recordBenchmark(identity, results[i], error);
    }
    if (!error.empty()) {
        note("bench: the results are not in the drive history %s: %s", path.c_str(), error.c_str());
    }
}

namespace {

// The parsed options of both commands. Once parseHistoryArgs returns kExitOk without help shown,
// db is a non-empty path that passed notRegularFile; after --help it is still unset and must not
// be used.
struct HistoryArgs {
    std::string db;
    // Kept apart from db because db is also filled with the default path, and cmdRecord makes the
    // parent folder for the default only.
    bool dbGiven = false;
    std::string since;
    bool csv = false;
    bool json = false;
    Args rest;
};

// The options record and history share: kExitOk, or the exit code after a message (kExitOk with
// helpShown set after --help).
int parseHistoryArgs(const char *command, const char *usage, const Options &options, const Args &args, bool readsOne,
                     HistoryArgs &h, bool &helpShown)
{
    // --json is a global option parsed before the command, while --csv belongs to history alone,
    // so the two can only be compared here.
    h.json = options.json;
    std::vector<OptionEntry> table = {{"db", "FILE", "the history file instead of the default one"}};
    // --since and --csv enter the table for history only, so for record their fields keep the
    // values of options not given.
    if (readsOne) {
        table.push_back({"since", "DATE", "only the readings from DATE on (2027-01-31 or 2027-01-31T08:00:00Z)"});
        table.push_back({"csv", nullptr, "the readings as CSV with a header line"});
    }
    ParsedArgs parsed;
    // Help returns kExitOk just as success does, so callers have to test helpShown as well or they
    // would carry on with a half-filled struct.
    if (const int bad = parseArgs(command, args, table, parsed); bad != kExitOk || parsed.helpShown) {
        helpShown = parsed.helpShown;
        return bad;
    }
    h.dbGiven = parsed.has("db");
    h.db = parsed.value("db");
    h.since = parsed.value("since");
    h.csv = parsed.has("csv");
    h.rest = parsed.positional;
    // A repeated --db or --since is refused rather than letting one value win, and so is an empty
    // --db, which would otherwise be confused with the default. Positional arguments pass only for
    // history, whose drive number driveFromArgs checks later.
    if (parsed.count("db") > 1 || parsed.count("since") > 1 || (h.dbGiven && h.db.empty()) ||
        (!readsOne && !h.rest.empty())) {
        say("%s: usage: %s", command, usage);
        return kExitUsage;
    }
    if (h.csv && h.json) {
        say("%s: --json and --csv exclude each other", command);
        return kExitUsage;
    }
    if (!h.dbGiven) {
        h.db = defaultHistoryPath();
        if (h.db.empty()) {
            say("%s: no data folder for the lab's history (set HOME or --db FILE)", command);
            return kExitUsage;
        }
    }
    // This runs after the default is filled in, so a default path and a --db path go through the
    // same check before anything opens the file.
    const std::string why = notRegularFile(h.db);
    if (!why.empty()) {
        say("%s: %s", command, why.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// Builds one event as a new object that the caller must attach to a document or delete. cJSON
// copies the strings, so the temporaries behind c_str() may die at the end of each statement.
// cmdRecord adds a "drive" key to the result, since its list mixes several drives.
cJSON *eventJson(const core::Event &e)
{
    cJSON *j = cJSON_CreateObject();
    cJSON_AddStringToObject(j, "time", core::isoTime(e.time).c_str());
    cJSON_AddStringToObject(j, "kind", core::eventKindName(e.kind));
    cJSON_AddNumberToObject(j, "value", static_cast<double>(e.value));
    cJSON_AddNumberToObject(j, "previous", static_cast<double>(e.previous));
    cJSON_AddBoolToObject(j, "notify", e.notify);
    cJSON_AddStringToObject(j, "text", core::eventText(e.kind, e.value, e.previous).c_str());
    return j;
}

// An absent value is written as null and not left out, so readers find the same keys in every
// reading and can tell "not reported" from 0.
template <typename T> void addOptional(cJSON *j, const char *key, const std::optional<T> &v)
{
    if (v) {
        cJSON_AddNumberToObject(j, key, static_cast<double>(*v));
    } else {
        cJSON_AddNullToObject(j, key);
    }
}

// An absent value becomes an empty cell, which keeps the following columns in place and differs
// from a reported 0.
template <typename T> std::string csvField(const std::optional<T> &v)
{
    return v ? std::to_string(*v) : std::string();
}

// The columns of a reading, in the CSV's order and with the JSON's keys.
struct Column {
    // Name in the CSV header line; it is printed without quoting, so it must hold no comma, quote
    // or line end.
    const char *csv;
    const char *json;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    std::optional<int64_t> (*get)(const core::Reading &);
};
// Brings the narrower optional figures to the one type Column::get returns, keeping absence: a
// life of 97 becomes an int64_t 97, and an empty optional stays empty.
template <typename T> std::optional<int64_t> wide(const std::optional<T> &v)
{
    return v ? std::optional<int64_t>(static_cast<int64_t>(*v)) : std::nullopt;
}
// The CSV header, the CSV rows and the JSON readings all loop over this table, so one new row here
// extends all three together. A row put in the middle shifts the CSV columns after it for anyone
// who reads them by position.
const Column kColumns[] = {
    {"life", "remainLife", [](const core::Reading &r) { return wide(r.life); }},
    {"percentage_used", "percentageUsed", [](const core::Reading &r) { return wide(r.percentageUsed); }},
    {"temperature", "temperature", [](const core::Reading &r) { return wide(r.temperature); }},
    {"power_on_hours", "powerOnHours", [](const core::Reading &r) { return r.powerOnHours; }},
    {"host_bytes_written", "hostBytesWritten", [](const core::Reading &r) { return r.hostBytesWritten; }},
    {"host_bytes_read", "hostBytesRead", [](const core::Reading &r) { return r.hostBytesRead; }},
    {"reallocated_sectors", "reallocatedSectors", [](const core::Reading &r) { return r.reallocatedSectors; }},
    {"pending_sectors", "pendingSectors", [](const core::Reading &r) { return r.pendingSectors; }},
    {"uncorrectable_sectors", "uncorrectableSectors", [](const core::Reading &r) { return r.uncorrectableSectors; }},
    {"media_errors", "mediaErrors", [](const core::Reading &r) { return r.mediaErrors; }},
    {"error_log_entries", "errorLogEntries", [](const core::Reading &r) { return r.errorLogEntries; }},
};

// Builds one reading as a new object owned by the caller. The numeric keys come from kColumns; the
// source of the life figure, the health and the reasons are text and are added by hand.
cJSON *readingJson(const core::Reading &r)
{
    cJSON *j = cJSON_CreateObject();
    cJSON_AddStringToObject(j, "time", core::isoTime(r.time).c_str());
    for (const Column &c : kColumns) {
        addOptional(j, c.json, c.get(r));
    }
    if (!r.lifeSource.empty()) {
        cJSON_AddStringToObject(j, "lifeSource", r.lifeSource.c_str());
    } else {
        cJSON_AddNullToObject(j, "lifeSource");
    }
    cJSON_AddStringToObject(j, "health", healthName(r.health));
    // The reasons are kept as one comma-separated string and become an array here. An empty string
    // gives an empty array, never a missing key.
    cJSON *reasons = cJSON_AddArrayToObject(j, "reasons");
    std::size_t start = 0;
    // For "ab,c" the first pass finds the comma at 2, takes "ab" and sets start to 3; the second
    // finds none, takes "c" up to the size 4 and sets start to 5, which ends the loop.
    while (start < r.reasons.size()) {
        const std::size_t comma = r.reasons.find(',', start);
        const std::size_t end = comma == std::string::npos ? r.reasons.size() : comma;
        cJSON_AddItemToArray(reasons, cJSON_CreateString(r.reasons.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return j;
}

// Fixed words for the JSON output, so scripts depend on them staying as they are.
const char *forecastStatusName(core::ForecastStatus status)
{
    // There is no default label, which lets a compiler warn when a new status is not handled; the
    // return after the switch covers a value outside the enumeration.
    switch (status) {
    case core::ForecastStatus::NotEnoughHistory:
        return "not_enough_history";
    case core::ForecastStatus::NoWear:
        return "no_wear";
    case core::ForecastStatus::FarOff:
        return "far_off";
    case core::ForecastStatus::Dated:
        return "dated";
    }
    return "";
}

// Builds the forecast as a new object owned by the caller. The six dates have their keys whatever
// the status, while lifePerDay appears only when there was enough history to work out a rate.
cJSON *forecastJson(const core::Forecast &f)
{
    cJSON *j = cJSON_CreateObject();
    cJSON_AddStringToObject(j, "status", forecastStatusName(f.status));
    cJSON_AddStringToObject(j, "text", core::forecastText(f).c_str());
    // A date is written only for a Dated forecast and only when it is not 0; otherwise the key
    // holds null. Without the test a missing date would be printed as a time made from 0.
    const auto date = [&](const char *key, bool known, int64_t t) {
        if (known && t != 0) {
            cJSON_AddStringToObject(j, key, core::isoTime(t).c_str());
        } else {
            cJSON_AddNullToObject(j, key);
        }
    };
    const bool dated = f.status == core::ForecastStatus::Dated;
    date("life10", dated, f.date10);
    date("life10Earliest", dated, f.date10Early);
    date("life10Latest", dated, f.date10Late);
    date("life0", dated, f.date0);
    date("life0Earliest", dated, f.date0Early);
    date("life0Latest", dated, f.date0Late);
    addOptional(j, "bytesWrittenPerDay", f.bytesWrittenPerDay);
    // Here the key is left out rather than set to null, so readers must test for its presence.
    if (f.status != core::ForecastStatus::NotEnoughHistory) {
        cJSON_AddNumberToObject(j, "lifePerDay", f.lifePerDay);
    }
    return j;
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string csvText(const std::string &text)
{
    // Text with none of these characters goes out unchanged, so an ordinary life source stays
    // unquoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled, as CSV readers expect: the text a"b,c becomes
        // "a""b,c".
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// Writes 15 fields per line: the time, the 11 from kColumns and three text fields. With no
// readings the header line is still printed, so a script gets a valid empty table.
void printCsv(const std::vector<core::Reading> &readings)
{
    std::string line = "time";
    for (const Column &c : kColumns) {
        line += std::string(",") + c.csv;
    }
    std::fprintf(out(), "%s,life_source,health,reasons\n", line.c_str());
    for (const core::Reading &r : readings) {
        line = core::isoTime(r.time);
        for (const Column &c : kColumns) {
            line += "," + csvField(c.get(r));
        }
        // The reasons hold commas when there are several, so without csvText they would spread
        // over extra columns.
        std::fprintf(out(), "%s,%s,%s,%s\n", line.c_str(), csvText(r.lifeSource).c_str(), healthName(r.health),
                     csvText(r.reasons).c_str());
    }
}

// The unit follows only a present value: 97 with "%" gives "97%", while an absent value is a bare
// "-".
std::string optionalText(const std::optional<int64_t> &v, const char *unit = "")
{
    return v ? std::to_string(*v) + unit : "-";
}

// The readable form of the history. It shows the readings and events already narrowed by --since,
// but a forecast made from all readings, so the forecast can rest on more readings than the table
// lists.
void printText(const DriveReport &drive, const std::string &identity, const std::string &db,
               const std::vector<core::Reading> &readings, const std::vector<core::Event> &events,
               const core::Forecast &forecast)
{
    FILE *o = out();
    std::fprintf(o, "drive %d  %s  (%s)\nhistory: %s, %zu readings", drive.disk.diskNumber,
                 trimmed(drive.ssd.identifyInfo.mn).c_str(), identity.c_str(), db.c_str(), readings.size());
    // front() and back() need at least one reading. The range also relies on the readings being in
    // time order, which the filter in cmdHistory leaves as it received them.
    if (!readings.empty()) {
        std::fprintf(o, " from %s to %s", core::isoTime(readings.front().time).c_str(),
                     core::isoTime(readings.back().time).c_str());
    }
    std::fprintf(o, "\nforecast: %s\n", core::forecastText(forecast).c_str());
    if (!events.empty()) {
        std::fprintf(o, "\nevents:\n");
        for (const core::Event &e : events) {
            // An event with notify unset is still listed, marked as accepted, so the history stays
            // complete.
            std::fprintf(o, "  %s  %s%s\n", core::isoTime(e.time).c_str(),
                         core::eventText(e.kind, e.value, e.previous).c_str(), e.notify ? "" : " (accepted)");
        }
    }
    if (readings.empty()) {
        return;
    }
    std::fprintf(o, "\n  %-20s  %5s  %5s  %7s  %10s  %6s  %s\n", "time", "life", "temp", "hours", "written", "errors",
                 "health");
    for (const core::Reading &r : readings) {
        // Adds up the four error counters that are present. With 3 reallocated, 1 pending and the
        // other two absent the column shows 4; with all four absent it shows "-", because a 0
        // would claim the drive reported no errors. The error log entries are not part of the sum.
        const auto errors = [&] {
            int64_t sum = 0;
            bool any = false;
            for (const auto &v : {r.reallocatedSectors, r.pendingSectors, r.uncorrectableSectors, r.mediaErrors}) {
                if (v) {
                    sum += *v;
                    any = true;
                }
            }
            return any ? std::optional<int64_t>(sum) : std::nullopt;
        }();
        // The strings behind the c_str() calls are temporaries that live until fprintf returns, so
        // the calls have to stay inside this one statement.
        std::fprintf(o, "  %-20s  %5s  %5s  %7s  %10s  %6s  %s\n", core::isoTime(r.time).c_str(),
                     optionalText(wide(r.life), "%").c_str(), optionalText(wide(r.temperature), "C").c_str(),
                     optionalText(r.powerOnHours).c_str(),
                     r.hostBytesWritten ? formatSize(static_cast<uint64_t>(*r.hostBytesWritten)).c_str() : "-",
                     optionalText(errors).c_str(), healthName(r.health));
    }
}

} // namespace

// Reads all listed drives first and then hands them to the history in a single record call, so one
// reading time covers the run. A drive without an identity is skipped and reported without
// stopping the others.
int cmdRecord(const Options &options, const Args &args)
{
    HistoryArgs h;
    bool helpShown = false;
    // Arguments are checked before the build's history support and before any drive is read, so a
    // mistyped command costs no drive access.
    if (const int bad = parseHistoryArgs("record", "record [--db FILE]", options, args, false, h, helpShown);
        bad != kExitOk || helpShown) {
        return bad;
    }
    if (!core::historyAvailable()) {
        return notInThisBuild("the drive history");
    }
    std::vector<DiskInfo> disks;
    if (!listDrivesOrSay(disks)) {
        return kExitOpen;
    }
    // Taken once before the loop, so the readings of one run carry the same time however long the
    // drives take to answer.
    const int64_t now = core::historyNow();
    std::vector<DriveReport> reports;
    std::vector<core::History::Entry> entries;
    // This array is not attached to anything yet, so each way out from here must either delete it
    // or hand it to the JSON document.
    cJSON *skipped = cJSON_CreateArray();
    for (const DiskInfo &d : disks) {
        reports.push_back(readDrive(d));
        // The reference holds only until the next push_back, which may move the vector's elements.
        // It is used within this pass alone.
        const DriveReport &r = reports.back();
        const std::string identity = core::driveIdentity(r);
        if (identity.empty()) {
            // A drive that could not be identified has no history to add to.
            cJSON_AddItemToArray(skipped, cJSON_CreateNumber(r.disk.diskNumber));
            note("record: drive %d: not identified (%s), not recorded", r.disk.diskNumber,
                 failureText(r.failure).c_str());
            continue;
        }
        entries.push_back({identity, trimmed(r.ssd.identifyInfo.mn), trimmed(r.ssd.identifyInfo.sn),
                           core::readingOf(r, now), core::lastSelfTestOf(r, now)});
    }
    hintAboutRights(reports);
    if (!h.dbGiven) {
        // The default folders are ours to make (systemd makes /var/lib/tarnwell for the service).
        std::error_code ignored;
        // Only the default path gets its folder made; with --db the folder must already exist, or
        // the open below reports the failure.
        std::filesystem::create_directories(std::filesystem::path(h.db).parent_path(), ignored);
    }
    core::OpenReport report;
    auto history = core::History::open(h.db, report);
    if (history == nullptr) {
        cJSON_Delete(skipped);
        say("record: %s", report.error.c_str());
        return kExitFailed;
    }
    std::vector<std::pair<std::string, core::Event>> events;
    std::string error;
    const bool recorded = history->record(entries, &events, error);
    // Damage can show up while opening, in report.movedTo, or only while writing, in movedAside().
    // This has to be asked after record, or the second case would be missed.
    const std::string movedTo = !report.movedTo.empty() ? report.movedTo : history->movedAside();
    // Told before the test for a failed write, so the user learns where the old file went even
    // when recording then fails.
    if (!movedTo.empty()) {
        say("record: the history %s was damaged (%s); it was moved to %s and a new one started", h.db.c_str(),
            report.damage.empty() ? "found while writing" : report.damage.c_str(), movedTo.c_str());
    }
    if (!recorded) {
        cJSON_Delete(skipped);
        say("record: %s", error.c_str());
        return kExitFailed;
    }
    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddStringToObject(doc, "history", h.db.c_str());
        cJSON_AddStringToObject(doc, "time", core::isoTime(now).c_str());
        cJSON_AddNumberToObject(doc, "recorded", static_cast<double>(entries.size()));
        // The document owns the array from here on, which is why this branch does not delete it
        // and the text branch does.
        cJSON_AddItemToObject(doc, "notRecorded", skipped);
        if (!movedTo.empty()) {
            cJSON_AddStringToObject(doc, "damagedMovedTo", movedTo.c_str());
        }
        cJSON *list = cJSON_AddArrayToObject(doc, "events");
        for (const auto &[identity, e] : events) {
            cJSON *j = eventJson(e);
            cJSON_AddStringToObject(j, "drive", identity.c_str());
            cJSON_AddItemToArray(list, j);
        }
        printJson(doc);
    } else {
        cJSON_Delete(skipped);
        for (const auto &[identity, e] : events) {
            std::fprintf(out(), "%s: %s\n", identity.c_str(), core::eventText(e.kind, e.value, e.previous).c_str());
        }
    }
    // A skipped drive makes the run fail although the others were stored: 3 drives listed and 2
    // recorded gives kExitFailed.
    return entries.size() == disks.size() ? kExitOk : kExitFailed;
}

// Shows one drive's history without writing to it. The drive itself is read first, because the
// history is looked up by the identity the drive reports and not by its number N.
int cmdHistory(const Options &options, const Args &args)
{
    const char *usage = "history N [--since DATE] [--db FILE] [--json | --csv]";
    HistoryArgs h;
    bool helpShown = false;
    if (const int bad = parseHistoryArgs("history", usage, options, args, true, h, helpShown);
        bad != kExitOk || helpShown) {
        return bad;
    }
    // 0 stands for no lower limit and stays in place when --since is absent.
    int64_t since = 0;
    if (!h.since.empty() && !core::parseIsoTime(h.since, since)) {
        say("history: --since takes a date as 2027-01-31 or 2027-01-31T08:00:00Z");
        return kExitUsage;
    }
    DiskInfo disk{};
    const int found = driveFromArgs("history", h.rest, disk);
    if (found != kExitOk) {
        return found;
    }
    if (!core::historyAvailable()) {
        return notInThisBuild("the drive history");
    }
    const DriveReport drive = readDrive(disk);
    const std::string identity = core::driveIdentity(drive);
    if (identity.empty()) {
        say("history: drive %d could not be identified: %s", disk.diskNumber, failureText(drive.failure).c_str());
        return kExitFailed;
    }
    std::vector<core::Reading> readings;
    // Every reading, kept for the forecast; the readings list above gets only those that --since
    // lets through.
    std::vector<core::Reading> all;
    std::vector<core::Event> events;
    std::vector<core::SelfTestRecord> selfTests;
    std::vector<core::BenchmarkResult> benchmarks;
    std::string error;
    core::OpenReport report;
    std::error_code ec;
    // A history file that does not exist is no error: the lists stay empty and the output shows no
    // readings. The error_code form keeps the check from throwing.
    if (std::filesystem::exists(h.db, ec)) {
        auto history = core::History::openReadOnly(h.db, report);
        if (history == nullptr) {
            say("history: %s", report.error.c_str());
            return kExitFailed;
        }
        // The forecast looks at the whole history, whatever --since shows.
        if (!history->readings(identity, 0, all, error) || !history->events(identity, since, events, error) ||
            !history->selfTests(identity, selfTests, error) || !history->benchmarks(identity, benchmarks, error)) {
            say("history: %s", error.c_str());
            return kExitFailed;
        }
    }
    for (const core::Reading &r : all) {
        // The limit is inclusive, so a reading taken exactly at DATE is shown.
        if (r.time >= since) {
            readings.push_back(r);
        }
    }
    const core::Forecast forecast = core::forecastWear(all);
    // Self-tests and benchmarks appear in the JSON form only, and CSV holds nothing but the
    // readings.
    if (h.csv) {
        printCsv(readings);
    } else if (h.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddItemToObject(doc, "drive", driveJson(drive));
        cJSON_AddStringToObject(doc, "identity", identity.c_str());
        cJSON_AddStringToObject(doc, "history", h.db.c_str());
        cJSON *list = cJSON_AddArrayToObject(doc, "readings");
        for (const core::Reading &r : readings) {
            cJSON_AddItemToArray(list, readingJson(r));
        }
        // The pointer is reused for each array in turn. The arrays belong to doc, so nothing is
        // lost when it moves on.
        list = cJSON_AddArrayToObject(doc, "events");
        for (const core::Event &e : events) {
            cJSON_AddItemToArray(list, eventJson(e));
        }
        cJSON_AddItemToObject(doc, "forecast", forecastJson(forecast));
        list = cJSON_AddArrayToObject(doc, "selfTests");
        for (const core::SelfTestRecord &t : selfTests) {
            // Events were already limited in their query, but self-tests and benchmarks are
            // fetched whole, so the limit is applied here and in the loop below.
            if (t.time < since) {
                continue;
            }
            cJSON *j = cJSON_CreateObject();
            cJSON_AddStringToObject(j, "time", core::isoTime(t.time).c_str());
            cJSON_AddStringToObject(j, "test", t.kind.c_str());
            cJSON_AddBoolToObject(j, "failed", t.failed);
            cJSON_AddNumberToObject(j, "status", t.status);
            // Left out when unknown, unlike in a reading, where the same key would hold null.
            if (t.powerOnHours) {
                cJSON_AddNumberToObject(j, "powerOnHours", static_cast<double>(*t.powerOnHours));
            }
            cJSON_AddStringToObject(j, "detail", t.detail.c_str());
            cJSON_AddItemToArray(list, j);
        }
        list = cJSON_AddArrayToObject(doc, "benchmarks");
        for (const core::BenchmarkResult &b : benchmarks) {
            if (b.time < since) {
                continue;
            }
            cJSON *j = cJSON_CreateObject();
            cJSON_AddStringToObject(j, "time", core::isoTime(b.time).c_str());
            cJSON_AddStringToObject(j, "test", b.name.c_str());
            cJSON_AddNumberToObject(j, "mbPerSecond", b.megabytesPerSecond);
            cJSON_AddNumberToObject(j, "iops", b.iops);
            cJSON_AddItemToArray(list, j);
        }
        printJson(doc);
    } else {
        printText(drive, identity, h.db, readings, events, forecast);
    }
    return kExitOk;
}

} // namespace cli
