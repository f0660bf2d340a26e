/* SPDX-License-Identifier: GPL-3.0-or-later */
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
    Refused, // the drive cannot take the erase now (refusal says why): refused, no security command sent
};

// Why a drive cannot be erased, found before the first security command.
enum class EraseRefusal {
    None,
    NotSupportedBus, // NVMe, USB-NVMe or another bus: no ATA security feature set to reach
    IdentifyFailed,  // the drive did not answer IDENTIFY DEVICE through SCSI/ATA translation
    NoSecurity,      // identify word 128: the security feature set is not supported
    Frozen,          // word 128: security frozen (until the next power cycle)
    Locked,          // word 128: locked by a password (or its unlock attempts ran out)
    PasswordSet,     // word 128: security enabled, a user password that this program did not set
};

// The refusal for a bus (library busType), None for SATA and USB-SATA.
EraseRefusal busRefusal(int busType);
// The refusal from IDENTIFY DEVICE word 128 (512 bytes of identify data), None when the drive can
// take SECURITY SET PASSWORD and the erase.
EraseRefusal securityWordRefusal(const unsigned char *identify);
// Opens the drive and reads its identify data (nothing else is sent): the refusal an erase of
// target would meet, None when it would go ahead. OpenFailed as an outcome comes back as
// IdentifyFailed.
EraseRefusal probeErase(const DiskTarget &target);

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::CommandFailed;
    EraseRefusal refusal = EraseRefusal::None; // (Refused)
    QString failedExport;                      // the export that failed (CommandFailed)
    QString busyPartition;                     // the partition in use (Busy)
    bool passwordLeftSet = false;              // the password could not be taken back after a failed erase
};

// The debug line and message of the refusals.
QString systemDiskEraseText();

// Runs the erase on target. step is told each stage as it begins ("open", "identify",
// "set password", "erase prepare", "erase unit", "disable password"). Every refusal comes before
// the first security command. The erase sets an empty user password (which enables security, as
// SECURITY ERASE UNIT needs; the master password is left alone) and erases with it, which leaves
// security disabled and no password set. When a command fails after the password was set, the
// password is disabled again so that the drive does not come up locked. SECURITY ERASE UNIT waits
// as long as the drive's identify data says the erase takes.
EraseResult runSecureErase(const DiskTarget &target, const std::function<void(const char *step)> &step = {});
