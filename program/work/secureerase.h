// The secure erase of one drive with the ATA security feature set over SCSI/ATA translation:
// SECURITY SET PASSWORD, SECURITY ERASE PREPARE, SECURITY ERASE UNIT. Shared by the program's
// worker and tarnwell-cli.
#pragma once

#include <QString>
#include <functional>

#include "globalmap.h"

enum class EraseOutcome {
    Erased,
    SystemDisk, // the drive holds the running system: refused, nothing sent
    Busy,       // a partition of the drive is mounted or in use: refused, nothing sent
    OpenFailed,
    CommandFailed,
};

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::CommandFailed;
    QString failedExport;         // the export that failed (CommandFailed)
    QString busyPartition;        // the partition in use (Busy)
    bool passwordLeftSet = false; // the password could not be taken back after a failed erase
};

// The debug line and message of the refusals.
QString systemDiskEraseText();

// Runs the erase on target. step is told each stage as it begins ("open", "identify",
// "set password", "erase prepare", "erase unit", "disable password"). When a command fails after
// the password was set, the password is disabled again so that the drive does not come up locked.
// SECURITY ERASE UNIT waits as long as the drive's identify data says the erase takes.
EraseResult runSecureErase(const DiskTarget &target, const std::function<void(const char *step)> &step = {});
