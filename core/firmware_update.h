/* SPDX-License-Identifier: GPL-3.0-or-later */
// The firmware update of the maker's SATA drives, once for the program's update page and
// tarnwell-cli update: read and check the image file, open the drive, download the image with the
// library, close. Refusals come before the drive is opened for writing where they can; an abort
// is honoured until the download starts, never during it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "flow.h"
#include "ostraAPI.h"

namespace core {

// DOWNLOAD MICROCODE addresses at most 65536 blocks of 512 bytes (32 MiB): a larger file cannot
// be sent to a drive, so it is not read past this size.
constexpr std::size_t kMaxFirmwareImageBytes = 65536u * 512u;

enum class FirmwareImageProblem {
    None,
    NotAFile,   // missing, or not a regular file (a folder, a device, a FIFO)
    Unreadable, // a file that cannot be opened or read
    Empty,
    TooLarge, // more than kMaxFirmwareImageBytes
};

struct FirmwareImage {
    FirmwareImageProblem problem = FirmwareImageProblem::None;
    std::string error; // what went wrong, naming the file; empty when the image was read
    std::vector<unsigned char> bytes;

    bool ok() const { return problem == FirmwareImageProblem::None; }
};

// Reads the image file at path (a name in the system's encoding), at most kMaxFirmwareImageBytes;
// a device or FIFO is never read, and an unreadable, empty or larger file is refused.
FirmwareImage readFirmwareImage(const std::string &path);

struct FirmwareUpdateRequest {
    std::string diskPath;             // the drive to write, as the library lists it
    std::vector<unsigned char> image; // checked by readFirmwareImage
    // The new firmware revision (8 characters) given with the image; with revisionFromImage the
    // library takes it from the image's identify template instead.
    std::string revision;
    bool revisionFromImage = false;
};

// Why an image was refused, as a code; the CLI words it with firmwareRefusalText, the program
// translates the code.
enum class FirmwareRefusal {
    None,
    TooShort,         // shorter than the image's information block reaches
    BadChecksum,      // damaged, or not a firmware image
    OtherHardware,    // its information block does not match the drive's
    RevisionMismatch, // the new revision does not fit the drive's current one
    NotMakerDrive,    // not one of the maker's drives, or no known firmware family
    NoRevision,       // no new revision was given (or found)
};

// The images the library accepts hold the information block's fields up to this size.
constexpr std::size_t kMinFirmwareImageBytes = 5176;

// The checks of an image that need no drive, in the order the library makes them: its size, its
// checksum and, when the drive's current revision is known, whether revision fits it (the first
// seven characters equal, the last not smaller). An empty revision is NoRevision.
FirmwareRefusal checkFirmwareImage(const std::vector<unsigned char> &image, const std::string &revision,
                                   const std::string &currentRevision);

// The revision in the image's identify template (8 characters, blanks dropped at the end); empty
// for an image too short to hold one.
std::string firmwareRevisionInImage(const std::vector<unsigned char> &image);

// The refusal behind a library status of the update (None for the statuses without one).
FirmwareRefusal firmwareRefusalOf(int status, const std::vector<unsigned char> &image);

struct FirmwareUpdateResult {
    enum class Outcome {
        Updated,
        OpenFailed, // the drive could not be opened, or another holds it (status ERR_BUSY); nothing was sent
        Refused,    // the library refused or the download failed (status)
        Aborted,    // stopped before the download; nothing was written
    };
    Outcome outcome = Outcome::Refused;
    int status = ST_OK; // the library's status of the failed step
    int osError = 0;    // the system's error of a failed open
    // The drive's firmware revision before the update (empty when it could not be read), for the
    // message of a refused revision.
    std::string currentRevision;
    // Why the library refused the image (Refused), None for a failure without such a reason.
    FirmwareRefusal refusal = FirmwareRefusal::None;

    bool updated() const { return outcome == Outcome::Updated; }
};

// Opens the drive, reads its current revision, downloads the image and closes the drive. Progress
// counts the steps (open, identify, download, close: 4); abort is looked at before the drive is
// opened and again before the download.
FirmwareUpdateResult updateFirmware(const FirmwareUpdateRequest &request, const ProgressFn &progress = ProgressFn(),
                                    const AbortFlag *abort = nullptr);

// A refusal in the CLI's words, with the revisions it names; empty for None.
std::string firmwareRefusalText(FirmwareRefusal refusal, const std::string &currentRevision,
                                const std::string &revision);

// Why the library refused an image, in words, for the statuses that have a reason beyond their
// name (a damaged image, one for other hardware, a revision that does not fit, a drive of another
// family); empty for the others.
std::string firmwareRefusalText(int status, const std::vector<unsigned char> &image, const std::string &currentRevision,
                                const std::string &revision);

} // namespace core
