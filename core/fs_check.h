/* SPDX-License-Identifier: GPL-3.0-or-later */
// After a clone: each file system on the target checked read-only by its own checker (e2fsck -fn,
// fsck.fat -n, ntfsfix -n), started as a child with its arguments as a vector, never through a
// shell. A target that is a disk of this machine (/dev/...) is checked on its partition's node;
// any other (a lab drive) on a temporary sparse copy of the partition read through the library's
// raw reads, removed afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "clone_layout.h"
#include "used_sectors.h"

namespace core::migration {

struct FsCheck {
    int number = 0; // the partition's 1-based entry
    FsKind kind = FsKind::Unknown;
    std::string checker; // "e2fsck -fn"
    bool clean = false;
    // Why it is not clean: the checker's exit status, or that it could not be run or was stopped.
    std::string detail;
};

struct CheckedPartition {
    int number = 0;
    Range sectors;
    FsKind kind = FsKind::Unknown;
};

// The checker's command for a kind, and whether there is one (Ext, FAT, NTFS).
bool checkerFor(FsKind kind, std::vector<std::string> &argv);

// Checks each partition of the target at targetPath whose kind has a checker; stopNow is looked at
// while a checker runs (it is killed once it says so: that check is not clean).
std::vector<FsCheck> checkFileSystems(const std::string &targetPath, const std::vector<CheckedPartition> &partitions,
                                      const std::function<bool()> &stopNow);

} // namespace core::migration
