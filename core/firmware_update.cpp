// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware_update.h"

#include <cstring>

#include "drive_handle.h"

namespace core {

namespace {

constexpr uint64_t kSteps = 4;

// done is the number of steps finished when phase begins, from 0 to kSteps. An empty ProgressFn is
// skipped, because calling one throws.
void report(const ProgressFn &progress, uint64_t done, const char *phase)
{
    if (progress) {
        Progress p;
        p.done = done;
        p.total = kSteps;
        p.phase = phase;
        progress(p);
    }
}

bool aborted(const AbortFlag *abort)
{
    return abort != nullptr && abort->requested();
}

// Cuts a fixed-width field at its first NUL, or at size when it has none, then drops the spaces
// that pad its end: "AB12  " becomes "AB12".
std::string trimmedField(const char *field, std::size_t size)
{
    std::string text(field, strnlen(field, size));
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The image's own checksum rule, to tell a damaged image from one made for other hardware when the
// library refuses both with ERR_FW_IMAGE.
bool checksumHolds(const std::vector<unsigned char> &image)
{
    // The sum is kept modulo 256 over all bytes but the last two, then the last byte is added; the
    // one before it stays out. For the bytes 1, 2, 9, 253 that is 1 + 2 + 253 = 256, which wraps
    // to 0, so the checksum holds. image must not be empty; firmwareRefusalText ensures that by
    // testing the length first.
    unsigned char sum = 0;
    for (std::size_t i = 0; i + 2 < image.size(); ++i) {
        sum = static_cast<unsigned char>(sum + image[i]);
    }
    return static_cast<unsigned char>(sum + image.back()) == 0;
}

} // namespace

FirmwareUpdateResult updateFirmware(const FirmwareUpdateRequest &request, const ProgressFn &progress,
                                    const AbortFlag *abort)
{
    FirmwareUpdateResult result;
    if (aborted(abort)) {
        result.outcome = FirmwareUpdateResult::Outcome::Aborted;
        return result;
    }
    report(progress, 0, "open");
    DriveHandle handle;
    int opened = handle.open(request.diskPath.c_str());
    // Held against the disk lock's other holders (a clone reading the drive) for the whole update.
    if (opened == ST_OK) {
        const int locked = ostra_lock_disk(handle.get(), 1);
        opened = locked == ERR_NOT_SUPPORTED ? ST_OK : locked;
    }
    if (opened != ST_OK) {
        result.outcome = FirmwareUpdateResult::Outcome::OpenFailed;
        result.status = opened;
        result.osError = ostra_get_zelerror();
        return result;
    }
    report(progress, 1, "identify");
    unsigned char identify[512] = {};
    IdentifyInfo current{};
    if (ostra_opsata_ata_identify_device(handle.get(), identify, sizeof(identify)) == ST_OK &&
        ostra_opsata_analyse_identify_data(identify, &current) == ST_OK) {
        result.currentRevision = trimmedField(current.fw, sizeof current.fw);
    }
    if (aborted(abort)) {
        result.outcome = FirmwareUpdateResult::Outcome::Aborted;
        return result;
    }
    report(progress, 2, "download");
    // The library may patch its copy of the image (the drive's serial number into the template).
    std::vector<unsigned char> image = request.image;
    if (image.empty() || image.size() > kMaxFirmwareImageBytes) {
        result.status = ERR_FW_IMAGE;
        result.refusal = firmwareRefusalOf(result.status, image);
        return result;
    }
    result.status =
        request.revisionFromImage
            ? ostra_opsata_update_for_backend(handle.get(), image.data(), static_cast<unsigned>(image.size()))
            : ostra_update(handle.get(), image.data(), static_cast<int>(image.size()), request.revision.c_str());
    report(progress, 3, "close");
    handle.reset();
    report(progress, kSteps, "done");
    result.outcome =
        result.status == ST_OK ? FirmwareUpdateResult::Outcome::Updated : FirmwareUpdateResult::Outcome::Refused;
    result.refusal = firmwareRefusalOf(result.status, request.image);
    return result;
}

FirmwareRefusal checkFirmwareImage(const std::vector<unsigned char> &image, const std::string &revision,
                                   const std::string &currentRevision)
{
    if (image.size() < kMinFirmwareImageBytes) {
        return FirmwareRefusal::TooShort;
    }
    if (!checksumHolds(image)) {
        return FirmwareRefusal::BadChecksum;
    }
    if (revision.empty()) {
        return FirmwareRefusal::NoRevision;
    }
    // The library compares the drive's revision field as it stands, blanks included.
    if (!currentRevision.empty()) {
        std::string current = currentRevision;
        current.resize(8, ' ');
        std::string next = revision;
        next.resize(8, '\0');
        if (next.compare(0, 7, current, 0, 7) != 0 ||
            static_cast<signed char>(next[7]) < static_cast<signed char>(current[7])) {
            return FirmwareRefusal::RevisionMismatch;
        }
    }
    return FirmwareRefusal::None;
}

std::string firmwareRevisionInImage(const std::vector<unsigned char> &image)
{
    // The template's firmware field (identify words 23-26) holds its characters in swapped pairs.
    constexpr std::size_t kField = 4096 + 96 + 46;
    if (image.size() < kField + 8) {
        return std::string();
    }
    char text[9] = {};
    for (std::size_t i = 0; i < 8; ++i) {
        text[i] = static_cast<char>(image[kField + (i ^ 1u)]);
    }
    return trimmedField(text, 8);
}

FirmwareRefusal firmwareRefusalOf(int status, const std::vector<unsigned char> &image)
{
    switch (status) {
    case ERR_FW_IMAGE:
        if (image.size() < kMinFirmwareImageBytes) {
            return FirmwareRefusal::TooShort;
        }
        return checksumHolds(image) ? FirmwareRefusal::OtherHardware : FirmwareRefusal::BadChecksum;
    case ERR_FW_VERSION:
        return FirmwareRefusal::RevisionMismatch;
    case ERR_FW_DRIVE:
        return FirmwareRefusal::NotMakerDrive;
    case ERR_NULL_ARG:
        return FirmwareRefusal::NoRevision;
    default:
        return FirmwareRefusal::None;
    }
}

std::string firmwareRefusalText(FirmwareRefusal refusal, const std::string &currentRevision,
                                const std::string &revision)
{
    switch (refusal) {
    case FirmwareRefusal::TooShort:
        return "the file is too short to be a firmware image";
    case FirmwareRefusal::BadChecksum:
        return "the image's checksum is wrong: the file is damaged or not a firmware image";
    case FirmwareRefusal::OtherHardware:
        return "the image is made for other hardware: its information block does not match the drive's "
               "(controller identifier, hardware values)";
    case FirmwareRefusal::RevisionMismatch:
        return "the new firmware revision " + (revision.empty() ? std::string("in the image") : revision) +
               " does not fit the drive's " + currentRevision +
               ": the first seven characters must be equal and the last must not be smaller";
    case FirmwareRefusal::NotMakerDrive:
        return "the drive is not one of the maker's drives, or its information block names no known firmware family";
    case FirmwareRefusal::NoRevision:
        return "no firmware revision was given";
    case FirmwareRefusal::None:
        break;
    }
    return "";
}

std::string firmwareRefusalText(int status, const std::vector<unsigned char> &image, const std::string &currentRevision,
                                const std::string &revision)
{
    return firmwareRefusalText(firmwareRefusalOf(status, image), currentRevision, revision);
}

} // namespace core
