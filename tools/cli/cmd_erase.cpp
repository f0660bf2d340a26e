// SPDX-License-Identifier: GPL-3.0-or-later
// erase DRIVE --yes: the secure erase of the drive through the core's erase flow (ATA security erase for
// SATA and USB-SATA drives, sanitize or format for NVMe and USB-NVMe drives). Without --yes it says
// which method it would use and what would be destroyed, and does nothing.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "cli.h"
#include "erase.h"

namespace cli {

namespace {

// Builds the name that the dry run and the failure message use for the drive. Model and serial
// come from the identify data, so they are added only when that data could be read; otherwise the
// name is just "drive 3".
std::string driveName(const DriveReport &r)
{
    std::string name = "drive " + std::to_string(r.disk.diskNumber);
    if (r.identityKnown) {
        name += " (" + trimmed(r.ssd.identifyInfo.mn) + ", serial " + trimmed(r.ssd.identifyInfo.sn) + ")";
    }
    return name;
}

// Why the drive cannot take the erase, in English.
std::string refusalText(core::EraseRefusal refusal)
{
    // No default label: a compiler with switch warnings on can point out a new refusal that has no
    // text here. None, or a value outside the list, leaves the switch and gets the general text
    // below it.
    switch (refusal) {
    case core::EraseRefusal::NotSupportedBus:
        return "secure erase is not supported for this kind of drive (only SATA, USB-SATA, NVMe and USB-NVMe "
               "drives offer it)";
    case core::EraseRefusal::IdentifyFailed:
        return "the drive does not answer its identify command: secure erase is not supported for this kind of "
               "drive";
    case core::EraseRefusal::NoSecurity:
        return "the drive does not support the ATA security feature set, which secure erase needs";
    case core::EraseRefusal::Frozen:
        return "the drive's security is frozen, so it refuses the erase; the usual remedy is to suspend the "
               "computer and resume it, or to unplug the drive and plug it in again, then try again";
    case core::EraseRefusal::Locked:
        return "the drive is locked by a security password; unlock it with its password first";
    case core::EraseRefusal::PasswordSet:
        return "the drive has a security password set; remove it with that password first";
    case core::EraseRefusal::NoNvmeMethod:
        return "this drive offers no secure erase (neither sanitize with crypto or block erase, nor format)";
    case core::EraseRefusal::Unsupported:
        return "this system cannot send the drive the NVMe commands of a secure erase";
    case core::EraseRefusal::None:
        break;
    }
    return "erase refused";
}

// The messages of the program's page, in English.
std::string outcomeText(const core::EraseResult &result)
{
    // CommandFailed is the one listed outcome that leaves the switch, because its text is put
    // together from several fields of the result. The others return a finished sentence, which
    // cmdErase uses both on the error line and in the JSON "error" field.
    switch (result.outcome) {
    case core::EraseOutcome::Erased:
        return "erase succeeded";
    case core::EraseOutcome::SystemDisk:
        return "the system disk cannot be securely erased";
    case core::EraseOutcome::Busy:
        return "partition " + result.busyPartition + " is in use; unmount every partition of this drive first";
    case core::EraseOutcome::OpenFailed:
        return "erase failed: the drive cannot be opened";
    case core::EraseOutcome::Refused:
        return "erase refused: " + refusalText(result.refusal);
    case core::EraseOutcome::Stopped:
        return "erase stopped before anything was sent to the drive";
    case core::EraseOutcome::NamespaceInUse:
        // The system disk case comes first and names no partition and no unmounting, since
        // unmounting is no remedy there. The other case names the busy partition and the drive
        // that holds it.
        if (result.otherNamespaceIsSystem) {
            return "the erase would reach every namespace of this drive's controller, and drive " +
                   std::to_string(result.otherNamespace) + ", one of them, is the system disk";
        }
        return "the erase would reach every namespace of this drive's controller, and partition " +
               result.busyPartition + " of drive " + std::to_string(result.otherNamespace) +
               ", one of them, is in use; unmount it first";
    case core::EraseOutcome::Unfinished:
        return "the drive is still sanitizing (" + std::to_string(result.sanitizePercent) +
               "% done): the erase has not finished; leave the drive powered and look again later";
    case core::EraseOutcome::CommandFailed:
        break;
    }
    // failedExport names the call that failed. The password warning is added to the same sentence,
    // because a drive left with its password set needs attention beyond the failed erase itself.
    std::string text = "erase failed: " + result.failedExport + " failed";
    if (result.passwordLeftSet) {
        text += ", and the security password could not be removed: the drive may be locked at its next power-up";
    }
    return text;
}

// What the erase destroys beyond the drive itself.
std::string scopeText(const core::ErasePlan &plan)
{
    // The text is set directly behind the drive's size in the dry-run message, so it is empty for
    // an erase that stays on this drive and otherwise starts with a space.
    if (!plan.allNamespaces) {
        return "";
    }
    std::string text = " and on every other namespace of its controller";
    // The count is given only when it says something: 3 adds " (3 namespaces)", while 0 or 1 adds
    // nothing.
    if (plan.namespaceCount > 1) {
        text += " (" + std::to_string(plan.namespaceCount) + " namespaces)";
    }
    return text;
}

} // namespace

// Resolves the drive, then takes one of two ways. Without --yes it probes the drive, reports the
// plan or the refusal and returns. With --yes it runs the erase on a second thread while this one
// keeps the progress line moving, and reports after joining it. Only an outcome of Erased ends
// with kExitOk.
int cmdErase(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad = parseArgs("erase", args,
                                  {{"yes", nullptr, "go ahead: without it erase only says what it would do"}}, parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    const bool yes = parsed.has("yes");
    DiskInfo listed{};
    const int found = driveFromArgs("erase", parsed.positional, listed);
    if (found != kExitOk) {
        return found;
    }
    const DriveReport report = readDrive(listed, false);
    const std::string name = driveName(report);
    core::Disk disk = report.record();
    // The bus type is taken from the identify report and set before the record goes to probeErase
    // or runErase, which both get this same record.
    disk.busType = report.ssd.busType;
    core::EraseOptions eraseOptions;
    int systemDisk = -1;
    eraseOptions.systemDiskNumber = ostra_get_system_disk_number(&systemDisk) == ST_OK ? systemDisk : -1;
    if (!yes) {
        // The dry run reads the drive's identify data only, and says what --yes would meet.
        std::string refusal;
        core::ErasePlan plan;
        if (disk.number == eraseOptions.systemDiskNumber) {
            refusal = "the system disk cannot be securely erased";
        } else {
            // The system disk is never probed. Its plan stays as constructed, which does no harm
            // because the plan is read further down only when the refusal is empty.
            plan = core::probeErase(disk);
            if (plan.refusal != core::EraseRefusal::None) {
                refusal = refusalText(plan.refusal);
            }
        }
        // The document is printed before the two exits below, so a refused dry run gets one as
        // well, with "error" in place of "method" and "allNamespaces".
        if (options.json) {
            cJSON *doc = cJSON_CreateObject();
            cJSON_AddNumberToObject(doc, "drive", disk.number);
            cJSON_AddBoolToObject(doc, "erased", false);
            cJSON_AddBoolToObject(doc, "dryRun", true);
            cJSON_AddNumberToObject(doc, "sizeBytes", static_cast<double>(disk.size));
            cJSON_AddBoolToObject(doc, "wouldBeRefused", !refusal.empty());
            if (refusal.empty()) {
                cJSON_AddStringToObject(doc, "method", core::eraseMethodName(plan.method));
                cJSON_AddBoolToObject(doc, "allNamespaces", plan.allNamespaces);
            } else {
                cJSON_AddStringToObject(doc, "error", refusal.c_str());
            }
            printJson(doc);
        }
        // The exit code tells the two dry runs apart: kExitFailed when --yes would be refused,
        // kExitUsage when only --yes is lacking.
        if (!refusal.empty()) {
            say("erase: an erase of %s would be refused: %s", name.c_str(), refusal.c_str());
            return kExitFailed;
        }
        say("erase: this would destroy every byte on %s, %s%s, by %s; add --yes to go "
            "ahead\n",
            name.c_str(), formatSize(disk.size).c_str(), scopeText(plan).c_str(), core::eraseMethodName(plan.method));
        return kExitUsage;
    }

    // A line per step; on a terminal the running step counts its seconds (and a sanitize its
    // percent) until it ends. Off a terminal a sanitize adds a line at every tenth of its way.
    const bool terminal = !options.json && isatty(STDERR_FILENO) != 0;
    // Guards current, percent and stepStarted, which the progress callback and the waiting loop
    // share, and keeps their lines on standard error from mixing. The result is not under it: the
    // eraser thread writes it and this thread reads it only after the join.
    std::mutex printing;
    std::string current;
    int percent = -1;
    auto stepStarted = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    core::EraseResult result;
    // runErase returns only when the erase has ended, so it gets a thread of its own and this one
    // is free to count the seconds. The lambda holds references to locals of this function, so the
    // thread has to be joined before the function returns.
    std::thread eraser([&] {
        result = core::runErase(disk, eraseOptions, [&](const core::Progress &p) {
            std::lock_guard<std::mutex> lock(printing);
            // The same phase name means news of the running step; a different name means that a
            // new step has begun.
            if (p.phase == current) {
                const int now = p.total != 0 ? static_cast<int>(p.done * 100 / p.total) : -1;
                if (!terminal && !options.json && now / 10 > percent / 10) {
                    std::fprintf(stderr, "%s %d%%\n", current.c_str(), now);
                }
                percent = now;
                return;
            }
            // A step's end is known only from the start of the next one, so its "done" is written
            // here, over the running line. The last step has no successor and is closed after the
            // join.
            if (terminal && !current.empty()) {
                std::fprintf(stderr, "\r\033[K%s: done\n", current.c_str());
            } else if (!terminal && !options.json) {
                std::fprintf(stderr, "%s\n", p.phase.c_str());
            }
            // Set after the printing above, which still needs the old name. Percent and start time
            // begin afresh with it, so the new step does not inherit the old one's tenths or
            // seconds.
            current = p.phase;
            percent = -1;
            stepStarted = std::chrono::steady_clock::now();
        });
        // Set after runErase has returned and its result is stored, so the loop below cannot end
        // before that.
        done = true;
    });
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard<std::mutex> lock(printing);
        // done is looked at again because the erase may have ended during the sleep or the wait
        // for the lock.
        if (terminal && !current.empty() && !done) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - stepStarted);
            std::fprintf(stderr, "\r\033[K%s ... %lld s", current.c_str(), static_cast<long long>(seconds.count()));
            if (percent >= 0) {
                std::fprintf(stderr, ", %d%%", percent);
            }
        }
    }
    eraser.join();
    const bool erased = result.outcome == core::EraseOutcome::Erased;
    // Closes the line of the last step by the outcome of the whole erase. If no step was ever
    // reported, there is no line to close.
    if (terminal && !current.empty()) {
        std::fprintf(stderr, "\r\033[K%s: %s\n", current.c_str(), erased ? "done" : "failed");
    }

    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddNumberToObject(doc, "drive", disk.number);
        cJSON_AddBoolToObject(doc, "erased", erased);
        // A failed erase names its method too, if it got as far as having one; None leaves both
        // fields out.
        if (result.method != core::EraseMethod::None) {
            cJSON_AddStringToObject(doc, "method", core::eraseMethodName(result.method));
            cJSON_AddBoolToObject(doc, "allNamespaces", result.allNamespaces);
        }
        if (!erased) {
            cJSON_AddStringToObject(doc, "error", outcomeText(result).c_str());
        }
        printJson(doc);
    } else if (erased) {
        std::fprintf(out(), "Drive %d: erase succeeded (%s)\n", disk.number, core::eraseMethodName(result.method));
    }
    if (erased && result.resumedSanitize) {
        note("erase: the drive was finishing a sanitize that a power loss had cut off; "
             "it completed\n");
    }
    if (erased && result.sanitize == core::SanitizeState::CompletedNoDeallocate) {
        note("erase: the drive reports the sanitize completed with a no-deallocate "
             "warning\n");
    }
    // Every outcome but Erased ends here, a stopped or unfinished erase included. With --json the
    // text is given here as well as in the document.
    if (!erased) {
        say("erase: %s: %s", name.c_str(), outcomeText(result).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
