// SPDX-License-Identifier: GPL-3.0-or-later
// erase N --yes: the secure erase of drive N (ATA security erase through SCSI/ATA translation),
// through the program's engine. Without --yes it says what would be destroyed and does nothing.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <QString>

#include "cli.h"
#include "work/secureerase.h"

namespace cli {

namespace {

int usageError(const char *why)
{
    std::fprintf(stderr, "tarnwell-cli: erase: %s\nusage: tarnwell-cli erase N --yes\n", why);
    return kExitUsage;
}

std::string driveName(const DriveReport &r)
{
    std::string name = "drive " + std::to_string(r.disk.diskNumber);
    if (r.identityKnown) {
        name += " (" + trimmed(r.ssd.identifyInfo.mn) + ", serial " + trimmed(r.ssd.identifyInfo.sn) + ")";
    }
    return name;
}

// Why the drive cannot take the erase, in English.
std::string refusalText(EraseRefusal refusal)
{
    switch (refusal) {
    case EraseRefusal::NotSupportedBus:
        return "secure erase is not supported for this kind of drive (only SATA and USB-SATA drives have the ATA "
               "security feature set)";
    case EraseRefusal::IdentifyFailed:
        return "the drive does not answer ATA commands through SCSI/ATA translation: secure erase is not supported "
               "for this kind of drive";
    case EraseRefusal::NoSecurity:
        return "the drive does not support the ATA security feature set, which secure erase needs";
    case EraseRefusal::Frozen:
        return "the drive's security is frozen, so it refuses the erase; the usual remedy is to suspend the "
               "computer and resume it, or to unplug the drive and plug it in again, then try again";
    case EraseRefusal::Locked:
        return "the drive is locked by a security password; unlock it with its password first";
    case EraseRefusal::PasswordSet:
        return "the drive has a security password set; remove it with that password first";
    case EraseRefusal::None:
        break;
    }
    return "erase refused";
}

// The messages of the program's page, in English.
std::string outcomeText(const EraseResult &result)
{
    switch (result.outcome) {
    case EraseOutcome::Erased:
        return "erase succeeded";
    case EraseOutcome::SystemDisk:
        return "the system disk cannot be securely erased";
    case EraseOutcome::Busy:
        return "partition " + result.busyPartition.toStdString() +
               " is in use; unmount every partition of this drive first";
    case EraseOutcome::OpenFailed:
        return "erase failed: the drive cannot be opened";
    case EraseOutcome::Refused:
        return "erase refused: " + refusalText(result.refusal);
    case EraseOutcome::CommandFailed:
        break;
    }
    std::string text = "erase failed: " + result.failedExport.toStdString() + " failed";
    if (result.passwordLeftSet) {
        text += ", and the security password could not be removed: the drive may be locked at its next power-up";
    }
    return text;
}

} // namespace

int cmdErase(const Options &options, const Args &args)
{
    bool yes = false;
    Args drive;
    for (const std::string &a : args) {
        if (a == "--yes") {
            yes = true;
        } else if (a.rfind("--", 0) == 0) {
            return usageError(("unexpected argument " + a).c_str());
        } else {
            drive.push_back(a);
        }
    }
    DiskInfo disk{};
    const int found = driveFromArgs("erase", drive, disk);
    if (found != kExitOk) {
        return found;
    }
    const DriveReport report = readDrive(disk, false);
    const std::string name = driveName(report);
    DiskTarget target;
    target.diskNumber = disk.diskNumber;
    target.diskPath = QByteArray(disk.diskPath);
    target.diskSize = disk.diskSize;
    target.busType = report.ssd.busType;
    int systemDisk = -1;
    target.systemDiskNumber = ostra_get_system_disk_number(&systemDisk) == ST_OK ? systemDisk : -1;
    if (!yes) {
        // The dry run reads the drive's identify data only, and says what --yes would meet.
        std::string refusal;
        if (target.diskNumber == target.systemDiskNumber) {
            refusal = "the system disk cannot be securely erased";
        } else {
            const EraseRefusal why = probeErase(target);
            if (why != EraseRefusal::None) {
                refusal = refusalText(why);
            }
        }
        if (options.json) {
            cJSON *doc = cJSON_CreateObject();
            cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
            cJSON_AddBoolToObject(doc, "erased", false);
            cJSON_AddBoolToObject(doc, "dryRun", true);
            cJSON_AddNumberToObject(doc, "sizeBytes", static_cast<double>(disk.diskSize));
            cJSON_AddBoolToObject(doc, "wouldBeRefused", !refusal.empty());
            if (!refusal.empty()) {
                cJSON_AddStringToObject(doc, "error", refusal.c_str());
            }
            printJson(doc);
        }
        if (!refusal.empty()) {
            std::fprintf(stderr, "tarnwell-cli: erase: an erase of %s would be refused: %s\n", name.c_str(),
                         refusal.c_str());
            return kExitFailed;
        }
        std::fprintf(stderr, "tarnwell-cli: erase: this would destroy every byte on %s, %s; add --yes to go ahead\n",
                     name.c_str(), formatSize(disk.diskSize).c_str());
        return kExitUsage;
    }

    // A line per step; on a terminal the running step counts its seconds until it ends.
    const bool terminal = !options.json && isatty(STDERR_FILENO) != 0;
    std::mutex printing;
    const char *current = nullptr;
    auto stepStarted = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    EraseResult result;
    std::thread eraser([&] {
        result = runSecureErase(target, [&](const char *s) {
            std::lock_guard<std::mutex> lock(printing);
            if (terminal && current != nullptr) {
                std::fprintf(stderr, "\r\033[K%s: done\n", current);
            } else if (!terminal && !options.json) {
                std::fprintf(stderr, "%s\n", s);
            }
            current = s;
            stepStarted = std::chrono::steady_clock::now();
        });
        done = true;
    });
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard<std::mutex> lock(printing);
        if (terminal && current != nullptr && !done) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - stepStarted);
            std::fprintf(stderr, "\r\033[K%s ... %lld s", current, static_cast<long long>(seconds.count()));
        }
    }
    eraser.join();
    if (terminal && current != nullptr) {
        std::fprintf(stderr, "\r\033[K%s: %s\n", current, result.outcome == EraseOutcome::Erased ? "done" : "failed");
    }

    const bool erased = result.outcome == EraseOutcome::Erased;
    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
        cJSON_AddBoolToObject(doc, "erased", erased);
        if (!erased) {
            cJSON_AddStringToObject(doc, "error", outcomeText(result).c_str());
        }
        printJson(doc);
    } else if (erased) {
        std::fprintf(out(), "Drive %d: erase succeeded\n", disk.diskNumber);
    }
    if (!erased) {
        std::fprintf(stderr, "tarnwell-cli: erase: %s: %s\n", name.c_str(), outcomeText(result).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
