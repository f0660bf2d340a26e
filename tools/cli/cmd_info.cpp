// SPDX-License-Identifier: GPL-3.0-or-later
// info DRIVE: one drive with its features, transfer mode, WWN and volumes, and what its health rating
// rests on: the drive's verdict, the life and its source, the reasons, the error log.
#include <algorithm>

#include "cli.h"
#include "drive_figures.h"

namespace cli {

namespace {

// The identify data's world wide name when the drive has one. The feature list says so; behind a
// bridge no feature list is read, and a name of all zeros is none.
std::string worldWideName(const DriveReport &r)
{
    // Without identify data the name field means nothing, so it is not looked at.
    if (!r.identityKnown) {
        return "";
    }
    const std::string wwn = trimmed(r.ssd.identifyInfo.wwn);
    // With details read, the feature flag alone decides, even if the field holds text. Without
    // them the text decides: "0000000000000000" has no character other than 0 and gives "", while
    // "5000000000000001" is shown.
    const bool present =
        r.detailsKnown ? (r.ssd.featureInfo & FEATURE_WWN) != 0 : wwn.find_first_not_of('0') != std::string::npos;
    return present ? wwn : "";
}

// Formats a one-byte register value. The mask keeps two digits, so 0x1C5 becomes "0xC5", and the
// four characters with their terminator fit the buffer.
std::string hex2(unsigned value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value & 0xFFu);
    return buf;
}

// The error count and the newest entry, as the drive logged them; "" when no log was read.
std::string errorLogText(const DriveReport &r)
{
    if (!r.smartKnown) {
        return "";
    }
    // NVMe and ATA drives log errors in different structures, so each has its own branch, and each
    // field is read only on the side it belongs to.
    if (core::protocolOf(r.ssd.busType) == BUS_NVME) {
        if (r.nvmeErrorLog.state != core::LogState::Read) {
            // A log the drive does not offer is said in words; any other state but Read gives "",
            // which cmdInfo prints as "-".
            return r.nvmeErrorLog.state == core::LogState::NotOffered ? "not offered by the drive" : "";
        }
        // The count comes from the drive's figures and not from the number of entries read. An
        // absent count is shown as 0.
        std::string text = std::to_string(core::figuresOf(r).errorLogEntries.value_or(0)) + " errors";
        if (!r.nvmeErrorLog.newest.empty()) {
            // front() is the entry shown, so this relies on the list being held newest first; the
            // test above keeps it off an empty list.
            const core::NvmeErrorEntry &e = r.nvmeErrorLog.newest.front();
            char buf[160];
            // Even with 20 digits for each 64-bit value, 10 for the queue and the command and 8
            // for the status, the text takes 119 characters, so it fits in 160.
            std::snprintf(buf, sizeof buf, "; newest: error %llu, queue %u, command %u, status 0x%04X, LBA %llu",
                          static_cast<unsigned long long>(e.errorCount), e.submissionQueue, e.commandId, e.status,
                          static_cast<unsigned long long>(e.lba));
            text += buf;
        }
        return text;
    }
    if (r.errorLog.state != core::LogState::Read) {
        return r.errorLog.state == core::LogState::NotOffered ? "not offered by the drive or its bridge" : "";
    }
    // The parentheses name the log the count was taken from. A count can be shown without an entry
    // after it when the log yielded none.
    std::string text =
        std::to_string(r.errorLog.errorCount) + " errors (" + (r.errorLog.extended ? "extended" : "summary") + " log)";
    if (!r.errorLog.newest.empty()) {
        const core::AtaErrorEntry &e = r.errorLog.newest.front();
        text += "; newest at " + std::to_string(e.powerOnHours) + " hours: command " + hex2(e.command) + ", error " +
                hex2(e.error) + ", status " + hex2(e.status) + ", LBA " + std::to_string(e.lba);
    }
    return text;
}

} // namespace

// Reads the drive once, works out its health from that reading, and asks for the volumes
// separately. A failure in one part does not stop the other: what is known is printed, the failed
// part is named, and the exit code carries both results.
int cmdInfo(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    // parseArgs returns kExitOk after --help too, so helpShown is needed to stop before a drive is
    // looked up.
    if (const int bad = parseArgs("info", args, {}, parsed); bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    DiskInfo disk{};
    const int argStatus = driveFromArgs("info", parsed.positional, disk);
    if (argStatus != kExitOk) {
        return argStatus;
    }
    const DriveReport r = readDrive(disk);
    const core::HealthView view = core::healthOf(r);

    // A fixed array, zeroed so that entries the call does not fill read as empty.
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    uint32_t volumeCount = 0;
    // Kept apart from r.failure, so that a failed volume list does not mark the drive's own
    // reading as failed.
    Failure volumeFailure;
    volumeFailure.status = ostra_get_volumeinfo(disk.diskNumber, &volumeCount, volumes);
    volumeFailure.step = "the volume list";
    // The count comes back from the library, and both loops below index the array with it, so it
    // is capped at the array's size first.
    volumeCount = std::min<uint32_t>(volumeCount, OSTRA_MAX_VOLUMES);
    const std::string wwn = worldWideName(r);

    if (options.json) {
        cJSON *d = driveJson(r);
        // Features and transfer mode come from the drive's details. When those were not read both
        // keys are null, which keeps "unknown" apart from an empty feature list.
        if (r.detailsKnown) {
            cJSON *features = cJSON_AddArrayToObject(d, "features");
            for (const auto &name : featureNames(r.ssd.featureInfo)) {
                cJSON_AddItemToArray(features, cJSON_CreateString(name.c_str()));
            }
            cJSON_AddStringToObject(d, "transferMode", transferModeLabel(r.ssd.transferMode));
        } else {
            cJSON_AddNullToObject(d, "features");
            cJSON_AddNullToObject(d, "transferMode");
        }
        addHealthDetails(d, r);
        if (!wwn.empty()) {
            cJSON_AddStringToObject(d, "wwn", wwn.c_str());
        } else {
            cJSON_AddNullToObject(d, "wwn");
        }
        // On failure volumes is null and volumesError says why. An empty array therefore means the
        // list was read and holds nothing.
        if (volumeFailure.failed()) {
            cJSON_AddNullToObject(d, "volumes");
            cJSON_AddItemToObject(d, "volumesError", failureJson(volumeFailure));
        } else {
            cJSON *list = cJSON_AddArrayToObject(d, "volumes");
            for (uint32_t i = 0; i < volumeCount; ++i) {
                cJSON *v = cJSON_CreateObject();
                // trimmed returns a temporary string, which cJSON copies before it is gone.
                cJSON_AddStringToObject(v, "name", trimmed(volumes[i].volume).c_str());
                cJSON_AddNumberToObject(v, "totalBytes", static_cast<double>(volumes[i].totalNumberOfBytes));
                cJSON_AddNumberToObject(v, "freeBytes", static_cast<double>(volumes[i].totalNumberOfFreeBytes));
                cJSON_AddNumberToObject(v, "availableBytes",
                                        static_cast<double>(volumes[i].freeBytesAvailableToCaller));
                cJSON_AddItemToArray(list, v);
            }
        }
        printJson(d);
    } else {
        // Prints one labelled line and turns an empty value into "-". The calls below depend on
        // this: they pass "" for whatever was not read, so a label stays in place and fields of
        // data that was never filled in are not shown.
        auto line = [](const char *label, const std::string &value) {
            std::fprintf(out(), "  %-16s %s\n", label, value.empty() ? "-" : value.c_str());
        };
        // bus is null both when the bus was not read and when busName returns null for it, and the
        // line below handles the two alike.
        const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
        const DriveNames names = driveNames(disk);
        std::fprintf(out(), "Drive %d: %s\n", disk.diskNumber, names.device.c_str());
        line("By id:", names.stable);
        line("Bus:", bus != nullptr ? bus : "");
        line("Model:", r.identityKnown ? trimmed(r.ssd.identifyInfo.mn) : "");
        line("Serial:", r.identityKnown ? trimmed(r.ssd.identifyInfo.sn) : "");
        line("Firmware:", r.identityKnown ? trimmed(r.ssd.identifyInfo.fw) : "");
        line("Size:", formatSize(disk.diskSize) + " (" + std::to_string(disk.diskSize) + " bytes)");
        line("Maker drive:", r.identityKnown ? (r.maker ? "yes" : "no") : "");
        line("Health:", healthName(view.health));
        // life stays empty, and so prints as "-", unless lifeKnown accepts the figure. Printing
        // view.remainingLife without that test could show a number the drive never gave.
        std::string life;
        if (lifeKnown(r, view)) {
            life = std::to_string(view.remainingLife) + "% (" + core::lifeSourceText(r) + ")";
        }
        line("Remaining life:", life);
        // A drive whose sensor gives nothing it can mean has no reading, which is said, not shown as a figure.
        line("Temperature:", !r.smartKnown            ? ""
                             : view.temperature == -1 ? "no reading"
                                                      : std::to_string(view.temperature) + " C");
        // The verdict, the wear figure, the error log and the reasons rest on SMART data, so these
        // lines are dropped altogether without it instead of printing a "-" each.
        if (r.smartKnown) {
            line("Verdict:", core::verdictName(view.verdict));
            // A negative percentageUsed means the drive gave no such figure; 0 is a real value and
            // is printed as "0%".
            if (r.percentageUsed >= 0) {
                line("Percentage used:", std::to_string(r.percentageUsed) + "%");
            }
            if (!r.modelFamily.empty()) {
                line("Model family:", r.modelFamily);
            }
            line("Error log:", errorLogText(r));
            if (!view.reasons.empty()) {
                std::fprintf(out(), "  Reasons:\n");
                for (const core::HealthReason &reason : view.reasons) {
                    std::fprintf(out(), "    %s\n", core::healthReasonText(reason).c_str());
                }
            }
        }
        std::string features;
        for (const auto &name : featureNames(r.ssd.featureInfo)) {
            // The separator goes in front of each name but the first, so the names "A" and "B"
            // become "A, B" with no comma at the end.
            features += (features.empty() ? "" : ", ") + name;
        }
        line("Features:", r.detailsKnown ? features : "");
        line("Transfer mode:", r.detailsKnown ? transferModeLabel(r.ssd.transferMode) : "");
        line("WWN:", wwn);
        if (volumeFailure.failed()) {
            line("Volumes:", "error: " + failureText(volumeFailure));
        } else if (volumeCount == 0) {
            // The list was read and is empty, which is a different answer from the error branch
            // above it.
            line("Volumes:", "none mounted");
        } else {
            std::fprintf(out(), "  Volumes:\n");
            for (uint32_t i = 0; i < volumeCount; ++i) {
                std::fprintf(out(), "    %-12s %s total, %s free, %s available\n", trimmed(volumes[i].volume).c_str(),
                             formatSize(volumes[i].totalNumberOfBytes).c_str(),
                             formatSize(volumes[i].totalNumberOfFreeBytes).c_str(),
                             formatSize(volumes[i].freeBytesAvailableToCaller).c_str());
            }
        }
        if (r.failure.failed()) {
            std::fprintf(out(), "  error: %s\n", failureText(r.failure).c_str());
        }
        if (!r.note.empty()) {
            std::fprintf(out(), "  note: %s\n", r.note.c_str());
        }
        // The explanation is printed only while SMART data is missing; once it has been read, the
        // health lines above speak for themselves.
        if (!r.smartKnown && !r.healthUnknownText.empty()) {
            std::fprintf(out(), "  health unknown: %s\n", r.healthUnknownText.c_str());
        }
    }
    hintAboutRights({r});
    // The exit codes are combined as bits, so a volume failure is added to whatever driveExitBits
    // reports and does not replace it.
    return driveExitBits(r) | (volumeFailure.failed() ? kExitFailed : kExitOk);
}

} // namespace cli
