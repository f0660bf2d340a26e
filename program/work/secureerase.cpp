// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/secureerase.h"

#include <QByteArray>
#include <QDebug>
#include <array>

#include "ostraAPI.h"

namespace {

constexpr int kBlock = 512;
constexpr int kCommandSeconds = 30;
// ATA security command codes.
constexpr int kSecuritySetPassword = 0xF1;
constexpr int kSecurityEraseUnit = 0xF4;
constexpr int kSecurityDisablePassword = 0xF6;

// An open handle that is closed on every way out.
class Handle {
public:
    // Takes over claimed when it is open, else opens path.
    Handle(const QByteArray &path, DEVICE_HANDLE claimed) : handle_(claimed)
    {
        opened_ = handle_ != OSTRA_INVALID_HANDLE || ostra_open_file(path.constData(), &handle_) == ST_OK;
    }
    ~Handle()
    {
        if (opened_) {
            ostra_close_file(handle_);
        }
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool opened() const { return opened_; }
    DEVICE_HANDLE get() const { return handle_; }

private:
    DEVICE_HANDLE handle_{};
    bool opened_ = false;
};

// The clone's busy rule: the library's exclusive open, refused while a partition of the drive is
// mounted or held, or while another exclusive open (in any process) holds the drive. Claimed is the
// handle, held for the whole erase; busy names what is in use. A platform without the exclusive open
// leaves both empty, and the erase opens the drive as usual.
struct Claim {
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    QString busy;
};

Claim claimDrive(const QByteArray &path)
{
    Claim claim;
    char busy[64] = {};
    const int status = ostra_open_disk_exclusive(path.constData(), &claim.handle, busy, sizeof busy);
    if (status == ERR_BUSY) {
        claim.busy = busy[0] != '\0' ? QString::fromLocal8Bit(busy) : QString::fromUtf8(path);
    }
    if (status != ST_OK) {
        claim.handle = OSTRA_INVALID_HANDLE;
    }
    return claim;
}

} // namespace

EraseRefusal busRefusal(int busType)
{
    return busType == BUS_NVME || busType == BUS_USB2NVME ||
                   (busType != BUS_SATA && busType != BUS_USB2SATA && busType != 0)
               ? EraseRefusal::NotSupportedBus
               : EraseRefusal::None;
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

namespace {

bool readIdentify(DEVICE_HANDLE handle, std::array<unsigned char, kBlock> &identify)
{
    return ostra_scsi_ata_translation_identify_device(handle, identify.data(), kBlock) == ST_OK;
}

} // namespace

EraseRefusal probeErase(const DiskTarget &target)
{
    const EraseRefusal bus = busRefusal(target.busType);
    if (bus != EraseRefusal::None) {
        return bus;
    }
    Handle handle(target.diskPath, OSTRA_INVALID_HANDLE);
    std::array<unsigned char, kBlock> identify{};
    if (!handle.opened() || !readIdentify(handle.get(), identify)) {
        return EraseRefusal::IdentifyFailed;
    }
    return securityWordRefusal(identify.data());
}

QString systemDiskEraseText()
{
    return QStringLiteral("系统盘不能进行安全擦除");
}

EraseResult runSecureErase(const DiskTarget &target, const std::function<void(const char *)> &step)
{
    auto tell = [&step](const char *name) {
        if (step) {
            step(name);
        }
    };
    EraseResult result;
    if (target.diskNumber == target.systemDiskNumber) {
        result.outcome = EraseOutcome::SystemDisk;
        return result;
    }
    result.refusal = busRefusal(target.busType);
    if (result.refusal != EraseRefusal::None) {
        result.outcome = EraseOutcome::Refused;
        return result;
    }

    const Claim claim = claimDrive(target.diskPath);
    if (!claim.busy.isEmpty()) {
        result.busyPartition = claim.busy;
        result.outcome = EraseOutcome::Busy;
        return result;
    }

    tell("open");
    Handle handle(target.diskPath, claim.handle);
    if (!handle.opened()) {
        result.outcome = EraseOutcome::OpenFailed;
        return result;
    }

    // The security word decides before anything is sent that changes the drive: security
    // supported, not enabled, not locked, not frozen. The erase time it reports sets how long to
    // wait for the erase.
    tell("identify");
    std::array<unsigned char, kBlock> identify{};
    result.refusal =
        readIdentify(handle.get(), identify) ? securityWordRefusal(identify.data()) : EraseRefusal::IdentifyFailed;
    if (result.refusal != EraseRefusal::None) {
        result.outcome = EraseOutcome::Refused;
        return result;
    }
    const int eraseTimeout = ostra_security_erase_timeout(identify.data(), 0);

    // A drive enables security only for a user password, and erases only with security enabled:
    // the empty user password is set, then used for the erase, which clears it again.
    std::array<unsigned char, kBlock> buffer{};
    struct Stage {
        const char *step;
        const char *exportName;
        std::function<int()> call;
    };
    const Stage stages[] = {
        {"set password", "ostra_scsi_ata_translation_security_user (SECURITY SET PASSWORD)",
         [&] {
             return ostra_scsi_ata_translation_security_user(handle.get(), kSecuritySetPassword, buffer.data(), kBlock,
                                                             kCommandSeconds);
         }},
        {"erase prepare", "ostra_scsi_ata_translation_security_erase_perpare",
         [&] { return ostra_scsi_ata_translation_security_erase_perpare(handle.get(), buffer.data(), kBlock); }},
        {"erase unit", "ostra_scsi_ata_translation_security_user (SECURITY ERASE UNIT)",
         [&] {
             return ostra_scsi_ata_translation_security_user(handle.get(), kSecurityEraseUnit, buffer.data(), kBlock,
                                                             eraseTimeout);
         }},
    };
    for (std::size_t i = 0; i < sizeof stages / sizeof stages[0]; ++i) {
        tell(stages[i].step);
        buffer.fill(0);
        if (stages[i].call() == ST_OK) {
            continue;
        }
        result.outcome = EraseOutcome::CommandFailed;
        result.failedExport = QString::fromLatin1(stages[i].exportName);
        if (i > 0) {
            // The password is set: take it back, or the drive locks at its next power-up.
            tell("disable password");
            buffer.fill(0);
            result.passwordLeftSet =
                ostra_scsi_ata_translation_security_user(handle.get(), kSecurityDisablePassword, buffer.data(), kBlock,
                                                         kCommandSeconds) != ST_OK;
        }
        return result;
    }
    result.outcome = EraseOutcome::Erased;
    return result;
}
