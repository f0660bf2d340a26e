// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchmark_results.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "data_dir.h"

namespace core::bench {

namespace {

// Turns finished benchmark runs into text, CSV and JSON, and keeps them in one JSON file. Saving
// reads the whole file back, drops the run with the same drive and profile, appends the new one
// and writes everything again. A lookup by drive and profile therefore gives the earlier run only
// until the new one is saved, so it has to come first. The run it finds can be passed to the two
// report functions, which set its figures beside those of the new run. File errors come back as
// text in a string, not as exceptions.
constexpr int kFileVersion = 1;

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A missing member and one of another type both read as empty, because the cJSON lookups and type
// checks accept null.
std::string stringOf(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? std::string(item->valuestring) : std::string();
}

// The fallback also replaces numbers that aren't finite: 1e999 parses as infinity and must not
// reach the integer casts in fromJson.
double numberOf(const cJSON *object, const char *name, double fallback = 0)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) && std::isfinite(item->valuedouble) ? item->valuedouble : fallback;
}

// Only a literal true counts; a missing member, 1 or "true" reads as false. That is why toJson may
// leave out "stopped" when it is false.
bool boolOf(const cJSON *object, const char *name)
{
    return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(object, name));
}

// The caller owns the returned object until it adds it to a tree. Member names here must match
// those in fromJson.
cJSON *toJson(const KeptRun &run)
{
    cJSON *o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "drive", run.drive.c_str());
    cJSON_AddStringToObject(o, "profile", run.profile.c_str());
    cJSON_AddStringToObject(o, "time", run.time.c_str());
    cJSON_AddBoolToObject(o, "simulated", run.simulated);
    cJSON_AddNumberToObject(o, "fileMiB", static_cast<double>(run.fileMiB));
    cJSON_AddStringToObject(o, "folder", run.folder.c_str());
    cJSON *tests = cJSON_AddArrayToObject(o, "tests");
    for (const KeptTest &t : run.tests) {
        cJSON *j = cJSON_CreateObject();
        cJSON_AddStringToObject(j, "label", t.label.c_str());
        cJSON_AddStringToObject(j, "kind", t.kind.c_str());
        cJSON_AddNumberToObject(j, "mbPerSecond", t.mbPerSecond);
        cJSON_AddNumberToObject(j, "iops", t.iops);
        if (t.stopped) {
            cJSON_AddBoolToObject(j, "stopped", true);
        }
        cJSON_AddItemToArray(tests, j);
    }
    // Runs without speeds omit all three members; fromJson then restores an empty list, -1 for the
    // second of the fall and 0 for the cache.
    if (!run.speeds.empty()) {
        cJSON *speeds = cJSON_AddArrayToObject(o, "speeds");
        for (double s : run.speeds) {
            cJSON_AddItemToArray(speeds, cJSON_CreateNumber(s));
        }
        cJSON_AddNumberToObject(o, "fallSecond", run.fallSecond);
        cJSON_AddNumberToObject(o, "cacheBytes", static_cast<double>(run.cacheBytes));
    }
    return o;
}

// Appends to the run's tests and speeds, so it expects a fresh run. Missing tests or speeds simply
// give empty lists.
bool fromJson(const cJSON *o, KeptRun &run)
{
    if (!cJSON_IsObject(o)) {
        return false;
    }
    run.drive = stringOf(o, "drive");
    run.profile = stringOf(o, "profile");
    run.time = stringOf(o, "time");
    run.simulated = boolOf(o, "simulated");
    // Casting a negative double to an unsigned type is undefined, hence the floor of 0.
    run.fileMiB = static_cast<uint64_t>(std::max(0.0, numberOf(o, "fileMiB")));
    run.folder = stringOf(o, "folder");
    const cJSON *tests = cJSON_GetObjectItemCaseSensitive(o, "tests");
    const cJSON *t = nullptr;
    cJSON_ArrayForEach(t, tests)
    {
        KeptTest kept;
        kept.label = stringOf(t, "label");
        kept.kind = stringOf(t, "kind");
        kept.mbPerSecond = numberOf(t, "mbPerSecond");
        kept.iops = numberOf(t, "iops");
        kept.stopped = boolOf(t, "stopped");
        run.tests.push_back(kept);
    }
    const cJSON *s = nullptr;
    cJSON_ArrayForEach(s, cJSON_GetObjectItemCaseSensitive(o, "speeds"))
    {
        // A bad entry becomes 0 instead of being skipped, so later speeds keep their place and
        // with it their second.
        run.speeds.push_back(cJSON_IsNumber(s) ? s->valuedouble : 0);
    }
    run.fallSecond = static_cast<int>(numberOf(o, "fallSecond", -1));
    run.cacheBytes = static_cast<uint64_t>(std::max(0.0, numberOf(o, "cacheBytes")));
    // Drive and profile are what a run is looked up by, so a run without either is refused, and
    // load then refuses the file.
    return !run.drive.empty() && !run.profile.empty();
}

// Label and kind must both match. A null run yields null, so the reports can pass on their
// optional earlier run unchecked.
const KeptTest *sameTest(const KeptRun *run, const KeptTest &test)
{
    if (run == nullptr) {
        return nullptr;
    }
    for (const KeptTest &t : run->tests) {
        if (t.label == test.label && t.kind == test.kind) {
            return &t;
        }
    }
    return nullptr;
}

// Quotes only when needed and doubles inner quotes: a"b becomes "a""b", while plain text passes
// unchanged.
std::string csvField(const std::string &text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

// The key is never empty: without model and serial it is built from the size, such as "size 1000".
// With only one of the two, the joining space stays.
std::string driveKey(const std::string &model, const std::string &serial, uint64_t sizeBytes)
{
    if (model.empty() && serial.empty()) {
        return "size " + std::to_string(sizeBytes);
    }
    return model + " " + serial;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to the POSIX one.
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string formatMbPerSecond(double mbPerSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", mbPerSecond);
    return text;
}

std::string formatIops(double iops)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", iops);
    return text;
}

std::string resultsText(const KeptRun &run, const KeptRun *previous)
{
    std::ostringstream out;
    out << "Benchmark " << run.profile << " of " << run.drive << (run.simulated ? " (simulated lab drive)" : "") << ", "
        << run.time << "\n";
    out << "Test file: " << run.fileMiB << " MiB in " << run.folder << "\n";
    for (const KeptTest &t : run.tests) {
        out << t.label << " " << t.kind << ": " << formatMbPerSecond(t.mbPerSecond) << " MB/s, " << formatIops(t.iops)
            << " IOPS" << (t.stopped ? " (stopped)" : "");
        if (const KeptTest *p = sameTest(previous, t)) {
            out << "; previous run " << formatMbPerSecond(p->mbPerSecond) << " MB/s";
        }
        out << "\n";
    }
    if (!run.speeds.empty()) {
        out << "Sustained write: " << run.speeds.size() << " s";
        // A negative second means that no fall was found. The shift turns bytes into whole MiB:
        // 6442450944 gives 6144.
        if (run.fallSecond >= 0) {
            out << ", the speed fell after " << run.fallSecond << " s (a cache of about " << (run.cacheBytes >> 20)
                << " MiB)";
        }
        out << "\n";
        for (size_t s = 0; s < run.speeds.size(); ++s) {
            out << "  " << s + 1 << " s: " << formatMbPerSecond(run.speeds[s]) << " MB/s\n";
        }
    }
    if (previous != nullptr) {
        out << "Previous run: " << previous->time << "\n";
    }
    return out.str();
}

std::string resultsCsv(const KeptRun &run, const KeptRun *previous)
{
    std::ostringstream out;
    out << "test,kind,MB/s,IOPS,previous MB/s,previous IOPS\n";
    for (const KeptTest &t : run.tests) {
        const KeptTest *p = sameTest(previous, t);
        // Without a matching earlier test the last two fields stay empty but their commas remain,
        // so each row has six columns.
        out << csvField(t.label) << "," << csvField(t.kind) << "," << formatMbPerSecond(t.mbPerSecond) << ","
            << formatIops(t.iops) << "," << (p != nullptr ? formatMbPerSecond(p->mbPerSecond) : "") << ","
            << (p != nullptr ? formatIops(p->iops) : "") << "\n";
    }
    // The speeds form a second table with its own header, set off by an empty line.
    if (!run.speeds.empty()) {
        out << "\nsecond,MB/s\n";
        for (size_t s = 0; s < run.speeds.size(); ++s) {
            out << s + 1 << "," << formatMbPerSecond(run.speeds[s]) << "\n";
        }
    }
    return out.str();
}

// No file counts as success with nothing added. On failure, runs may already hold the entries read
// before the bad one, so callers must not use them.
bool JsonFileKeeper::load(std::vector<KeptRun> &runs, std::string &error) const
{
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        return true; // nothing kept yet
    }
    std::stringstream text;
    text << in.rdbuf();
    const Json doc(cJSON_Parse(text.str().c_str()), cJSON_Delete);
    const cJSON *version = cJSON_GetObjectItemCaseSensitive(doc.get(), "version");
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(doc.get(), "runs");
    // Another version is treated like damage: after a change of kFileVersion, keep moves existing
    // files aside and starts anew.
    if (doc == nullptr || !cJSON_IsNumber(version) || version->valueint != kFileVersion || !cJSON_IsArray(list)) {
        error = "the benchmark results file " + path_ + " is damaged (not a results file of version " +
                std::to_string(kFileVersion) + ")";
        return false;
    }
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, list)
    {
        KeptRun run;
        if (!fromJson(item, run)) {
            error = "the benchmark results file " + path_ + " is damaged (a run without drive or profile)";
            return false;
        }
        runs.push_back(run);
    }
    return true;
}

// False means either no such run or an unreadable file; only the latter sets error. The first
// match will do, since keep leaves no second run for the same pair.
bool JsonFileKeeper::previous(const std::string &drive, const std::string &profile, KeptRun &run, std::string &error)
{
    error.clear();
    std::vector<KeptRun> runs;
    if (!load(runs, error)) {
        return false;
    }
    for (const KeptRun &r : runs) {
        if (r.drive == drive && r.profile == profile) {
            run = r;
            return true;
        }
    }
    return false;
}

// True with a non-empty error means that the run was kept, but a damaged file was moved aside
// first.
bool JsonFileKeeper::keep(const KeptRun &run, std::string &error)
{
    error.clear();
    std::vector<KeptRun> runs;
    std::string damaged;
    if (!load(runs, damaged)) {
        // Kept for whoever wants to look at it or mend it; the new file starts empty.
        const std::string aside = path_ + ".damaged";
        std::error_code failed;
        // With the error_code overload a failed rename doesn't throw. keep then stops before
        // writing, so the damaged file isn't overwritten.
        std::filesystem::rename(path_, aside, failed);
        if (failed) {
            error = damaged + "; it could not be moved aside to " + aside + ": " + failed.message();
            return false;
        }
        // Drops the runs that load read before it met the damage.
        runs.clear();
        damaged += "; it was moved aside to " + aside;
    }
    const Json doc(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddNumberToObject(doc.get(), "version", kFileVersion);
    cJSON *list = cJSON_AddArrayToObject(doc.get(), "runs");
    for (const KeptRun &r : runs) {
        if (r.drive != run.drive || r.profile != run.profile) {
            cJSON_AddItemToArray(list, toJson(r));
        }
    }
    cJSON_AddItemToArray(list, toJson(run));
    char *text = cJSON_Print(doc.get());
    // The added newline makes a successful print never empty, so an empty string below can only
    // mean that printing failed.
    const std::string printed = text != nullptr ? std::string(text) + "\n" : std::string();
    cJSON_free(text);
    std::string why;
    if (printed.empty() || !replace_(path_, printed, why)) {
        error =
            "the benchmark results could not be kept in " + path_ + ": " + (printed.empty() ? "out of memory" : why);
        return false;
    }
    error = damaged;
    return true;
}

// Empty when there is no data folder. A failure to create the folder isn't reported here; the path
// is returned all the same.
std::string resultsFilePath()
{
    const std::string dir = userDataDir();
    if (dir.empty()) {
        return std::string();
    }
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return (std::filesystem::path(dir) / "benchmark-results.json").string();
}

} // namespace core::bench
