// SPDX-License-Identifier: GPL-3.0-or-later
#include "busy.h"

namespace core {

// Tries the exclusive open once and turns its status into a claim that holds a handle, the name of
// what is busy, or neither.
DriveClaim claimDrive(const std::string &path)
{
    DriveClaim claim;
    char busy[64] = {};
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    const int status = ostra_open_disk_exclusive(path.c_str(), &handle, busy, sizeof busy);
    if (status == ST_OK) {
        claim.handle.reset(handle);
    } else if (status == ERR_BUSY) {
        // With no name given, the path keeps isBusy true.
        claim.busy = busy[0] != '\0' ? std::string(busy) : path;
    }
    return claim;
}

} // namespace core
