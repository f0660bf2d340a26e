/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's side of the secure erase: the core's erase flow (core/erase.h) for a disk of the
// registry, with its result in Qt's types. The flow itself (ATA security erase for SATA and USB-SATA,
// sanitize or format for NVMe and USB-NVMe) lives in the core and is shared with tarnwell-cli.
#pragma once

#include <QString>
#include <functional>

#include "erase.h"

using EraseOutcome = core::EraseOutcome;
using EraseRefusal = core::EraseRefusal;

using core::busRefusal;
using core::securityWordRefusal;

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::CommandFailed;
    EraseRefusal refusal = EraseRefusal::None; // (Refused)
    core::EraseMethod method = core::EraseMethod::None;
    QString failedExport;    // the export that failed (CommandFailed)
    QString busyPartition;   // the partition in use (Busy; NamespaceInUse when not the system)
    int otherNamespace = -1; // (NamespaceInUse) the physical disk of the other namespace
    bool otherNamespaceIsSystem = false;
    bool passwordLeftSet = false; // the password could not be taken back after a failed erase
    unsigned sanitizePercent = 0; // (Unfinished) how far the drive's sanitize had come
};

// The debug line and message of the refusals.
QString systemDiskEraseText();

// What an erase of disk would meet (core::checkErase), asked before the question: opens the drive
// and reads its identify data only.
core::EraseCheck checkSecureErase(const core::Disk &disk, int systemDiskNumber);

// Runs the erase on disk (core::runErase), refused when disk is the system disk. step is told each
// step as it begins ("open", "identify", "set password", "erase prepare", "erase unit", "disable
// password", "sanitize status", "sanitize", "format"); percent, when given, the progress of a
// sanitize the drive reports.
EraseResult runSecureErase(const core::Disk &disk, int systemDiskNumber,
                           const std::function<void(const char *step)> &step = {},
                           const std::function<void(int percent)> &percent = {});
