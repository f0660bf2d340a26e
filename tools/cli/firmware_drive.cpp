// SPDX-License-Identifier: GPL-3.0-or-later
// The drive argument of firmware-log and update: a listed SATA drive, opened.
#include "firmware_drive.h"

namespace cli {

// Turns a drive argument into a checked, optionally opened SATA drive, and command line text into
// bounded numbers. Opening goes through the finding step first, so a handle is requested only for
// a drive that was listed, read without failure and reported the plain SATA bus. A step that fails
// prints its own message and returns an exit code, which callers pass on without adding another.
int findSataDrive(const char *command, const std::string &number, DiskInfo &disk)
{
    const int argStatus = driveFromArgs(command, Args{number}, disk);
    if (argStatus != kExitOk) {
        return argStatus;
    }
    const DriveReport r = readDrive(disk, false);
    if (r.failure.failed()) {
        say("%s: %s", command, failureText(r.failure).c_str());
        hintAboutRights({r});
        return kExitFailed;
    }
    if (r.ssd.busType != BUS_SATA) {
        const char *bus = busName(r.ssd.busType);
        say("%s: drive %d is a %s drive; only SATA drives reached directly have this", command, disk.diskNumber,
            bus != nullptr ? bus : "unknown");
        return kExitFailed;
    }
    return kExitOk;
}

int openSataDrive(const char *command, const std::string &number, DiskInfo &disk, DEVICE_HANDLE *handle)
{
    const int found = findSataDrive(command, number, disk);
    if (found != kExitOk) {
        return found;
    }
    // The same Failure record that drive reads use is filled by hand here, so failureText gives
    // both kinds of error one wording.
    Failure open;
    open.status = ostra_open_file(disk.diskPath, handle);
    if (open.failed()) {
        open.step = "open";
        open.osError = ostra_get_zelerror();
        say("%s: %s", command, failureText(open).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

bool parseNumber(const std::string &text, unsigned long long max, unsigned long long *value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
    // even if it is only zero-padded.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    unsigned long long v = 0;
    std::size_t i = 0;
    int base = 10;
    // A bare "0x" is too short for this test, stays decimal and is refused at its x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        }
        // The limit is tested before multiplying, so v cannot wrap. With max 255, "256" fails at
        // its last digit because 25 exceeds (255 - 6) / 10 = 24, while "0xFF" passes because 15
        // equals (255 - 15) / 16.
        if (d < 0 || d >= base || v > (max - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
            return false;
        }
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    *value = v;
    return true;
}

} // namespace cli
