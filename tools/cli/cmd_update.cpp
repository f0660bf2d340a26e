// SPDX-License-Identifier: GPL-3.0-or-later
// update DRIVE IMAGE [--fw REV] --yes: writes a firmware image to one of the maker's SATA drives.
// Without --fw the new revision comes from the image's identify template.
#include <string>
#include <vector>

#include "firmware_drive.h"
#include "firmware_update.h"

namespace cli {

namespace {

int usageError(const char *why)
{
    say("update: %s"
        "usage: tarnwell-cli update DRIVE IMAGE [--fw REVISION] --yes\n",
        why);
    return kExitUsage;
}

} // namespace

int cmdUpdate(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad = parseArgs("update", args,
                                  {{"fw", "REVISION", "the new 8-character firmware revision (else the image's)"},
                                   {"yes", nullptr, "go ahead: writing firmware can make a drive unusable"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    const std::vector<std::string> &positional = parsed.positional;
    const std::string revision = parsed.value("fw");
    const bool yes = parsed.has("yes");
    if (parsed.has("fw") && revision.size() != 8) {
        return usageError("--fw needs the 8-character firmware revision");
    }
    if (positional.size() != 2) {
        return usageError("a drive and an image file are needed");
    }
    if (!yes) {
        return usageError("writing firmware can make a drive unusable; add --yes to go ahead");
    }

    // The image is read and checked before the drive is looked at.
    const core::FirmwareImage image = core::readFirmwareImage(positional[1]);
    if (!image.ok()) {
        say("update: %s", image.error.c_str());
        return kExitFailed;
    }

    DiskInfo disk{};
    const int found = findSataDrive("update", positional[0], disk);
    if (found != kExitOk) {
        return found;
    }
    core::FirmwareUpdateRequest request;
    request.diskPath = disk.diskPath;
    request.image = image.bytes;
    request.revision = revision;
    request.revisionFromImage = revision.empty();
    const core::FirmwareUpdateResult result = core::updateFirmware(request);
    Failure failure;
    failure.step = result.outcome == core::FirmwareUpdateResult::Outcome::OpenFailed ? "open" : "the firmware update";
    failure.status = result.status;
    failure.osError = result.osError;

    const std::string why = core::firmwareRefusalText(result.status, image.bytes, result.currentRevision, revision);
    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
        cJSON_AddBoolToObject(doc, "updated", !failure.failed());
        if (failure.failed()) {
            cJSON *e = failureJson(failure);
            if (!why.empty()) {
                cJSON_AddStringToObject(e, "reason", why.c_str());
            }
            cJSON_AddItemToObject(doc, "error", e);
        }
        printJson(doc);
    } else if (!failure.failed()) {
        std::fprintf(out(), "Drive %d: firmware image %s written (%zu bytes)\n", disk.diskNumber, positional[1].c_str(),
                     image.bytes.size());
    }
    if (failure.failed()) {
        say("update refused: %s",
            why.empty() ? failureText(failure).c_str() : (why + " (" + statusName(failure.status) + ")").c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
