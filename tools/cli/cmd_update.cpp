// SPDX-License-Identifier: GPL-3.0-or-later
// update N IMAGE [--fw REV] --yes: writes a firmware image to one of the maker's SATA drives.
// Without --fw the new revision comes from the image's identify template.
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "firmware_drive.h"

namespace cli {

namespace {

// DOWNLOAD MICROCODE addresses at most 65536 blocks of 512 bytes.
constexpr std::size_t kMaxImageBytes = 65536u * 512u;

int usageError(const char *why)
{
    std::fprintf(stderr,
                 "tarnwell-cli: update: %s\n"
                 "usage: tarnwell-cli update N IMAGE [--fw REVISION] --yes\n",
                 why);
    return kExitUsage;
}

// The image's own checksum rule, to tell a damaged image from one made for other hardware when the
// library refuses both with ERR_FW_IMAGE.
bool checksumHolds(const std::vector<unsigned char> &image)
{
    unsigned char sum = 0;
    for (std::size_t i = 0; i + 2 < image.size(); ++i) {
        sum = static_cast<unsigned char>(sum + image[i]);
    }
    return static_cast<unsigned char>(sum + image.back()) == 0;
}

std::string refusalText(int status, const std::vector<unsigned char> &image, const std::string &current,
                        const std::string &revision)
{
    switch (status) {
    case ERR_FW_IMAGE:
        if (image.size() < 5176) {
            return "the file is too short to be a firmware image";
        }
        return checksumHolds(image) ? "the image is made for other hardware: its information block does not match "
                                      "the drive's (controller identifier, hardware values)"
                                    : "the image's checksum is wrong: the file is damaged or not a firmware image";
    case ERR_FW_VERSION:
        return "the new firmware revision " + (revision.empty() ? std::string("in the image") : revision) +
               " does not fit the drive's " + current +
               ": the first seven characters must be equal and the last must not be smaller";
    case ERR_FW_DRIVE:
        return "the drive is not one of the maker's drives, or its information block names no known firmware family";
    case ERR_NULL_ARG:
        return "no firmware revision was given";
    default:
        return "";
    }
}

} // namespace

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

    std::string openError;
    const int fd = openRegular(positional[1], false, openError);
    if (fd < 0) {
        std::fprintf(stderr, "tarnwell-cli: update: %s\n", openError.c_str());
        return kExitFailed;
    }
    std::vector<unsigned char> image;
    const bool read = readUpTo(fd, kMaxImageBytes + 1, image);
    const int err = errno;
    ::close(fd);
    if (!read) {
        std::fprintf(stderr, "tarnwell-cli: update: cannot read %s: %s\n", positional[1].c_str(), std::strerror(err));
        return kExitFailed;
    }
    if (image.size() > kMaxImageBytes) {
        std::fprintf(stderr, "tarnwell-cli: update: %s is larger than a firmware image can be (%zu bytes)\n",
                     positional[1].c_str(), kMaxImageBytes);
        return kExitFailed;
    }
    if (image.empty()) {
        std::fprintf(stderr, "tarnwell-cli: update: %s is empty\n", positional[1].c_str());
        return kExitFailed;
    }

    DiskInfo disk{};
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    const int opened = openSataDrive("update", positional[0], disk, &handle);
    if (opened != kExitOk) {
        return opened;
    }
    // The current revision, for the message of a refused revision.
    unsigned char identify[512] = {};
    IdentifyInfo current{};
    if (ostra_opsata_ata_identify_device(handle, identify, sizeof(identify)) == ST_OK) {
        ostra_opsata_analyse_identify_data(identify, &current);
    }
    const std::vector<unsigned char> original = image;
    Failure failure;
    failure.step = "the firmware update";
    failure.status = revision.empty()
                         ? ostra_opsata_update_for_backend(handle, image.data(), static_cast<unsigned>(image.size()))
                         : ostra_update(handle, image.data(), static_cast<int>(image.size()), revision.c_str());
    ostra_close_file(handle);

    const std::string why = refusalText(failure.status, original, trimmed(current.fw), revision);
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
                     image.size());
    }
    if (failure.failed()) {
        std::fprintf(stderr, "tarnwell-cli: update refused: %s\n",
                     why.empty() ? failureText(failure).c_str()
                                 : (why + " (" + statusName(failure.status) + ")").c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
