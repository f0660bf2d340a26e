// SPDX-License-Identifier: GPL-3.0-or-later
// bench N [--runs R] [--json]: the program's benchmark of drive N (a test file on its first volume
// with room, four tests of R runs of the benchmark child each), through the program's engine.
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <unistd.h>

#include "cli.h"
#include "engine.h"
#include "platform/datadir.h"
#include "stop_on_signal.h"
#include "work/benchmark.h"

namespace cli {

namespace {

const char *testName(work::TestType_E test)
{
    switch (test) {
    case work::SequenceRead:
        return "sequential read";
    case work::SequenceWrite:
        return "sequential write";
    case work::RandomRead:
        return "random read";
    case work::RandomWrite:
        return "random write";
    }
    return "?";
}

bool isRandom(work::TestType_E test)
{
    return test == work::RandomRead || test == work::RandomWrite;
}

// The child of this build tree or installation; TARNWELL_DISKSPD names another one. Empty when
// there is none.
QString childProgram()
{
    if (const char *own = secure_getenv("TARNWELL_DISKSPD")) {
        return QString::fromLocal8Bit(own);
    }
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return findBenchmarkChild(QFileInfo(exe).absolutePath());
}

} // namespace

int cmdBench(const Options &options, const Args &args)
{
    bool json = options.json;
    int runs = 5;
    Args drive;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--runs" && i + 1 < args.size()) {
            char *end = nullptr;
            const long r = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || r < 1 || r > 100) {
                std::fprintf(stderr, "tarnwell-cli: bench: --runs takes a number from 1 to 100\n");
                return kExitUsage;
            }
            runs = static_cast<int>(r);
        } else {
            drive.push_back(args[i]);
        }
    }
    DiskInfo disk{};
    const int found = driveFromArgs("bench", drive, disk);
    if (found != kExitOk) {
        return found;
    }
    const QString child = childProgram();
    if (child.isEmpty()) {
        std::fprintf(stderr, "tarnwell-cli: bench: the benchmark child is missing (diskspd/diskspd beside "
                             "tarnwell-cli, or ../libexec/tarnwell/diskspd); TARNWELL_DISKSPD names another one\n");
        return kExitFailed;
    }

    // The engine's messages come translated, as the program shows them.
    int appArgc = 1;
    char appName[] = "tarnwell-cli";
    char *appArgv[] = {appName, nullptr};
    QCoreApplication app(appArgc, appArgv);
    installProgramTranslation();
    engineDiagnosticsOnlyWhenVerbose(options);
    work worker;
    worker.setTask(work::TaskPerformanceTest);
    DiskTarget target;
    target.diskNumber = disk.diskNumber;
    target.diskPath = QByteArray(disk.diskPath);
    worker.setTarget(target);
    BenchmarkSettings settings;
    settings.program = child;
    settings.runs = runs;
    worker.setBenchmarkSettings(settings);

    // Progress goes to standard error with --json, so that standard output stays one document.
    FILE *progress = json ? stderr : out();
    const bool terminal = isatty(fileno(progress)) != 0;
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
    cJSON_AddNumberToObject(doc, "runs", runs);
    cJSON *results = cJSON_AddArrayToObject(doc, "results");
    cJSON *current = nullptr;
    bool failed = false;
    bool finished = false;
    QString failure;
    int stoppedTest = -1;
    bool stoppedTestReported = false;

    QObject::connect(&worker, &work::sigPerformancePreparing, [&](int written, int total) {
        if (terminal) {
            std::fprintf(progress, "\rpreparing the test file: %d of %d MiB%s", written, total,
                         written == total ? "\n" : "");
        } else if (written == total) {
            std::fprintf(progress, "test file of %d MiB written\n", total);
        }
        std::fflush(progress);
    });
    QObject::connect(&worker, &work::sigPerformanceRun, [&](work::TestType_E test, int run, double score) {
        if (run == 1) {
            current = cJSON_CreateArray();
        }
        const double value = isRandom(test) ? benchmark::toIops(score) : score;
        cJSON_AddItemToArray(current, cJSON_CreateNumber(value));
        std::fprintf(progress, "%s, run %d of %d: %.2f %s\n", testName(test), run, runs, value,
                     isRandom(test) ? "IOPS" : "MB/s");
        std::fflush(progress);
    });
    QObject::connect(&worker, &work::sigPerformanceTestFinish, [&](work::TestType_E test, double val, uint level) {
        cJSON *r = cJSON_CreateObject();
        cJSON_AddStringToObject(r, "test", testName(test));
        cJSON_AddNumberToObject(r, "value", val);
        cJSON_AddStringToObject(r, "unit", isRandom(test) ? "IOPS" : "MB/s");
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
                         isRandom(test) ? "IOPS" : "MB/s");
        } else {
            std::fprintf(out(), "%s: %.2f %s (level %u of 150)\n", testName(test), val,
                         isRandom(test) ? "IOPS" : "MB/s", level);
        }
    });
    QObject::connect(&worker, &work::sigPerformanceTestStopped,
                     [&](work::TestType_E test) { stoppedTest = static_cast<int>(test); });
    QObject::connect(&worker, &work::sigPerformanceFinish, [&]() { finished = true; });
    QObject::connect(&worker, &work::sigFailWithText, [&](const QString &text) { failure = text; });
    QObject::connect(&worker, &work::sigPerformanceFail, [&]() { failed = true; });

    bool interrupted = false;
    {
        StopOnSignal stopper([&worker]() { worker.stop(); });
        worker.doWork();
        interrupted = stopper.interrupted();
    }
    cJSON_Delete(current);
    const int reported = cJSON_GetArraySize(results);
    if (stoppedTest >= 0 && !stoppedTestReported) {
        // The test that was running when the stop came measured nothing: it is listed as stopped.
        const auto test = static_cast<work::TestType_E>(stoppedTest);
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
    if (failed && !failure.isEmpty()) {
        error = failure.toLocal8Bit().toStdString();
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
        std::fprintf(stderr, "tarnwell-cli: bench: %s\n", error.c_str());
        return kExitFailed;
    }
    if (interrupted) {
        std::fprintf(stderr, "tarnwell-cli: bench: stopped\n");
        return kExitFailed;
    }
    if (finished && reported == 4) {
        return kExitOk;
    }
    return kExitFailed;
}

} // namespace cli
