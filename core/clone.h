/* SPDX-License-Identifier: GPL-3.0-or-later */
// A disk clone as one flow: the checks that decide whether it may start, with the copy range read
// from the source's partition table, and the copy itself (clone_copy.h) with its reader on a thread
// of its own and its writer on the calling thread. The migration page runs it through its adapter,
// tarnwell-cli directly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clone_layout.h"
#include "disk.h"
#include "flow.h"
#include "fs_check.h"
#include "used_sectors.h"

namespace core::migration {

struct CloneRequest {
    Mode mode = Mode::System;
    Disk source; // number, path and size as listed when the user started
    Disk target;
    int systemDiskNumber = -1;
    // The copied range is read back from the target and compared with the source before the new
    // tables are written; a difference fails the clone.
    bool verify = false;
    // The source's mounted writable file systems (ClonePlan::mounted) are frozen, each while its
    // sectors are read, and thawed on every way out; false: copied live.
    bool freeze = false;
};

// A mounted file system of the source that takes writes: its volume ("sda2"), where it is mounted,
// and its sectors (the whole copy when its partition cannot be told).
struct MountedFileSystem {
    std::string volume;
    std::string mountPoint;
    Range sectors;
};

// A partition the clone copies, as its file system was read on the source.
struct PartitionPlan {
    int number = 0; // 1-based entry of the source's table
    Range sectors;
    FsKind kind = FsKind::Unknown;
    bool fellBack = false; // recognised but unreadable: every sector is copied (why says why)
    std::string why;
    uint64_t usedSectors = 0;
};

// What the checks worked out.
struct ClonePlan {
    Style style = Style::None;
    Range range;
    Range bootGap;              // MBR: the boot gap copied apart from the range (end 0: none)
    int sysPartition = 0;       // system mode: the partition holding the running system
    uint64_t targetSectors = 0; // the target's size in 512-byte sectors
    uint64_t needSectors = 0;   // what the clone writes
    std::vector<PartitionPlan> partitions;
    // The sectors of the range that are copied: those the file systems use, and every sector of the
    // range outside a partition whose file system could be read (sorted, apart, inclusive).
    std::vector<Range> extents;
    // The target's sectors that hold no data after the clone (outside the tables' areas, the boot
    // gap and the extents), discarded before the copy.
    std::vector<Range> discard;
    // The source's table area as the plan was made from it (kGptHeadBytes): the target's tables
    // are made from these bytes, and a source that no longer holds them is not cloned.
    std::vector<uint8_t> sourceHead;
    // The source's mounted writable file systems: a running system, which the user chooses to
    // freeze or to copy live.
    std::vector<MountedFileSystem> mounted;
};

enum class Refusal {
    None,
    SourceNotSystem,
    SameDisk,
    TargetIsSystem,
    NoSystemPartition,
    SourceInfo,
    TargetTooSmall,
    TargetBusy,
    SourceDamaged,    // partitions overlap, or lie in the GPT's own areas
    SourceBeyondEnd,  // a partition ends past the source drive's last sector
    SourceSectorSize, // the source's sectors are not 512 bytes
    TargetSectorSize, // the target's sectors are not 512 bytes
    TargetOpenFailed, // the target cannot be opened
    SourceBusy,       // another writer (an erase, a clone onto it) holds the source
};

// The extents of a plan whose range is set: each kept partition's used sectors (read from source)
// and every sector of the range outside them; partitions lists what was found.
void planExtents(DEVICE_HANDLE source, const std::vector<TablePartition> &kept, ClonePlan &plan);
// The target's ranges to discard for a plan whose extents and target size are set.
std::vector<Range> planDiscard(const ClonePlan &plan);

// The checks in the page's order; on None the plan is complete. Source and target are compared by
// what they are, not only by their numbers (SameDisk). detail names the partition that keeps the
// target busy (TargetBusy, when one can be named) or the source's number (SourceBeyondEnd).
// Nothing is written to either disk.
Refusal planClone(const CloneRequest &request, ClonePlan &plan, std::string *detail);

enum class CloneOutcome {
    Cloned,       // every sector and the new tables written (and compared, with verify)
    SourceFailed, // the source could not be read
    TargetFailed, // the target could not be written (failure says where)
    TargetBusy,   // a partition of the target came into use; busyPartition names it when it can
    VerifyFailed, // the read-back differs from the source at firstDifference
    SourceBusy,   // another writer held the source when the clone began
    // The source's table area no longer holds what the plan was made from, or its sectors were
    // written while they were copied: the target got no layout.
    SourceChanged,
    FreezeFailed, // a file system of the source could not be frozen (freezeError says why)
    Stopped,      // the abort flag ended the clone before it was complete
    NotClean,     // every sector written, but a file system on the target is not clean (checks says which)
};

struct CloneResult {
    CloneOutcome outcome = CloneOutcome::Stopped;
    std::string busyPartition;
    uint64_t firstDifference = 0;
    // The first write to the target was issued: a clone that did not end Cloned left it without a
    // valid layout.
    bool targetTouched = false;
    std::string freezeError;
    // With freeze: how long each of the plan's mounted file systems was frozen, in its order.
    std::vector<std::chrono::milliseconds> frozenFor;
    // The target's sectors without data that it was told about (0 where it offers no discard).
    uint64_t discardedSectors = 0;
    // Each file system on the target, checked by its own checker once the clone was written.
    std::vector<FsCheck> checks;
};

// Progress of a clone: the percentage copied, then (with verify) the percentage read back and
// found equal; called on the writer's thread, which is the calling thread of runClone.
struct CloneProgress {
    std::function<void(float)> copied;
    std::function<void(float)> verified;
};

// Runs the clone of a plan that planClone accepted: the reader on a thread of its own, joined
// before this returns, the writer here. A requested abort ends both at their next step; the new
// tables, once their writing has begun, are written to their end (so a stop leaves either no
// layout or the finished clone). touched, when given, is set once the target has been written.
CloneResult runClone(const CloneRequest &request, const ClonePlan &plan, const CloneProgress &progress,
                     const AbortFlag &abort, std::atomic<bool> *touched = nullptr);

// The seconds a phase still takes when percent of it took elapsedSeconds, at the same pace; -1
// while too little is done to tell.
long long secondsLeft(double elapsedSeconds, float percent);
// Seconds as "01:02:03".
std::string clockText(long long seconds);

// The mounted file systems of the plan in one line ("sda2 on /, sda3 on /home").
std::string mountedText(const ClonePlan &plan);

// The texts tarnwell-cli prints (the program has its own, translated). outcomeText names each
// checked file system, clean or not.
std::string refusalText(Refusal refusal, const std::string &detail = std::string());
std::string outcomeText(const CloneResult &result);
// "partition 1 (vfat): clean, partition 2 (ext): not clean (e2fsck -fn: exit status 4)"; empty
// without checks.
std::string checksText(const std::vector<FsCheck> &checks);
// One line for each partition whose file system was recognised but is copied sector by sector:
// "partition 2 (ext) is copied sector by sector: <why>".
std::vector<std::string> fallbackTexts(const ClonePlan &plan);
extern const char *const kCloneSucceededText;

} // namespace core::migration
