// SPDX-License-Identifier: GPL-3.0-or-later
#include "erase.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "busy.h"
#include "drive_handle.h"
#include "ostraAPI.h"

namespace core {

namespace {

constexpr int kAtaBlock = 512;
constexpr int kNvmeIdentifyBytes = 4096;
constexpr int kSanitizeLogBytes = 512;
constexpr int kCommandSeconds = 30;
// ATA security command codes.
constexpr int kSecuritySetPassword = 0xF1;
constexpr int kSecurityEraseUnit = 0xF4;
constexpr int kSecurityDisablePassword = 0xF6;

// NVMe identify controller fields.
constexpr int kOacs = 256;    // bit 1: format NVM
constexpr int kSanicap = 328; // bit 0 crypto erase, bit 1 block erase, bit 2 overwrite
constexpr int kFna = 524;     // bit 0 format, bit 1 secure erase, of every namespace; bit 2 crypto erase
constexpr int kNn = 516;      // number of namespaces
// NVMe identify namespace fields.
constexpr int kFlbas = 26;
constexpr int kDps = 29;

// Sanitize actions, format secure erase settings.
constexpr int kSanitizeBlockErase = 2;
constexpr int kSanitizeOverwrite = 3;
constexpr int kSanitizeCryptoErase = 4;
constexpr int kFormatUserDataErase = 1;
constexpr int kFormatCryptoErase = 2;
constexpr uint32_t kSanitizeProgressUnits = 65536;
constexpr unsigned kDefaultSanitizeWaitSeconds = 6 * 3600;
// The host's wait for a format: five minutes, and a second more for every GiB, at most three hours.
// A host that stops waiting has the controller reset, which aborts the format.
constexpr uint64_t kFormatBaseSeconds = 300;
constexpr uint64_t kFormatMaxSeconds = 3 * 3600;
// Status log reads that may fail in a row before the flow gives up following a sanitize.
constexpr int kStatusReadAttempts = 3;

uint32_t le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool isNvme(int busType)
{
    return busType == BUS_NVME || busType == BUS_USB2NVME;
}

class Steps {
public:
    explicit Steps(const ProgressFn &progress) : progress_(progress) {}
    void begin(const char *phase) const { report(0, 0, phase); }
    void report(uint64_t done, uint64_t total, const char *phase) const
    {
        if (progress_) {
            Progress p;
            p.done = done;
            p.total = total;
            p.phase = phase;
            progress_(p);
        }
    }

private:
    const ProgressFn &progress_;
};

bool aborted(const AbortFlag *abort)
{
    return abort != nullptr && abort->requested();
}

bool readAtaIdentify(DEVICE_HANDLE handle, std::array<unsigned char, kAtaBlock> &identify)
{
    return ostra_scsi_ata_translation_identify_device(handle, identify.data(), kAtaBlock) == ST_OK;
}

// The NVMe plan from the drive: identify controller, the namespace id, identify namespace.
ErasePlan readNvmePlan(DEVICE_HANDLE handle, int busType)
{
    ErasePlan plan;
    std::vector<unsigned char> controller(kNvmeIdentifyBytes, 0);
    const int identified =
        busType == BUS_NVME
            ? ostra_opnvme_admin_identify_device(handle, controller.data(), kNvmeIdentifyBytes)
            : ostra_scsi_nvme_translation_identify_device(handle, controller.data(), kNvmeIdentifyBytes);
    if (identified != ST_OK) {
        plan.refusal = EraseRefusal::IdentifyFailed;
        return plan;
    }
    uint32_t nsid = 0;
    const int named = ostra_nvme_namespace_id(handle, busType, &nsid);
    if (named == ERR_NOT_SUPPORTED) {
        plan.refusal = EraseRefusal::Unsupported;
        return plan;
    }
    std::vector<unsigned char> ns(kNvmeIdentifyBytes, 0);
    if (named != ST_OK) {
        plan.refusal = EraseRefusal::IdentifyFailed;
        return plan;
    }
    const int nsStatus = ostra_nvme_identify_namespace(handle, busType, nsid, ns.data(), kNvmeIdentifyBytes);
    if (nsStatus != ST_OK) {
        plan.refusal = nsStatus == ERR_NOT_SUPPORTED ? EraseRefusal::Unsupported : EraseRefusal::IdentifyFailed;
        return plan;
    }
    return planNvmeErase(controller.data(), ns.data(), nsid);
}

SanitizeState sanitizeStateOf(const unsigned char *log)
{
    switch (le16(log + 2) & 0x7) {
    case 0:
        return SanitizeState::NeverSanitized;
    case 1:
        return SanitizeState::Completed;
    case 2:
        return SanitizeState::InProgress;
    case 3:
        return SanitizeState::Failed;
    case 4:
        return SanitizeState::CompletedNoDeallocate;
    default:
        return SanitizeState::Unknown;
    }
}

// The method of the sanitize the status log tells of (SCDW10 bits 2:0, the action it was started
// with); None for an action the log does not name.
EraseMethod sanitizeMethodOf(const unsigned char *log)
{
    switch (le32(log + 4) & 0x7) {
    case kSanitizeBlockErase:
        return EraseMethod::SanitizeBlock;
    case kSanitizeOverwrite:
        return EraseMethod::SanitizeOverwrite;
    case kSanitizeCryptoErase:
        return EraseMethod::SanitizeCrypto;
    default:
        return EraseMethod::None;
    }
}

int sanitizeActionOf(EraseMethod method)
{
    return method == EraseMethod::SanitizeCrypto      ? kSanitizeCryptoErase
           : method == EraseMethod::SanitizeOverwrite ? kSanitizeOverwrite
                                                      : kSanitizeBlockErase;
}

// An erase that reaches every namespace of the controller is refused when another of them (a listed
// drive) holds the system or is in use; the free ones are claimed, and held in claims until the
// erase ends, so that none is mounted meanwhile. False with result set when refused.
bool claimOtherNamespaces(const Disk &disk, const EraseOptions &options, std::vector<DriveClaim> &claims,
                          EraseResult &result)
{
    DiskInfo listed[OSTRA_MAX_DISKS] = {};
    int count = 0;
    if (ostra_get_alldiskinfo(&count, listed) != ST_OK) {
        // The other namespaces are not known: nothing is sent that might reach them.
        result.outcome = EraseOutcome::CommandFailed;
        result.failedExport = "ostra_get_alldiskinfo";
        return false;
    }
    for (int i = 0; i < std::min(count, OSTRA_MAX_DISKS); ++i) {
        const DiskInfo &other = listed[i];
        if (other.diskNumber == disk.number) {
            continue;
        }
        int same = 0;
        if (ostra_same_controller(disk.path.c_str(), other.diskPath, &same) != ST_OK) {
            result.outcome = EraseOutcome::CommandFailed;
            result.failedExport = "ostra_same_controller";
            return false;
        }
        if (same == 0) {
            continue;
        }
        result.otherNamespace = other.diskNumber;
        if (other.diskNumber == options.systemDiskNumber) {
            result.otherNamespaceIsSystem = true;
            result.outcome = EraseOutcome::NamespaceInUse;
            return false;
        }
        DriveClaim claim = claimDrive(other.diskPath);
        if (claim.isBusy()) {
            result.busyPartition = claim.busy;
            result.outcome = EraseOutcome::NamespaceInUse;
            return false;
        }
        result.otherNamespace = -1;
        claims.push_back(std::move(claim));
    }
    return true;
}

unsigned percentOf(uint32_t sprog)
{
    return static_cast<unsigned>(static_cast<uint64_t>(sprog) * 100 / kSanitizeProgressUnits);
}

// The drive's estimate of a sanitize's time in seconds (the status log's), 0 when it gives none.
uint32_t sanitizeEstimate(const unsigned char *log, int action)
{
    const int offset = action == kSanitizeCryptoErase ? 16 : action == kSanitizeBlockErase ? 12 : 8;
    const uint32_t seconds = le32(log + offset);
    return seconds == 0xFFFFFFFFu ? 0 : seconds;
}

// Follows a sanitize through the status log until it is no longer in progress or the wait is over.
void followSanitize(DEVICE_HANDLE handle, int busType, int action, const EraseOptions &options, const Steps &steps,
                    EraseResult &result)
{
    std::array<unsigned char, kSanitizeLogBytes> log{};
    const auto started = std::chrono::steady_clock::now();
    std::chrono::seconds wait(options.sanitizeWaitSeconds != 0 ? options.sanitizeWaitSeconds
                                                               : kDefaultSanitizeWaitSeconds);
    bool estimated = false;
    int failedReads = 0;
    for (;;) {
        if (ostra_nvme_sanitize_status(handle, busType, log.data(), kSanitizeLogBytes) != ST_OK) {
            if (++failedReads >= kStatusReadAttempts) {
                result.outcome = EraseOutcome::CommandFailed;
                result.failedExport = "ostra_nvme_sanitize_status";
                return;
            }
        } else {
            failedReads = 0;
            result.sanitize = sanitizeStateOf(log.data());
            if (result.sanitize != SanitizeState::InProgress && result.sanitize != SanitizeState::NeverSanitized) {
                break;
            }
            if (result.sanitize == SanitizeState::InProgress) {
                const uint32_t sprog = le16(log.data());
                result.sanitizePercent = percentOf(sprog);
                steps.report(sprog, kSanitizeProgressUnits, "sanitize");
                if (!estimated && sanitizeEstimate(log.data(), action) != 0) {
                    // Twice the drive's estimate and a minute more, never less than the default.
                    estimated = true;
                    wait =
                        std::max(wait, std::chrono::seconds(2 * uint64_t{sanitizeEstimate(log.data(), action)} + 60));
                }
            }
        }
        if (std::chrono::steady_clock::now() - started > wait) {
            result.outcome = EraseOutcome::Unfinished;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.pollMilliseconds));
    }
    switch (result.sanitize) {
    case SanitizeState::Completed:
    case SanitizeState::CompletedNoDeallocate:
        result.sanitizePercent = 100;
        steps.report(kSanitizeProgressUnits, kSanitizeProgressUnits, "sanitize");
        result.outcome = EraseOutcome::Erased;
        return;
    default:
        result.outcome = EraseOutcome::CommandFailed;
        result.failedExport = "ostra_nvme_sanitize (the drive's status log reports the sanitize failed)";
        return;
    }
}

// The NVMe erase on the open handle, once the drive is claimed and opened.
void runNvmeErase(DEVICE_HANDLE handle, const Disk &disk, const EraseOptions &options, const Steps &steps,
                  const AbortFlag *abort, EraseResult &result)
{
    steps.begin("identify");
    const ErasePlan plan = readNvmePlan(handle, disk.busType);
    result.method = plan.method;
    result.allNamespaces = plan.allNamespaces;
    if (plan.refusal != EraseRefusal::None) {
        result.refusal = plan.refusal;
        result.outcome = EraseOutcome::Refused;
        return;
    }
    std::vector<DriveClaim> otherNamespaces;
    if (plan.allNamespaces && !claimOtherNamespaces(disk, options, otherNamespaces, result)) {
        return;
    }
    const bool sanitizing = plan.method == EraseMethod::SanitizeCrypto || plan.method == EraseMethod::SanitizeBlock;
    const int action = sanitizeActionOf(plan.method);
    if (sanitizing) {
        // A sanitize that a power loss cut off starts again on its own when the drive comes up: it is
        // followed to its end instead of sending another, which the drive would refuse. It runs with
        // the action it was started with, which the log names, not the one planned here.
        steps.begin("sanitize status");
        std::array<unsigned char, kSanitizeLogBytes> log{};
        if (ostra_nvme_sanitize_status(handle, disk.busType, log.data(), kSanitizeLogBytes) == ST_OK &&
            sanitizeStateOf(log.data()) == SanitizeState::InProgress) {
            result.resumedSanitize = true;
            const EraseMethod running = sanitizeMethodOf(log.data());
            result.method = running != EraseMethod::None ? running : plan.method;
            steps.begin("sanitize");
            followSanitize(handle, disk.busType, sanitizeActionOf(result.method), options, steps, result);
            return;
        }
    }
    if (aborted(abort)) {
        result.outcome = EraseOutcome::Stopped;
        return;
    }
    if (sanitizing) {
        steps.begin("sanitize");
        // No unrestricted exit: a drive whose sanitize fails stays in its failure mode until a
        // sanitize completes, rather than being handed back with part of its data.
        if (ostra_nvme_sanitize(handle, disk.busType, action, 0) != ST_OK) {
            result.outcome = EraseOutcome::CommandFailed;
            result.failedExport = "ostra_nvme_sanitize";
            return;
        }
        followSanitize(handle, disk.busType, action, options, steps, result);
        return;
    }
    steps.begin("format");
    const uint64_t gib = disk.size >> 30;
    const int timeout = static_cast<int>(std::min(kFormatMaxSeconds, kFormatBaseSeconds + gib));
    const int ses = plan.method == EraseMethod::FormatCrypto ? kFormatCryptoErase : kFormatUserDataErase;
    if (ostra_nvme_format(handle, disk.busType, plan.nsid, plan.flbas, plan.dps, ses, timeout) != ST_OK) {
        result.outcome = EraseOutcome::CommandFailed;
        result.failedExport = "ostra_nvme_format";
        return;
    }
    result.outcome = EraseOutcome::Erased;
}

// The ATA security erase on the open handle.
void runAtaErase(DEVICE_HANDLE handle, const Steps &steps, const AbortFlag *abort, EraseResult &result)
{
    // The security word decides before anything is sent that changes the drive: security
    // supported, not enabled, not locked, not frozen. The erase time it reports sets how long to
    // wait for the erase.
    steps.begin("identify");
    std::array<unsigned char, kAtaBlock> identify{};
    result.refusal =
        readAtaIdentify(handle, identify) ? securityWordRefusal(identify.data()) : EraseRefusal::IdentifyFailed;
    if (result.refusal != EraseRefusal::None) {
        result.outcome = EraseOutcome::Refused;
        return;
    }
    result.method = EraseMethod::AtaSecurityErase;
    if (aborted(abort)) {
        result.outcome = EraseOutcome::Stopped;
        return;
    }
    const int eraseTimeout = ostra_security_erase_timeout(identify.data(), 0);

    // A drive enables security only for a user password, and erases only with security enabled:
    // the empty user password is set, then used for the erase, which clears it again.
    std::array<unsigned char, kAtaBlock> buffer{};
    struct Stage {
        const char *step;
        const char *exportName;
        std::function<int()> call;
    };
    const Stage stages[] = {
        {"set password", "ostra_scsi_ata_translation_security_user (SECURITY SET PASSWORD)",
         [&] {
             return ostra_scsi_ata_translation_security_user(handle, kSecuritySetPassword, buffer.data(), kAtaBlock,
                                                             kCommandSeconds);
         }},
        {"erase prepare", "ostra_scsi_ata_translation_security_erase_perpare",
         [&] { return ostra_scsi_ata_translation_security_erase_perpare(handle, buffer.data(), kAtaBlock); }},
        {"erase unit", "ostra_scsi_ata_translation_security_user (SECURITY ERASE UNIT)",
         [&] {
             return ostra_scsi_ata_translation_security_user(handle, kSecurityEraseUnit, buffer.data(), kAtaBlock,
                                                             eraseTimeout);
         }},
    };
    for (std::size_t i = 0; i < sizeof stages / sizeof stages[0]; ++i) {
        steps.begin(stages[i].step);
        buffer.fill(0);
        if (stages[i].call() == ST_OK) {
            continue;
        }
        result.outcome = EraseOutcome::CommandFailed;
        result.failedExport = stages[i].exportName;
        if (i > 0) {
            // The password is set: take it back, or the drive locks at its next power-up.
            steps.begin("disable password");
            buffer.fill(0);
            result.passwordLeftSet =
                ostra_scsi_ata_translation_security_user(handle, kSecurityDisablePassword, buffer.data(), kAtaBlock,
                                                         kCommandSeconds) != ST_OK;
        }
        return;
    }
    result.outcome = EraseOutcome::Erased;
}

} // namespace

const char *eraseMethodName(EraseMethod method)
{
    switch (method) {
    case EraseMethod::AtaSecurityErase:
        return "ATA security erase";
    case EraseMethod::SanitizeCrypto:
        return "sanitize, crypto erase";
    case EraseMethod::SanitizeBlock:
        return "sanitize, block erase";
    case EraseMethod::SanitizeOverwrite:
        return "sanitize, overwrite";
    case EraseMethod::FormatCrypto:
        return "format, cryptographic erase";
    case EraseMethod::FormatUserData:
        return "format, user data erase";
    case EraseMethod::None:
        break;
    }
    return "none";
}

ErasePlan planNvmeErase(const unsigned char *controller, const unsigned char *ns, uint32_t nsid)
{
    ErasePlan plan;
    plan.nsid = nsid;
    plan.namespaceCount = le32(controller + kNn);
    plan.flbas = ns[kFlbas];
    plan.dps = ns[kDps];
    const uint32_t sanicap = le32(controller + kSanicap);
    const unsigned fna = controller[kFna];
    const bool formats = (le16(controller + kOacs) & 0x2) != 0;
    if ((sanicap & 0x1) != 0) {
        plan.method = EraseMethod::SanitizeCrypto;
    } else if ((sanicap & 0x2) != 0) {
        plan.method = EraseMethod::SanitizeBlock;
    } else if (formats) {
        plan.method = (fna & 0x4) != 0 ? EraseMethod::FormatCrypto : EraseMethod::FormatUserData;
    } else {
        plan.refusal = EraseRefusal::NoNvmeMethod;
        return plan;
    }
    // A sanitize works on the whole controller; a format with a secure erase reaches every namespace
    // when FNA says the format (bit 0) or the secure erase (bit 1) does.
    plan.allNamespaces =
        plan.method == EraseMethod::SanitizeCrypto || plan.method == EraseMethod::SanitizeBlock || (fna & 0x3) != 0;
    return plan;
}

EraseRefusal securityWordRefusal(const unsigned char *identify)
{
    const unsigned word = identify[2 * 128] | (identify[2 * 128 + 1] << 8);
    if ((word & 0x0001) == 0) {
        return EraseRefusal::NoSecurity;
    }
    if ((word & 0x0008) != 0) {
        return EraseRefusal::Frozen;
    }
    if ((word & 0x0014) != 0) { // locked, or the unlock attempts are used up
        return EraseRefusal::Locked;
    }
    if ((word & 0x0002) != 0) {
        return EraseRefusal::PasswordSet;
    }
    return EraseRefusal::None;
}

EraseRefusal busRefusal(int busType)
{
    return busType == BUS_SATA || busType == BUS_USB2SATA || busType == 0 || isNvme(busType)
               ? EraseRefusal::None
               : EraseRefusal::NotSupportedBus;
}

ErasePlan probeErase(const Disk &disk)
{
    ErasePlan plan;
    plan.refusal = busRefusal(disk.busType);
    if (plan.refusal != EraseRefusal::None) {
        return plan;
    }
    DriveHandle handle;
    if (handle.open(disk.path.c_str()) != ST_OK) {
        plan.refusal = EraseRefusal::IdentifyFailed;
        return plan;
    }
    if (isNvme(disk.busType)) {
        return readNvmePlan(handle.get(), disk.busType);
    }
    std::array<unsigned char, kAtaBlock> identify{};
    plan.refusal =
        readAtaIdentify(handle.get(), identify) ? securityWordRefusal(identify.data()) : EraseRefusal::IdentifyFailed;
    if (plan.refusal == EraseRefusal::None) {
        plan.method = EraseMethod::AtaSecurityErase;
    }
    return plan;
}

namespace {

// The refusals that come before any command: the system disk, the bus, a partition in use. On
// none, claim holds the drive (or nothing, where the platform has no exclusive open).
bool refusedUpFront(const Disk &disk, const EraseOptions &options, EraseOutcome &outcome, EraseRefusal &refusal,
                    std::string &busyPartition, DriveClaim &claim)
{
    if (disk.number == options.systemDiskNumber) {
        outcome = EraseOutcome::SystemDisk;
        return true;
    }
    refusal = busRefusal(disk.busType);
    if (refusal != EraseRefusal::None) {
        outcome = EraseOutcome::Refused;
        return true;
    }
    claim = claimDrive(disk.path);
    if (claim.isBusy()) {
        busyPartition = claim.busy;
        outcome = EraseOutcome::Busy;
        return true;
    }
    return false;
}

} // namespace

EraseCheck checkErase(const Disk &disk, const EraseOptions &options)
{
    EraseCheck check;
    {
        DriveClaim claim;
        if (refusedUpFront(disk, options, check.outcome, check.refusal, check.busyPartition, claim)) {
            return check;
        }
    } // the claim is let go before the identify's own open
    check.plan = probeErase(disk);
    if (check.plan.refusal != EraseRefusal::None) {
        check.outcome = EraseOutcome::Refused;
        check.refusal = check.plan.refusal;
    }
    return check;
}

EraseResult runErase(const Disk &disk, const EraseOptions &options, const ProgressFn &progress, const AbortFlag *abort)
{
    const Steps steps(progress);
    EraseResult result;
    DriveClaim claim;
    if (refusedUpFront(disk, options, result.outcome, result.refusal, result.busyPartition, claim)) {
        return result;
    }

    steps.begin("open");
    DriveHandle handle = std::move(claim.handle);
    if (!handle.valid() && handle.open(disk.path.c_str()) != ST_OK) {
        result.outcome = EraseOutcome::OpenFailed;
        return result;
    }
    if (isNvme(disk.busType)) {
        runNvmeErase(handle.get(), disk, options, steps, abort, result);
    } else {
        runAtaErase(handle.get(), steps, abort, result);
    }
    if (result.outcome == EraseOutcome::Erased) {
        // The old partition table is gone: the system's view of the disk follows.
        result.tableReloaded = ostra_reload_partition_table(handle.get()) == ST_OK;
    }
    return result;
}

} // namespace core
