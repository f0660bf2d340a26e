// SPDX-License-Identifier: GPL-3.0-or-later
// bench DRIVE [--profile default|peak|real|nvme] [--mixed] [--size SIZE] [--runs R] [--sustained SIZE|auto]
// [--json]: the program's benchmark of the drive (a test file on its first volume with room, every
// test of the profile R runs of the benchmark child each), or its sustained write, through the
// core's benchmark flows on the calling thread. Finished runs are kept per drive and profile and
// shown beside the previous one.
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "benchmark_flow.h"
#include "benchmark_results.h"
#include "benchmark_sustained.h"
#include "cli.h"
#include "data_dir.h"
#include "history.h"
#include "platform.h"
#include "stop_on_signal.h"

namespace cli {

namespace {

namespace bench = core::bench;

// The child of this build tree or installation; TARNWELL_DISKSPD names another one. Empty when
// there is none.
std::string childProgram()
{
    // secure_getenv gives null when the process runs with raised privileges, so the variable
    // cannot choose the program to start there. A variable that is set but empty returns an empty
    // path, which cmdBench reports as a missing child.
    if (const char *own = secure_getenv("TARNWELL_DISKSPD")) {
        return own;
    }
    char exe[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink writes no terminating zero, so its return value is the length to use. A failure
    // (-1) or an empty link ends as "no child" instead of as a wrong folder.
    if (length <= 0) {
        return std::string();
    }
    std::string dir(exe, static_cast<std::size_t>(length));
    // Cuts the program's name off to leave its folder: "/usr/bin/tarnwell-cli" has its last slash
    // at 8 and becomes "/usr/bin". A program directly in the root has it at 0, where the slash
    // itself must stay, so "/tarnwell-cli" becomes "/".
    dir.erase(dir.rfind('/') == 0 ? 1 : dir.rfind('/'));
    return core::findBenchmarkChild(dir);
}

// The parsed command line. The initial values are what holds when an option is not given, as
// parseOptions writes a field for a given option once its value has passed the check.
struct BenchOptions {
    bool json = false;
    int runs = 5;
    // Without --profile the peak profile runs; the profile named "default" has to be asked for.
    bench::Profile profile = bench::Profile::Peak;
    bool mixed = false;
    uint64_t fileMiB = 1024;
    bool sustained = false;
    uint64_t sustainedBytes = 0; // 0: a quarter of the free space
    // The arguments that are not options, unchecked here: driveFromArgs decides whether they name
    // one drive.
    Args drive;
    bool helpShown = false; // --help printed the command's help
};

int usageError(const std::string &what)
{
    say("bench: %s", what.c_str());
    return kExitUsage;
}

// kExitOk with the options, else the exit code after a message.
int parseOptions(const Options &global, const Args &args, BenchOptions &o)
{
    o.json = global.json;
    ParsedArgs parsed;
    // A --help also leaves through this branch, with bad still kExitOk. The caller therefore has
    // to look at helpShown as well as at the code, or it would go on to benchmark after printing
    // the help.
    if (const int bad = parseArgs("bench", args,
                                  {{"profile", "NAME", "default, peak (unless told), real or nvme"},
                                   {"mixed", nullptr, "add RND4K Q32T1 with 70 % reads and 30 % writes"},
                                   {"size", "SIZE", "the test file, 64M to 64G (1G)"},
                                   {"runs", "R", "runs of each test, 1 to 100 (5)"},
                                   {"sustained", "SIZE", "a sustained write of SIZE (64M to 64G, or auto)"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        o.helpShown = parsed.helpShown;
        return bad;
    }
    o.mixed = parsed.has("mixed");
    o.drive = parsed.positional;
    if (parsed.has("runs")) {
        const std::string text = parsed.value("runs");
        char *end = nullptr;
        const long r = std::strtol(text.c_str(), &end, 10);
        // For "12x" end stops at the x, and for "abc" at the first letter, so both are refused. An
        // empty text would leave end at the terminating zero and needs its own test. A number too
        // large for long comes back as LONG_MAX and fails the upper limit.
        if (text.empty() || *end != '\0' || r < 1 || r > 100) {
            return usageError("--runs takes a number from 1 to 100");
        }
        o.runs = static_cast<int>(r);
    }
    // The name is looked up when the option was given, so o.profile otherwise keeps its initial
    // value.
    if (parsed.has("profile") && !bench::profileFromName(parsed.value("profile"), o.profile)) {
        return usageError("--profile takes default, peak, real or nvme, not \"" + parsed.value("profile") + "\"");
    }
    if (parsed.has("size")) {
        const std::string text = parsed.value("size");
        uint64_t bytes = 0;
        // The size must be a whole number of MiB because it is stored as a MiB count: 536870912
        // bytes pass and become 512, while 536870913 would lose a byte in the shift and is
        // refused. The limits are compared in MiB too.
        if (!bench::parseByteSize(text, bytes) || bytes % (1 << 20) != 0 || (bytes >> 20) < bench::kMinFileMiB ||
            (bytes >> 20) > bench::kMaxFileMiB) {
            return usageError("--size takes a size from 64M to 64G in whole MiB (such as 512M or 4G), not \"" + text +
                              "\"");
        }
        o.fileMiB = bytes >> 20;
    }
    if (parsed.has("sustained")) {
        const std::string text = parsed.value("sustained");
        o.sustained = true;
        uint64_t bytes = 0;
        if (text == "auto") {
            // 0 stands for "auto" in the request to the core. An explicit size cannot collide with
            // it, as the smallest accepted one is 64 MiB.
            o.sustainedBytes = 0;
        } else if (bench::parseByteSize(text, bytes) && bytes >= (64u << 20) && bytes <= bench::kMaxSustainedBytes) {
            // Unlike --size, a size with a broken MiB is accepted and rounded down: 100000000
            // bytes become 95 MiB, which is 99614720 bytes. The lower limit was checked before and
            // is itself a whole MiB, so rounding cannot go below it.
            o.sustainedBytes = bytes >> 20 << 20;
        } else {
            return usageError("--sustained takes a size from 64M to 64G (such as 16G), or auto for a quarter of the "
                              "free space, not \"" +
                              text + "\"");
        }
    }
    return kExitOk;
}

// The key under which a drive's runs are kept. It is built from model, serial number and size, not
// from the drive's number. The S.M.A.R.T. part of the read is left out, as the identity is enough.
std::string driveKeyOf(const DiskInfo &disk)
{
    const DriveReport report = readDrive(disk, false);
    // A drive whose identity could not be read still gets a key, from its size alone, so the
    // benchmark goes on.
    if (!report.identityKnown) {
        return bench::driveKey(std::string(), std::string(), disk.diskSize);
    }
    return bench::driveKey(core::trimmedField(report.ssd.identifyInfo.mn),
                           core::trimmedField(report.ssd.identifyInfo.sn), disk.diskSize);
}

// The keeping of results: the file in the user's data folder, written as every file of ours.
class Keeping {
public:
    // The keeper gets the path and the function that writes the file, so each write goes through
    // platform::replaceFile and its reason for a failure comes back in why.
    Keeping()
        : keeper_(bench::resultsFilePath(), [](const std::string &path, const std::string &text, std::string &why) {
              return platform::replaceFile(path, text, why);
          })
    {
    }
    // An empty path means that no data folder was found. previous then reports no earlier run
    // without a message; keep is the one that says so, once there are results to lose.
    bool usable() const { return !keeper_.path().empty(); }
    // The previous run into previous (found tells whether there is one); an error goes to the
    // document and standard error, and nothing else changes.
    void previous(const bench::KeptRun &run, bench::KeptRun &previous, bool &found, cJSON *doc)
    {
        std::string error;
        // run serves as the search key here: its drive and profile must be filled in, the rest may
        // still be empty.
        found = usable() && keeper_.previous(run.drive, run.profile, previous, error);
        report(error, doc);
    }
    void keep(const bench::KeptRun &run, cJSON *doc)
    {
        if (!usable()) {
            report("no data folder (HOME and XDG_DATA_HOME unset): the results are not kept", doc);
            return;
        }
        std::string error;
        // keptIn enters the document after a successful write, so a script can take its presence
        // as proof that the run was stored.
        if (keeper_.keep(run, error)) {
            cJSON_AddStringToObject(doc, "keptIn", keeper_.path().c_str());
        }
        report(error, doc);
    }

private:
    static void report(const std::string &error, cJSON *doc)
    {
        // An empty text means no error, which lets the callers pass their result on without
        // testing it first.
        if (!error.empty()) {
            say("bench: %s", error.c_str());
            cJSON_AddStringToObject(doc, "keepingError", error.c_str());
        }
    }
    bench::JsonFileKeeper keeper_;
};

// Adds the keys that both kinds of run share. The folder is left out when it is empty, as after a
// run that found no volume.
void addWhere(cJSON *doc, const std::string &folder, uint64_t fileMiB)
{
    cJSON_AddBoolToObject(doc, "simulated", bench::simulatedDrives());
    if (!folder.empty()) {
        cJSON_AddStringToObject(doc, "folder", folder.c_str());
    }
    cJSON_AddNumberToObject(doc, "fileMiB", static_cast<double>(fileMiB));
}

std::string noRoomText(int diskNumber, uint64_t needed)
{
    // The usual minimum is worded as 1 GiB; another amount is given in MiB, so 2147483648 bytes
    // read as "2048 MiB".
    const std::string room =
        needed == bench::kMinFreeBytes ? std::string("1 GiB") : std::to_string(needed >> 20) + " MiB";
    return "the benchmark could not start on drive " + std::to_string(diskNumber) +
           ": it needs a mounted volume with more than " + room + " free where a test file can be written";
}

// The figures' line of one test: "512.34 MB/s, 125000 IOPS".
std::string figures(double mbPerSecond, double iops)
{
    return bench::formatMbPerSecond(mbPerSecond) + " MB/s, " + bench::formatIops(iops) + " IOPS";
}

// Prints the document with --json (else drops it), the failure or the stop on standard error; the
// exit code.
int finish(bool json, cJSON *doc, const std::string &failure, bool interrupted, bool complete)
{
    // Said first, so that the JSON answer carries the messages.
    if (!failure.empty()) {
        // A failure takes precedence over a stop, so one message is printed even when both
        // happened.
        say("bench: %s", failure.c_str());
    } else if (interrupted) {
        say("bench: stopped");
    }
    // Ownership of doc ends here on both paths: printJson takes it over, and otherwise it is
    // deleted. The caller must have added its last key before calling finish.
    if (json) {
        printJson(doc);
    } else {
        cJSON_Delete(doc);
    }
    // Success needs all three conditions. A run without failure or stop that is still incomplete
    // ends with kExitFailed.
    return failure.empty() && !interrupted && complete ? kExitOk : kExitFailed;
}

// Runs the sustained write, fills the document from its result, keeps a finished run and prints
// the summary. It does not need the benchmark child, and it shows no comparison with an earlier
// run.
int runSustained(const BenchOptions &o, const DiskInfo &disk, FILE *progress)
{
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
    cJSON_AddStringToObject(doc, "profile", "sustained");
    const bool terminal = isatty(fileno(progress)) != 0;
    bench::SustainedEvents events;
    // second counts from 0 and is shown from 1; written and total are bytes. On a terminal the
    // carriage return redraws one line, elsewhere each second gets its own line, so that a log
    // file stays readable.
    events.second = [&](int second, double speed, uint64_t written, uint64_t total) {
        std::fprintf(progress, "%s%3d s: %s MB/s, %llu of %llu MiB%s", terminal ? "\r" : "", second + 1,
                     bench::formatMbPerSecond(speed).c_str(), static_cast<unsigned long long>(written >> 20),
                     static_cast<unsigned long long>(total >> 20), terminal ? "" : "\n");
        // The terminal form ends without a newline, so a line-buffered stream would hold it back
        // without the flush.
        std::fflush(progress);
    };
    core::AbortFlag abort;
    bench::SustainedResult r;
    bool interrupted = false;
    {
        // The stopper refers to abort and is declared after it, in a block of its own, so it is
        // gone before abort is. Its answer has to be read inside the block, while it still exists.
        StopOnSignal stopper([&abort]() { abort.request(); });
        r = bench::runSustained(disk.diskNumber, o.sustainedBytes, events, abort);
        interrupted = stopper.interrupted();
    }
    // Closes the redrawn progress line, so that the next output does not start in the middle of
    // it.
    if (terminal && !r.speeds.empty()) {
        std::fprintf(progress, "\n");
    }
    // The size comes from the result, not from the options, where 0 may stand for "auto".
    addWhere(doc, r.folder, r.totalBytes >> 20);
    cJSON_AddNumberToObject(doc, "bytes", static_cast<double>(r.totalBytes));
    cJSON_AddNumberToObject(doc, "writtenBytes", static_cast<double>(r.writtenBytes));
    cJSON *speeds = cJSON_AddArrayToObject(doc, "speeds");
    for (double s : r.speeds) {
        cJSON_AddItemToArray(speeds, cJSON_CreateNumber(s));
    }
    cJSON_AddBoolToObject(doc, "fell", r.fall.fell);
    // The details of the fall are present when there was one; a reader of the JSON should test
    // "fell" first.
    if (r.fall.fell) {
        cJSON_AddNumberToObject(doc, "fallSecond", r.fall.second);
        cJSON_AddNumberToObject(doc, "beforeMBps", r.fall.before);
        cJSON_AddNumberToObject(doc, "afterMBps", r.fall.after);
        cJSON_AddNumberToObject(doc, "cacheBytes", static_cast<double>(r.fall.cacheBytes));
    }
    const bool finished = r.outcome == bench::Outcome::Finished;
    const bool failed = r.outcome == bench::Outcome::Failed;
    cJSON_AddBoolToObject(doc, "finished", finished);
    // A failed run is not called stopped even if a signal came too, in line with the message
    // finish chooses.
    cJSON_AddBoolToObject(doc, "stopped", interrupted && !failed);
    std::string error;
    if (failed) {
        // A failed outcome without a failure recorded is reported as a lack of room. For "auto"
        // there is no requested size to name, so the text uses the minimum.
        error = r.failure.none()
                    ? noRoomText(disk.diskNumber, o.sustainedBytes != 0 ? o.sustainedBytes : bench::kMinFreeBytes)
                    : bench::failureText(r.failure);
        cJSON_AddStringToObject(doc, "error", error.c_str());
    }
    // A stopped or failed write is not kept, since its speeds do not cover the requested size.
    if (finished) {
        bench::KeptRun kept;
        kept.drive = driveKeyOf(disk);
        // The fixed name takes the place of a profile, which keeps these runs apart from the
        // profile benchmarks of the same drive.
        kept.profile = "sustained";
        kept.time = bench::utcNow();
        kept.simulated = bench::simulatedDrives();
        kept.fileMiB = r.totalBytes >> 20;
        kept.folder = r.folder;
        kept.speeds = r.speeds;
        // -1 marks a run without a fall, as 0 could be read as a second.
        kept.fallSecond = r.fall.fell ? r.fall.second : -1;
        kept.cacheBytes = r.fall.cacheBytes;
        Keeping().keep(kept, doc);
    }
    // A stopped run still gets its summary, with what was written up to then; a failed one leaves
    // it to the error message.
    if (!o.json && !failed) {
        std::fprintf(out(), "sustained write of %llu MiB in %s%s: %llu MiB written in %zu s\n",
                     static_cast<unsigned long long>(r.totalBytes >> 20), r.folder.c_str(),
                     bench::simulatedDrives() ? " (simulated lab drive)" : "",
                     static_cast<unsigned long long>(r.writtenBytes >> 20), r.speeds.size());
        if (r.fall.fell) {
            std::fprintf(out(), "the speed fell after %d s from %s to %s MB/s: a cache of about %llu MiB\n",
                         r.fall.second, bench::formatMbPerSecond(r.fall.before).c_str(),
                         bench::formatMbPerSecond(r.fall.after).c_str(),
                         static_cast<unsigned long long>(r.fall.cacheBytes >> 20));
        } else {
            std::fprintf(out(), "the speed did not fall\n");
        }
    }
    return finish(o.json, doc, failed ? error : std::string(), interrupted, finished);
}

} // namespace

// Checks the options first, then the drive, then the child, so that a mistake costs no drive
// access. From there the core's flow calls the event functions below, which print progress and
// fill both the JSON document and the run to keep; the end decides whether that run is complete
// enough to store.
int cmdBench(const Options &options, const Args &args)
{
    BenchOptions o;
    const int parsed = parseOptions(options, args, o);
    if (parsed != kExitOk || o.helpShown) {
        return parsed;
    }
    DiskInfo disk{};
    const int found = driveFromArgs("bench", o.drive, disk);
    if (found != kExitOk) {
        return found;
    }
    // Progress goes to standard error with --json, so that standard output stays one document.
    FILE *progress = o.json ? stderr : out();
    // Branches off before the child is looked for, so a sustained write works where the child is
    // missing.
    if (o.sustained) {
        return runSustained(o, disk, progress);
    }
    const std::string child = childProgram();
    if (child.empty()) {
        say("bench: the benchmark child is missing (diskspd/diskspd beside "
            "tarnwell-cli, or ../libexec/tarnwell/diskspd); TARNWELL_DISKSPD names another one\n");
        return kExitFailed;
    }

    bench::Settings settings;
    settings.program = child;
    settings.runs = o.runs;
    settings.fileMiB = o.fileMiB;
    settings.tests = bench::profileTests(o.profile, o.mixed);

    const bool terminal = isatty(fileno(progress)) != 0;
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
    cJSON_AddStringToObject(doc, "profile", bench::profileName(o.profile));
    cJSON_AddBoolToObject(doc, "mixed", o.mixed);
    cJSON_AddNumberToObject(doc, "runs", o.runs);
    cJSON *results = cJSON_AddArrayToObject(doc, "results");
    // The scores of the test in progress. The run event creates the array, testFinished hands it
    // to the test's entry, and what is left after the benchmark is freed.
    cJSON *current = nullptr;
    int stoppedTest = -1;
    bool stoppedTestReported = false;

    bench::KeptRun kept;
    kept.drive = driveKeyOf(disk);
    // A mixed run has one test more, so the suffix gives it a history of its own beside the plain
    // profile's.
    kept.profile = bench::profileName(o.profile) + std::string(o.mixed ? "+mixed" : "");
    Keeping keeping;
    bench::KeptRun previous;
    bool havePrevious = false;
    // Read before the benchmark, because testFinished compares each test with it and this run is
    // stored under the same key at the end.
    keeping.previous(kept, previous, havePrevious, doc);

    // This and the event functions index settings.tests by reference, so the list must not change
    // from here on.
    const auto describe = [&](int index) {
        const bench::TestShape &t = settings.tests[static_cast<size_t>(index)];
        return bench::testLabel(t) + " " + bench::testKind(t);
    };
    bench::Events events;
    // The amounts are already MiB here, unlike the bytes of the sustained write's event, so they
    // are not shifted. Away from a terminal one line at the end replaces the redrawn one.
    events.preparing = [&](uint64_t written, uint64_t total) {
        if (terminal) {
            std::fprintf(progress, "\rpreparing the test file: %llu of %llu MiB%s",
                         static_cast<unsigned long long>(written), static_cast<unsigned long long>(total),
                         written == total ? "\n" : "");
        } else if (written == total) {
            std::fprintf(progress, "test file of %llu MiB written\n", static_cast<unsigned long long>(total));
        }
        std::fflush(progress);
    };
    events.run = [&](int index, int run, double score) {
        const bench::TestShape &t = settings.tests[static_cast<size_t>(index)];
        // run counts from 1, and the first run of a test opens a new array. An array kept from the
        // test before would mix the scores of two tests.
        if (run == 1) {
            current = cJSON_CreateArray();
        }
        // Random tests are recorded in IOPS and the others in MB/s, so that "runs" has the same
        // unit as the test's "value".
        const double value = t.random ? bench::toIops(t, score) : score;
        cJSON_AddItemToArray(current, cJSON_CreateNumber(value));
        std::fprintf(progress, "%s, run %d of %d: %s\n", describe(index).c_str(), run, o.runs,
                     figures(score, bench::toIops(t, score)).c_str());
        std::fflush(progress);
    };
    events.testFinished = [&](int index, const bench::TestResult &r) {
        const bench::TestShape &t = settings.tests[static_cast<size_t>(index)];
        cJSON *j = cJSON_CreateObject();
        cJSON_AddStringToObject(j, "test", bench::testName(t).c_str());
        cJSON_AddStringToObject(j, "label", bench::testLabel(t).c_str());
        cJSON_AddStringToObject(j, "kind", bench::testKind(t).c_str());
        cJSON_AddNumberToObject(j, "blockKiB", t.blockKiB);
        cJSON_AddNumberToObject(j, "queueDepth", t.queueDepth);
        cJSON_AddNumberToObject(j, "threads", t.threads);
        cJSON_AddNumberToObject(j, "writePercent", t.writePercent);
        cJSON_AddNumberToObject(j, "value", t.random ? r.iops : r.mbPerSecond);
        cJSON_AddStringToObject(j, "unit", t.random ? "IOPS" : "MB/s");
        cJSON_AddNumberToObject(j, "mbPerSecond", r.mbPerSecond);
        cJSON_AddNumberToObject(j, "iops", r.iops);
        cJSON_AddNumberToObject(j, "level", r.level);
        // The entry takes ownership of the array. A test that reported no run gets an empty one,
        // so the key is present either way.
        cJSON_AddItemToObject(j, "runs", current != nullptr ? current : cJSON_CreateArray());
        // Without this reset the clean-up after the benchmark would free an array that now belongs
        // to the document.
        current = nullptr;
        bench::KeptTest k;
        k.label = bench::testLabel(t);
        k.kind = bench::testKind(t);
        k.mbPerSecond = r.mbPerSecond;
        k.iops = r.iops;
        k.stopped = r.stopped;
        kept.tests.push_back(k);
        const bench::KeptTest *before = nullptr;
        // Tests are matched by label and kind, not by position. The pointer goes into
        // previous.tests, which is not changed afterwards, so it stays valid for the lines below.
        for (const bench::KeptTest &p : previous.tests) {
            before = havePrevious && p.label == k.label && p.kind == k.kind ? &p : before;
        }
        if (before != nullptr) {
            cJSON *p = cJSON_AddObjectToObject(j, "previous");
            cJSON_AddNumberToObject(p, "mbPerSecond", before->mbPerSecond);
            cJSON_AddNumberToObject(p, "iops", before->iops);
        }
        if (r.stopped) {
            cJSON_AddBoolToObject(j, "stopped", true);
            // Remembers that the stopped test already has its entry with partial figures, so that
            // it is not listed a second time after the benchmark.
            stoppedTestReported = true;
        }
        cJSON_AddItemToArray(results, j);
        // With --json the entry is all there is to deliver; the text lines below belong to the
        // other form.
        if (o.json) {
            return;
        }
        const std::string was =
            before != nullptr ? " (previous run: " + bench::formatMbPerSecond(before->mbPerSecond) + " MB/s)" : "";
        if (r.stopped) {
            std::fprintf(out(), "%s: stopped (best of the runs before the stop: %s)\n", describe(index).c_str(),
                         figures(r.mbPerSecond, r.iops).c_str());
        } else {
            std::fprintf(out(), "%s: %s (level %u of 150)%s\n", describe(index).c_str(),
                         figures(r.mbPerSecond, r.iops).c_str(), r.level, was.c_str());
        }
    };
    // Just notes the index; whether the test needs an entry of its own is known once the benchmark
    // has returned.
    events.testStopped = [&](int index) { stoppedTest = index; };

    core::AbortFlag abort;
    bench::Result result;
    bool interrupted = false;
    {
        StopOnSignal stopper([&abort]() { abort.request(); });
        result = bench::runBenchmark(disk.diskNumber, settings, events, abort);
        interrupted = stopper.interrupted();
    }
    const bool failed = result.outcome == bench::Outcome::Failed;
    const bool finished = result.outcome == bench::Outcome::Finished;
    // Frees the scores of a test that began but never reached testFinished. In the usual case
    // current is null, which cJSON_Delete accepts.
    cJSON_Delete(current);
    // Counted before the entry of a stopped test is added below. With eight tests and a stop
    // during the fourth this gives 3, though the list then shows four entries.
    const int reported = cJSON_GetArraySize(results);
    if (stoppedTest >= 0 && !stoppedTestReported) {
        // The test that was running when the stop came measured nothing: it is listed as stopped.
        const bench::TestShape &t = settings.tests[static_cast<size_t>(stoppedTest)];
        cJSON *j = cJSON_CreateObject();
        cJSON_AddStringToObject(j, "test", bench::testName(t).c_str());
        cJSON_AddStringToObject(j, "label", bench::testLabel(t).c_str());
        cJSON_AddStringToObject(j, "kind", bench::testKind(t).c_str());
        cJSON_AddBoolToObject(j, "stopped", true);
        cJSON_AddItemToArray(results, j);
        if (!o.json) {
            std::fprintf(out(), "%s: stopped\n", describe(stoppedTest).c_str());
        }
    }
    // Folder and size are those the flow reports having used; the folder is empty if it never got
    // as far as choosing one.
    addWhere(doc, result.folder, result.fileMiB);
    cJSON_AddBoolToObject(doc, "finished", finished);
    cJSON_AddBoolToObject(doc, "stopped", interrupted && !failed);
    if (havePrevious) {
        cJSON_AddStringToObject(doc, "previousTime", previous.time.c_str());
    }
    std::string error;
    // A recorded failure gives its own reason. A failed outcome without one means that no volume
    // had room, and the text then names the space this file size needs.
    if (failed && !result.failure.none()) {
        const std::string reason = bench::failureText(result.failure);
        error = result.testMeasuredNothing ? "The test measured nothing: " + reason : reason;
    } else if (failed) {
        error = noRoomText(disk.diskNumber, bench::neededFreeBytes(o.fileMiB));
    }
    if (!error.empty()) {
        cJSON_AddStringToObject(doc, "error", error.c_str());
    }
    // Both parts matter: the flow must have finished, and each test of the profile must have
    // reported a result.
    const bool complete = finished && reported == static_cast<int>(settings.tests.size());
    // An incomplete run is not stored, so a later run is not compared with one that lacks tests.
    // This has to come before finish, because keep still adds keys to the document.
    if (complete) {
        kept.time = bench::utcNow();
        kept.simulated = bench::simulatedDrives();
        kept.fileMiB = result.fileMiB;
        kept.folder = result.folder;
        keeping.keep(kept, doc);
        std::vector<core::BenchmarkResult> finishedTests;
        for (const bench::KeptTest &t : kept.tests) {
            if (!t.stopped) {
                // The history entry's name joins profile, label and kind, so that the same test of
                // two profiles stays apart there.
                finishedTests.push_back(
                    {core::historyNow(), kept.profile + " " + t.label + " " + t.kind, t.mbPerSecond, t.iops, 0});
            }
        }
        keepBenchmarksInHistory(disk, finishedTests);
    }
    // A stopped run also names its file and folder, as the figures printed before it were measured
    // there. Without a folder there is nothing to name.
    if (!o.json && !failed && !result.folder.empty()) {
        std::fprintf(out(), "measured with a test file of %llu MiB in %s%s\n",
                     static_cast<unsigned long long>(result.fileMiB), result.folder.c_str(),
                     bench::simulatedDrives() ? " (simulated lab drive: the figures are not a real drive's)" : "");
    }
    return finish(o.json, doc, failed ? error : std::string(), interrupted, complete);
}

} // namespace cli
