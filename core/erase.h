/* SPDX-License-Identifier: GPL-3.0-or-later */
// The secure erase of one whole drive, the same refusals, steps and result for every kind of drive:
// - SATA and USB-SATA: the ATA security feature set through SCSI/ATA translation (SECURITY SET
//   PASSWORD with an empty user password, SECURITY ERASE PREPARE, SECURITY ERASE UNIT);
// - NVMe and USB-NVMe: Sanitize when the controller offers crypto erase or block erase (crypto
//   erase first), otherwise Format NVM with a secure erase setting (cryptographic erase when the
//   controller supports it, else user data erase), keeping the namespace's LBA format.
// Every refusal comes before the first command that changes the drive. Shared by the program's
// worker and tarnwell-cli.
#pragma once

#include <cstdint>
#include <string>

#include "disk.h"
#include "flow.h"

namespace core {

enum class EraseOutcome {
    Erased,
    SystemDisk, // the drive holds the running system: refused, nothing sent
    Busy,       // a partition of the drive is mounted or in use: refused, nothing sent
    OpenFailed,
    CommandFailed,
    Refused,    // the drive cannot take the erase (refusal says why): nothing sent that changes it
    Stopped,    // the abort flag was set before the erase command: nothing sent that changes the drive
    Unfinished, // a sanitize still runs in the drive when the flow stopped waiting for it
    // Another namespace of the drive's controller, which the erase would reach too, holds the running
    // system or has a partition in use (otherNamespace names it): refused, nothing sent that changes
    // the drive.
    NamespaceInUse,
};

// Why a drive cannot be erased, found before the first command that changes it.
enum class EraseRefusal {
    None,
    NotSupportedBus, // a bus with neither the ATA security feature set nor NVMe admin commands
    IdentifyFailed,  // the drive did not answer its identify command(s)
    NoSecurity,      // ATA identify word 128: the security feature set is not supported
    Frozen,          // word 128: security frozen (until the next power cycle)
    Locked,          // word 128: locked by a password (or its unlock attempts ran out)
    PasswordSet,     // word 128: security enabled, a user password that this program did not set
    NoNvmeMethod,    // NVMe: neither sanitize (crypto or block erase) nor format
    Unsupported,     // the platform cannot carry the NVMe commands of an erase
};

enum class EraseMethod {
    None,
    AtaSecurityErase,
    SanitizeCrypto,
    SanitizeBlock,
    SanitizeOverwrite, // only a sanitize the drive resumed: the flow never starts one
    FormatCrypto,
    FormatUserData,
};

// "sanitize, crypto erase", "format, user data erase", "ATA security erase", "none".
const char *eraseMethodName(EraseMethod method);

// What an erase of a drive would do, from its identify data.
struct ErasePlan {
    EraseMethod method = EraseMethod::None;
    EraseRefusal refusal = EraseRefusal::None;
    // NVMe: the erase reaches every namespace of the controller (a sanitize always does; a format
    // where FNA says so), not only the drive's own.
    bool allNamespaces = false;
    uint32_t namespaceCount = 0; // NVMe: the controller's namespaces (identify nn)
    uint32_t nsid = 0;           // NVMe: the namespace the drive is
    uint8_t flbas = 0;           // NVMe: the namespace's LBA format and metadata setting, kept by the format
    uint8_t dps = 0;             // NVMe: its protection settings, kept too
};

// The plan from an NVMe drive's identify data: controller (4096 bytes: SANICAP, FNA, nn) and
// namespace (4096 bytes: FLBAS, DPS) of namespace nsid. NoNvmeMethod when the controller offers no
// method (no crypto or block erase sanitize, and no format in OACS).
ErasePlan planNvmeErase(const unsigned char *controller, const unsigned char *ns, uint32_t nsid);
// The refusal from ATA IDENTIFY DEVICE word 128 (512 bytes of identify data), None when the drive
// can take SECURITY SET PASSWORD and the erase.
EraseRefusal securityWordRefusal(const unsigned char *identify);
// The refusal for a bus (library busType): None for SATA, USB-SATA, NVMe and USB-NVMe.
EraseRefusal busRefusal(int busType);

// Opens the drive and reads its identify data (nothing else is sent): the plan an erase of disk
// would follow, or its refusal. An open failure comes back as IdentifyFailed.
ErasePlan probeErase(const Disk &disk);

// What the status log of an NVMe sanitize said last.
enum class SanitizeState { Unknown, NeverSanitized, Completed, InProgress, Failed, CompletedNoDeallocate };

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::CommandFailed;
    EraseRefusal refusal = EraseRefusal::None; // (Refused)
    EraseMethod method = EraseMethod::None;    // the method chosen (once the drive was identified)
    bool allNamespaces = false;                // (NVMe) the erase reached every namespace
    std::string failedExport;                  // the export that failed, or what the drive reported (CommandFailed)
    std::string busyPartition;                 // the partition in use (Busy; NamespaceInUse when not the system)
    int otherNamespace = -1;                   // (NamespaceInUse) the drive number of the other namespace
    bool otherNamespaceIsSystem = false;       // (NamespaceInUse) it holds the running system
    bool passwordLeftSet = false;              // (ATA) the password could not be taken back after a failed erase
    SanitizeState sanitize = SanitizeState::Unknown; // (sanitize) the state the status log reported last
    unsigned sanitizePercent = 0;                    // (sanitize) its progress then, 0 to 100
    // A sanitize was already running (restarted after a power loss) and was followed; method is then
    // the one its status log names, whatever the drive's capabilities would have chosen.
    bool resumedSanitize = false;
    bool tableReloaded = false; // (Erased) the system re-read the partition table afterwards
};

struct EraseOptions {
    // Refused when the disk has this number, or when the erase reaches every namespace of its
    // controller and another namespace (a listed drive) has it.
    int systemDiskNumber = -1;
    // How often a running sanitize's status log is read, and how long it is followed at most when the
    // drive gives no estimate (0: the flow's default, six hours).
    unsigned pollMilliseconds = 250;
    unsigned sanitizeWaitSeconds = 0;
};

// What an erase of a drive would meet, found without changing it: runErase's refusals in its
// order (the system disk, the bus, a partition in use, the drive's identify data). outcome is
// Erased when nothing refuses it, and plan then says how the erase would go.
struct EraseCheck {
    EraseOutcome outcome = EraseOutcome::Erased;
    EraseRefusal refusal = EraseRefusal::None; // (Refused)
    std::string busyPartition;                 // (Busy)
    ErasePlan plan;
    bool allowed() const { return outcome == EraseOutcome::Erased; }
};

// Opens the drive and reads its identify data, nothing else: what runErase would refuse, asked
// before anyone is asked to confirm an erase.
EraseCheck checkErase(const Disk &disk, const EraseOptions &options);

// Runs the erase on disk. progress is told each step as it begins (phase "open", "identify",
// "set password", "erase prepare", "erase unit", "disable password", "sanitize status",
// "sanitize", "format") with done = 0, total = 0, and during a sanitize the drive's
// progress (done out of total = 65536, phase "sanitize"). abort is looked at before the command that
// changes the drive; once that went, the erase runs to its end.
EraseResult runErase(const Disk &disk, const EraseOptions &options, const ProgressFn &progress = {},
                     const AbortFlag *abort = nullptr);

} // namespace core
