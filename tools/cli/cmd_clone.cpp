// clone --source N --target M --mode system|whole --yes: the program's migration, through the same
// engine: the same checks and messages, the same copy threads. Without --yes it says what the clone
// would destroy and does nothing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "cli.h"
#include "engine.h"
#include "stop_on_signal.h"
#include "work/migration.h"

namespace cli {

namespace {

constexpr int kBarWidth = 40;
constexpr int kLineStep = 10; // per cent between progress lines when not on a terminal

int usageError(const char *why)
{
    std::fprintf(stderr,
                 "tarnwell-cli: clone: %s\n"
                 "usage: tarnwell-cli clone --source N --target M --mode system|whole --yes\n",
                 why);
    return kExitUsage;
}

MigrationDisk diskOf(const DiskInfo &info)
{
    MigrationDisk disk;
    disk.diskNumber = info.diskNumber;
    disk.diskPath = QByteArray(info.diskPath, static_cast<int>(strnlen(info.diskPath, sizeof(info.diskPath))));
    disk.diskSize = info.diskSize;
    return disk;
}

std::string driveLine(const DiskInfo &info)
{
    const DriveReport report = readDrive(info, false);
    const std::string model = report.identityKnown ? trimmed(report.ssd.identifyInfo.mn) : "?";
    return "drive " + std::to_string(info.diskNumber) + " (" + model + ", " + formatSize(info.diskSize) + ")";
}

// Progress as a bar on a terminal, as a line every ten per cent otherwise.
class ProgressPrinter {
public:
    explicit ProgressPrinter(FILE *to) : to_(to), terminal_(isatty(fileno(to)) != 0) {}
    void show(float percent)
    {
        if (terminal_) {
            const int filled = static_cast<int>(percent / 100.0f * kBarWidth);
            std::fprintf(to_, "\rcloning [%-*s] %5.1f%%", kBarWidth, std::string(filled, '#').c_str(), percent);
        } else {
            const int step = static_cast<int>(percent) / kLineStep * kLineStep;
            if (step <= shown_) {
                return;
            }
            shown_ = step;
            std::fprintf(to_, "cloned %d%%\n", step);
        }
        std::fflush(to_);
    }
    void end()
    {
        if (terminal_) {
            std::fprintf(to_, "\n");
        }
    }

private:
    FILE *to_;
    bool terminal_;
    int shown_ = 0;
};

} // namespace

int cmdClone(const Options &options, const Args &args)
{
    std::string sourceArg, targetArg, modeArg;
    bool yes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool valued = i + 1 < args.size();
        if (a == "--yes") {
            yes = true;
        } else if (a == "--source" && valued) {
            sourceArg = args[++i];
        } else if (a == "--target" && valued) {
            targetArg = args[++i];
        } else if (a == "--mode" && valued) {
            modeArg = args[++i];
        } else {
            return usageError(("unexpected argument " + a).c_str());
        }
    }
    if (sourceArg.empty() || targetArg.empty() || (modeArg != "system" && modeArg != "whole")) {
        return usageError("a source, a target and a mode (system or whole) are needed");
    }
    DiskInfo source{}, target{};
    for (auto side : {std::make_pair(&sourceArg, &source), std::make_pair(&targetArg, &target)}) {
        const int found = driveFromArgs("clone", {*side.first}, *side.second);
        if (found != kExitOk) {
            return found;
        }
    }

    int appArgc = 1;
    char appName[] = "tarnwell-cli";
    char *appArgv[] = {appName, nullptr};
    QCoreApplication app(appArgc, appArgv);
    installProgramTranslation();
    engineDiagnosticsOnlyWhenVerbose(options);

    MigrationRequest request;
    request.mode = modeArg == "system" ? migration::Mode::System : migration::Mode::WholeDisk;
    request.source = diskOf(source);
    request.target = diskOf(target);
    if (ostra_get_system_disk_number(&request.systemDiskNumber) != ST_OK) {
        request.systemDiskNumber = -1;
    }
    MigrationPlan plan;
    QString busy;
    const MigrationRefusal refusal = planMigration(request, plan, &busy);
    if (refusal != MigrationRefusal::None) {
        std::fprintf(stderr, "tarnwell-cli: clone: %s\n", qPrintable(migrationRefusalText(refusal, busy)));
        return kExitFailed;
    }
    const quint64 rangeSectors = plan.range.end - plan.range.start + 1;
    if (!yes) {
        std::fprintf(out(),
                     "would clone %s onto %s, sectors %llu to %llu (%s) in %s mode: the partition table and "
                     "everything on drive %d would be destroyed\nnothing was done; add --yes to clone\n",
                     driveLine(source).c_str(), driveLine(target).c_str(),
                     static_cast<unsigned long long>(plan.range.start), static_cast<unsigned long long>(plan.range.end),
                     formatSize(rangeSectors * 512).c_str(), modeArg.c_str(), target.diskNumber);
        return kExitOk;
    }

    Migration migration;
    ProgressPrinter progress(out());
    QString failure;
    bool succeeded = false;
    QObject::connect(&migration, &Migration::progress, [&](float percent) { progress.show(percent); });
    QObject::connect(&migration, &Migration::succeeded, [&]() {
        succeeded = true;
        progress.show(100.0f);
    });
    QObject::connect(&migration, &Migration::failed, [&](const QString &text) { failure = text; });
    QObject::connect(&migration, &Migration::ended, &app, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    bool interrupted = false;
    {
        StopOnSignal stopper([&migration]() {
            QMetaObject::invokeMethod(
                &migration, [&migration]() { migration.stop(); }, Qt::QueuedConnection);
        });
        migration.start(request, plan);
        app.exec();
        interrupted = stopper.interrupted();
    }
    migration.wait();
    progress.end();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "tarnwell-cli: clone: %s\n", qPrintable(failure));
        return kExitFailed;
    }
    if (interrupted || !succeeded) {
        std::fprintf(stderr, "tarnwell-cli: clone: stopped; drive %d holds part of the clone and no valid layout\n",
                     target.diskNumber);
        return kExitFailed;
    }
    const double seconds = std::max(clock.elapsed(), qint64(1)) / 1000.0;
    std::fprintf(out(), "cloned %s in %.1f s (%.1f MB/s): %s\n", formatSize(plan.needSectors * 512).c_str(), seconds,
                 static_cast<double>(plan.needSectors) * 512 / 1e6 / seconds, qPrintable(migrationSuccessText()));
    return kExitOk;
}

} // namespace cli
