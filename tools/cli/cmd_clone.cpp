// SPDX-License-Identifier: GPL-3.0-or-later
// clone --source DRIVE --target DRIVE --mode system|whole [--verify] [--freeze|--live] --yes: the
// program's migration, through the same engine: the same checks and messages, the same copy
// threads. Without --yes it says what the clone would destroy, does nothing and exits with the
// usage bit (1), as erase and update do. With --json the outcome is one JSON document on standard
// output and the progress lines go to standard error.
#include <chrono>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "cli.h"
#include "clone.h"
#include "stop_on_signal.h"

namespace cli {

namespace {

constexpr int kBarWidth = 40;
constexpr int kLineStep = 10; // per cent between progress lines when not on a terminal

int usageError(const char *why)
{
    say("clone: %s", why);
    note("usage: tarnwell-cli clone --source DRIVE --target DRIVE --mode system|whole [--verify] [--freeze|--live] "
         "--yes");
    return kExitUsage;
}

namespace migration = core::migration;

core::Disk diskOf(const DiskInfo &info)
{
    core::Disk disk;
    disk.number = info.diskNumber;
    disk.path.assign(info.diskPath, strnlen(info.diskPath, sizeof(info.diskPath)));
    disk.size = info.diskSize;
    return disk;
}

std::string driveLine(const DiskInfo &info)
{
    const DriveReport report = readDrive(info, false);
    const std::string model = report.identityKnown ? trimmed(report.ssd.identifyInfo.mn) : "?";
    return "drive " + std::to_string(info.diskNumber) + " (" + model + ", " + formatSize(info.diskSize) + ")";
}

// Progress as a bar on a terminal, as a line every ten per cent otherwise; the copy and the
// read-back (verify) each as a phase of its own.
class ProgressPrinter {
public:
    explicit ProgressPrinter(FILE *to) : to_(to), terminal_(isatty(fileno(to)) != 0) { restart(); }
    void show(float percent) { showPhase(false, percent); }
    void showVerify(float percent) { showPhase(true, percent); }
    void end()
    {
        if (terminal_ && barShown_) {
            std::fprintf(to_, "\n");
        }
        barShown_ = false;
    }

private:
    void showPhase(bool verify, float percent)
    {
        if (verify != verifying_) {
            end();
            verifying_ = verify;
            shown_ = 0;
            restart();
        }
        // Each phase's time left at its own pace so far.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        const long long left = migration::secondsLeft(elapsed, percent);
        const std::string leftText =
            left < 0 || percent >= 100.0f ? std::string() : ", " + migration::clockText(left) + " left";
        if (terminal_) {
            const int filled = static_cast<int>(percent / 100.0f * kBarWidth);
            std::fprintf(to_, "\r%s [%-*s] %5.1f%%%-16s", verify ? "verifying" : "cloning  ", kBarWidth,
                         std::string(filled, '#').c_str(), percent, leftText.c_str());
            barShown_ = true;
        } else {
            const int step = static_cast<int>(percent) / kLineStep * kLineStep;
            if (step <= shown_) {
                return;
            }
            shown_ = step;
            std::fprintf(to_, "%s %d%%%s\n", verify ? "verified" : "cloned", step, leftText.c_str());
        }
        std::fflush(to_);
    }

    void restart() { began_ = std::chrono::steady_clock::now(); }

    FILE *to_;
    bool terminal_;
    std::chrono::steady_clock::time_point began_;
    bool verifying_ = false;
    bool barShown_ = false;
    int shown_ = 0;
};

// The outcome as one JSON document (--json), or nothing.
class CloneReport {
public:
    explicit CloneReport(bool json) : doc_(json ? cJSON_CreateObject() : nullptr) {}
    ~CloneReport() { cJSON_Delete(doc_); }
    CloneReport(const CloneReport &) = delete;
    CloneReport &operator=(const CloneReport &) = delete;
    bool json() const { return doc_ != nullptr; }
    void number(const char *key, double value)
    {
        if (doc_ != nullptr) {
            cJSON_AddNumberToObject(doc_, key, value);
        }
    }
    void text(const char *key, const std::string &value)
    {
        if (doc_ != nullptr) {
            cJSON_AddStringToObject(doc_, key, value.c_str());
        }
    }
    void flag(const char *key, bool value)
    {
        if (doc_ != nullptr) {
            cJSON_AddBoolToObject(doc_, key, value);
        }
    }
    // Prints the document with its result ("cloned", "dry-run", "refused", "failed", "stopped")
    // and message, and returns code.
    int end(const char *result, const std::string &message, int code)
    {
        if (doc_ != nullptr) {
            text("result", result);
            text("message", message);
            printJson(doc_);
            doc_ = nullptr;
        }
        return code;
    }

private:
    cJSON *doc_;
};

} // namespace

int cmdClone(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad = parseArgs("clone", args,
                                  {{"source", "DRIVE", "the drive copied from"},
                                   {"target", "DRIVE", "the drive copied onto (everything on it is lost)"},
                                   {"mode", "MODE", "system (the system's partitions) or whole (every partition)"},
                                   {"verify", nullptr, "read the copy back and compare it"},
                                   {"freeze", nullptr, "freeze each mounted file system while its sectors are copied"},
                                   {"live", nullptr, "copy mounted file systems as they change"},
                                   {"yes", nullptr, "go ahead: without it clone only says what it would do"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    if (!parsed.positional.empty()) {
        return usageError(("unexpected argument " + parsed.positional[0]).c_str());
    }
    const std::string sourceArg = parsed.value("source");
    const std::string targetArg = parsed.value("target");
    const std::string modeArg = parsed.value("mode");
    const bool yes = parsed.has("yes");
    const bool verify = parsed.has("verify");
    const bool freeze = parsed.has("freeze");
    const bool live = parsed.has("live");
    if (sourceArg.empty() || targetArg.empty() || (modeArg != "system" && modeArg != "whole")) {
        return usageError("a source, a target and a mode (system or whole) are needed");
    }
    if (freeze && live) {
        return usageError("--freeze and --live exclude each other");
    }
    DiskInfo source{}, target{};
    for (auto side : {std::make_pair(&sourceArg, &source), std::make_pair(&targetArg, &target)}) {
        const int found = driveFromArgs("clone", {*side.first}, *side.second);
        if (found != kExitOk) {
            return found;
        }
    }

    migration::CloneRequest request;
    request.mode = modeArg == "system" ? migration::Mode::System : migration::Mode::WholeDisk;
    request.source = diskOf(source);
    request.target = diskOf(target);
    request.verify = verify;
    request.freeze = freeze;
    if (ostra_get_system_disk_number(&request.systemDiskNumber) != ST_OK) {
        request.systemDiskNumber = -1;
    }
    CloneReport report(options.json);
    report.number("source", source.diskNumber);
    report.number("target", target.diskNumber);
    report.text("mode", modeArg);
    report.flag("verify", verify);
    migration::ClonePlan plan;
    std::string busy;
    const migration::Refusal refusal = migration::planClone(request, plan, &busy);
    if (refusal != migration::Refusal::None) {
        const std::string text = migration::refusalText(refusal, busy);
        say("clone: %s", text.c_str());
        return report.end("refused", text, kExitFailed);
    }
    // A file system that could not be read as sound is copied whole: said before anything is done.
    for (const std::string &line : migration::fallbackTexts(plan)) {
        std::fprintf(stderr, "tarnwell-cli: clone: %s\n", line.c_str());
    }
    const uint64_t rangeSectors = plan.range.end - plan.range.start + 1;
    report.number("firstSector", static_cast<double>(plan.range.start));
    report.number("lastSector", static_cast<double>(plan.range.end));
    report.number("bytes", static_cast<double>(plan.needSectors) * 512);
    // A running system: its file systems change while they are copied, unless they are frozen.
    const std::string mounted = migration::mountedText(plan);
    const std::string running = mounted.empty()
                                    ? std::string()
                                    : "drive " + std::to_string(source.diskNumber) +
                                          " has mounted writable file systems (" + mounted +
                                          "): --freeze freezes each while its sectors are copied (writes to it wait), "
                                          "--live copies them as they change (the copy may be inconsistent)";
    report.text("mounted", mounted);
    if (!running.empty() && yes && !freeze && !live) {
        say("clone: %s; choose one", running.c_str());
        return report.end("refused", running, kExitUsage);
    }
    if (!yes) {
        // Refused as erase and update refuse without --yes: nothing done, a usage error.
        const std::string text = "this would clone " + driveLine(source) + " onto " + driveLine(target) + ", sectors " +
                                 std::to_string(plan.range.start) + " to " + std::to_string(plan.range.end) + " (" +
                                 formatSize(rangeSectors * 512) + ", of which " +
                                 formatSize(migration::rangeSectors(plan.extents) * 512) + " are copied) in " +
                                 modeArg + " mode, and destroy the partition table and everything on drive " +
                                 std::to_string(target.diskNumber);
        if (!running.empty()) {
            note("clone: %s", running.c_str());
        }
        say("clone: %s; add --yes to go ahead", text.c_str());
        return report.end("dry-run", text + "; nothing was done", kExitUsage);
    }

    ProgressPrinter progress(report.json() ? stderr : out());
    migration::CloneProgress shown;
    shown.copied = [&](float percent) { progress.show(percent); };
    shown.verified = [&](float percent) { progress.showVerify(percent); };
    const auto began = std::chrono::steady_clock::now();
    core::AbortFlag abort;
    migration::CloneResult result;
    bool interrupted = false;
    {
        // The clone runs here; a stop signal only sets the flag, which its reader and writer see at
        // their next step.
        StopOnSignal stopper([&abort]() { abort.request(); });
        result = migration::runClone(request, plan, shown, abort);
        interrupted = stopper.interrupted();
    }
    const bool succeeded = result.outcome == migration::CloneOutcome::Cloned;
    if (succeeded && !verify) {
        progress.show(100.0f);
    }
    progress.end();
    // A stop reports no failure: whatever the clone met after it, it was stopped.
    if (!succeeded && result.outcome != migration::CloneOutcome::Stopped && !abort.requested()) {
        const std::string text = migration::outcomeText(result);
        say("clone: %s", text.c_str());
        return report.end("failed", text, kExitFailed);
    }
    // A stop that came after the last table was written found the clone finished: it is one.
    if (!succeeded) {
        const std::string text =
            std::string(interrupted ? "stopped" : "ended early") + "; drive " + std::to_string(target.diskNumber) +
            (result.targetTouched ? " holds part of the clone and no valid layout" : " was not changed");
        say("clone: %s", text.c_str());
        return report.end("stopped", text, kExitFailed);
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    const double seconds = static_cast<double>(std::max<long long>(elapsedMs, 1)) / 1000.0;
    const double rate = static_cast<double>(plan.needSectors) * 512 / 1e6 / seconds;
    char line[2048];
    const std::string discarded =
        result.discardedSectors == 0
            ? std::string()
            : ", discarded the target's " + formatSize(result.discardedSectors * 512) + " without data";
    std::snprintf(line, sizeof line, "cloned %s%s%s in %.1f s (%.1f MB/s): %s",
                  formatSize(plan.needSectors * 512).c_str(), verify ? " and verified it" : "", discarded.c_str(),
                  seconds, rate, migration::outcomeText(result).c_str());
    report.number("seconds", seconds);
    report.number("discardedBytes", static_cast<double>(result.discardedSectors) * 512);
    report.number("megabytesPerSecond", rate);
    for (size_t i = 0; i < result.frozenFor.size() && i < plan.mounted.size(); ++i) {
        const std::string frozen = plan.mounted[i].volume + " on " + plan.mounted[i].mountPoint + " was frozen for " +
                                   std::to_string(result.frozenFor[i].count()) + " ms";
        report.number(("frozenMs:" + plan.mounted[i].mountPoint).c_str(),
                      static_cast<double>(result.frozenFor[i].count()));
        if (!report.json()) {
            std::fprintf(out(), "%s\n", frozen.c_str());
        }
    }
    if (!report.json()) {
        std::fprintf(out(), "%s\n", line);
    }
    report.end("cloned", line, kExitOk);
    // The report may be lost (a full disk, a closed pipe); the clone is not.
    if (std::fflush(out()) != 0 || std::ferror(out()) != 0) {
        say("clone: the clone of drive %d onto drive %d succeeded, but its report "
            "could not be written\n",
            source.diskNumber, target.diskNumber);
    }
    return kExitOk;
}

} // namespace cli
