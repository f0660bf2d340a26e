// SPDX-License-Identifier: GPL-3.0-or-later
// update N IMAGE [--fw REV] --yes: writes a firmware image to one of the maker's SATA drives.
// Without --fw the new revision comes from the image's identify template.
#include <string>
#include <vector>

#include "firmware_drive.h"
#include "firmware_update.h"

namespace cli {

namespace {

// Returns the exit code as well as printing, so that the checks in cmdUpdate can report and leave
// in one statement.
int usageError(const char *why)
{
    std::fprintf(stderr,
                 "tarnwell-cli: update: %s\n"
                 "usage: tarnwell-cli update N IMAGE [--fw REVISION] --yes\n",
                 why);
    return kExitUsage;
}

} // namespace

// Everything that can be refused without the drive is checked first: the arguments, then the
// consent, then the image. Only after that is the drive looked up, and updateFirmware comes last.
int cmdUpdate(const Options &options, const Args &args)
{
    std::vector<std::string> positional;
    std::string revision;
    bool yes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--yes") {
            yes = true;
        } else if (a == "--fw" && i + 1 < args.size()) {
            // A --fw at the very end has no value to take, so it falls through to the "--" test
            // and is reported as unexpected. If the option is repeated, the last revision counts.
            revision = args[++i];
            if (revision.size() != 8) {
                return usageError("--fw needs the 8-character firmware revision");
            }
        } else if (a.rfind("--", 0) == 0) {
            return usageError(("unexpected argument " + a).c_str());
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        return usageError("a drive number and an image file are needed");
    }
    if (!yes) {
        return usageError("writing firmware can make a drive unusable; add --yes to go ahead");
    }

    // The image is read and checked before the drive is looked at.
    const core::FirmwareImage image = core::readFirmwareImage(positional[1]);
    if (!image.ok()) {
        std::fprintf(stderr, "tarnwell-cli: update: %s\n", image.error.c_str());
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
    // An empty revision means that --fw was not given, since any value it accepts has 8
    // characters.
    request.revisionFromImage = revision.empty();
    const core::FirmwareUpdateResult result = core::updateFirmware(request);
    // The result is recast as a Failure so that one failed() test drives the JSON, the text and
    // the exit code alike.
    Failure failure;
    failure.step = result.outcome == core::FirmwareUpdateResult::Outcome::OpenFailed ? "open" : "the firmware update";
    failure.status = result.status;
    failure.osError = result.osError;

    // Worked out in every case but used only on failure; when it is empty, the general failure
    // text takes its place.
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
        // Printed with JSON output too. The strings built inside the call live until the statement
        // ends, so their c_str() pointers stay valid while fprintf reads them.
        std::fprintf(stderr, "tarnwell-cli: update refused: %s\n",
                     why.empty() ? failureText(failure).c_str()
                                 : (why + " (" + statusName(failure.status) + ")").c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
