// SPDX-License-Identifier: GPL-3.0-or-later
// bench DRIVE [--runs R]: the program's benchmark of the drive (a test file on its first volume
// with room, four tests of R runs of the benchmark child each), through the core's benchmark flow
// on the calling thread.
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "benchmark_flow.h"
#include "data_dir.h"
#include "cli.h"
#include "stop_on_signal.h"

namespace cli {

namespace {

namespace bench = core::bench;

const char *testName(bench::Test test)
{
    switch (test) {
    case bench::SequenceRead:
        return "sequential read";
    case bench::SequenceWrite:
        return "sequential write";
    case bench::RandomRead:
        return "random read";
    case bench::RandomWrite:
        return "random write";
    }
    return "?";
}

// The child of this build tree or installation; TARNWELL_DISKSPD names another one. Empty when
// there is none.
std::string childProgram()
{
    if (const char *own = secure_getenv("TARNWELL_DISKSPD")) {
        return own;
    }
    char exe[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string dir(exe, static_cast<std::size_t>(length));
    dir.erase(dir.rfind('/') == 0 ? 1 : dir.rfind('/'));
    return core::findBenchmarkChild(dir);
}

} // namespace

int cmdBench(const Options &options, const Args &args)
{
    const bool json = options.json;
    int runs = 5;
    ParsedArgs parsed;
    if (const int bad = parseArgs("bench", args, {{"runs", "R", "runs of each test, 1 to 100 (5)"}}, parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    if (parsed.has("runs")) {
        char *end = nullptr;
        const std::string text = parsed.value("runs");
        const long r = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || r < 1 || r > 100) {
            say("bench: --runs takes a number from 1 to 100");
            return kExitUsage;
        }
        runs = static_cast<int>(r);
    }
    DiskInfo disk{};
    const int found = driveFromArgs("bench", parsed.positional, disk);
    if (found != kExitOk) {
        return found;
    }
    const std::string child = childProgram();
    if (child.empty()) {
        say("bench: the benchmark child is missing (diskspd/diskspd beside "
            "tarnwell-cli, or ../libexec/tarnwell/diskspd); TARNWELL_DISKSPD names another one\n");
        return kExitFailed;
    }

    bench::Settings settings;
    settings.program = child;
    settings.runs = runs;

    // Progress goes to standard error with --json, so that standard output stays one document.
    FILE *progress = json ? stderr : out();
    const bool terminal = isatty(fileno(progress)) != 0;
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
    cJSON_AddNumberToObject(doc, "runs", runs);
    cJSON *results = cJSON_AddArrayToObject(doc, "results");
    cJSON *current = nullptr;
    int stoppedTest = -1;
    bool stoppedTestReported = false;

    bench::Events events;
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
    events.run = [&](bench::Test test, int run, double score) {
        if (run == 1) {
            current = cJSON_CreateArray();
        }
        const double value = bench::isRandom(test) ? bench::toIops(score) : score;
        cJSON_AddItemToArray(current, cJSON_CreateNumber(value));
        std::fprintf(progress, "%s, run %d of %d: %.2f %s\n", testName(test), run, runs, value,
                     bench::isRandom(test) ? "IOPS" : "MB/s");
        std::fflush(progress);
    };
    events.testFinished = [&](bench::Test test, double val, unsigned level) {
        cJSON *r = cJSON_CreateObject();
        cJSON_AddStringToObject(r, "test", testName(test));
        cJSON_AddNumberToObject(r, "value", val);
        cJSON_AddStringToObject(r, "unit", bench::isRandom(test) ? "IOPS" : "MB/s");
        cJSON_AddNumberToObject(r, "level", level);
        cJSON_AddItemToObject(r, "runs", current != nullptr ? current : cJSON_CreateArray());
        current = nullptr;
        const bool cutShort = static_cast<int>(test) == stoppedTest;
        if (cutShort) {
            cJSON_AddBoolToObject(r, "stopped", true);
            stoppedTestReported = true;
        }
        cJSON_AddItemToArray(results, r);
        if (json) {
            return;
        }
        if (cutShort) {
            std::fprintf(out(), "%s: stopped (best of the runs before the stop: %.2f %s)\n", testName(test), val,
                         bench::isRandom(test) ? "IOPS" : "MB/s");
        } else {
            std::fprintf(out(), "%s: %.2f %s (level %u of 150)\n", testName(test), val,
                         bench::isRandom(test) ? "IOPS" : "MB/s", level);
        }
    };
    events.testStopped = [&](bench::Test test) { stoppedTest = static_cast<int>(test); };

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
    cJSON_Delete(current);
    const int reported = cJSON_GetArraySize(results);
    if (stoppedTest >= 0 && !stoppedTestReported) {
        // The test that was running when the stop came measured nothing: it is listed as stopped.
        const auto test = static_cast<bench::Test>(stoppedTest);
        cJSON *r = cJSON_CreateObject();
        cJSON_AddStringToObject(r, "test", testName(test));
        cJSON_AddBoolToObject(r, "stopped", true);
        cJSON_AddItemToArray(results, r);
        if (!json) {
            std::fprintf(out(), "%s: stopped\n", testName(test));
        }
    }
    cJSON_AddBoolToObject(doc, "finished", finished);
    cJSON_AddBoolToObject(doc, "stopped", interrupted && !failed);
    std::string error;
    if (failed && !result.failure.none()) {
        const std::string reason = bench::failureText(result.failure);
        error = result.testMeasuredNothing ? "The test measured nothing: " + reason : reason;
    } else if (failed) {
        error = "the benchmark could not start on drive " + std::to_string(disk.diskNumber) +
                ": it needs a mounted volume with more than 1 GiB free where a test file can be written";
    }
    if (!error.empty()) {
        cJSON_AddStringToObject(doc, "error", error.c_str());
    }
    if (json) {
        printJson(doc);
    } else {
        cJSON_Delete(doc);
    }
    if (failed) {
        say("bench: %s", error.c_str());
        return kExitFailed;
    }
    if (interrupted) {
        say("bench: stopped");
        return kExitFailed;
    }
    if (finished && reported == 4) {
        return kExitOk;
    }
    return kExitFailed;
}

} // namespace cli
