/* SPDX-License-Identifier: GPL-3.0-or-later */
// The busy probe through the library: whether a whole disk may be rewritten now.
#pragma once

#include <string>

#include "drive_handle.h"

namespace core {

// The library's exclusive open, which is refused while a partition of the drive is mounted or held
// (swap, RAID, LVM) or another exclusive open (in any process) holds the drive.
struct DriveClaim {
    DriveHandle handle; // the exclusive handle, to be kept for the whole write; empty when not claimed
    std::string busy;   // what is in use (a partition, else the path); empty when the drive is free
    bool isBusy() const { return !busy.empty(); }
};

// Claims the drive at path. A platform without the exclusive open (or a drive it cannot open that
// way) leaves both empty: the caller then opens the drive as usual.
DriveClaim claimDrive(const std::string &path);

} // namespace core
