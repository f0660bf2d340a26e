// SPDX-License-Identifier: LGPL-2.1-or-later
// SCSI/ATA translation command set (BUS_USB2SATA): one table row per export, one shared path.
#include <cstring>

#include "commands/ata_commands.h"
#include "commands/export_args.h"
#include "commands/sat_commands.h"
#include "core/errorslot.h"
#include "core/log.h"
#include "platform/ata_return.h"
#include "platform/backend.h"
#include "platform/osdevice.h"

namespace ostra::sat {

namespace {

constexpr uint8_t kIn = kFlagFromDevice;
constexpr uint8_t kBlocks = kFlagLengthInBlocks;
constexpr uint8_t kE0 = ata::kDeviceLba;
constexpr uint8_t kAtaStatusErr = 0x01;

// export, protocol, transfer flags, features, sector count, LBA low, LBA mid, LBA high, device, command,
// sector count from length, data
constexpr CommandSpec kCommands[] = {
    {"ostra_scsi_ata_translation_identify_device", kProtoPioDataIn, kIn | kLengthInTransport, 0, 1, 0, 0, 0, kE0,
     ata::kCmdIdentifyDevice, false, Data::In512},
    {"ostra_scsi_ata_translation_smart_read_data", kProtoPioDataIn, kIn | kBlocks | kLengthInSectorCount,
     ata::kSmartReadData, 1, 1, ata::kSmartSignatureMid, ata::kSmartSignatureHigh, kE0, ata::kCmdSmart, false,
     Data::InCaller},
    {"ostra_scsi_ata_translation_data_set_management", kProtoUdmaDataOut, kLengthInTransport, ata::kDsmTrim, 0, 0, 0, 0,
     kE0, ata::kCmdDataSetManagement, true, Data::OutCaller},
    {"ostra_scsi_ata_translation_security_set_password", kProtoPioDataOut, kBlocks | kLengthInSectorCount, 0, 1, 0, 0,
     0, kE0, ata::kCmdSecuritySetPassword, false, Data::OutSecurity},
    {"ostra_scsi_ata_translation_security_erase_perpare", kProtoNonData, 0, 0, 0, 0, 0, 0, kE0,
     ata::kCmdSecurityErasePrepare, false, Data::None},
    {"ostra_scsi_ata_translation_security_erase_unit", kProtoPioDataOut, kBlocks | kLengthInSectorCount, 0, 1, 0, 0, 0,
     kE0, ata::kCmdSecurityEraseUnit, false, Data::OutSecurity},
    // Unlike the other blocks, the power and flush blocks carry E0h in LBA high and 00h in the device
    // register; they go out byte for byte as they always have.
    {"ostra_scsi_ata_translation_flush_cache", kProtoNonData, 0, 0, 0, 0, 0, kE0, 0, ata::kCmdFlushCache, false,
     Data::None},
    {"ostra_scsi_ata_translation_idle_immediate", kProtoNonData, 0, 0, 0, 0, 0, kE0, 0, ata::kCmdIdleImmediate, false,
     Data::None},
    {"ostra_scsi_ata_translation_sleep", kProtoNonData, 0, 0, 0, 0, 0, kE0, 0, ata::kCmdSleep, false, Data::None},
    {"ostra_scsi_ata_translation_standby_immediate", kProtoNonData, 0, 0, 0, 0, 0, kE0, 0, ata::kCmdStandbyImmediate,
     false, Data::None},
    {"ostra_scsi_ata_translation_security_disable_password", kProtoPioDataOut, kBlocks | kLengthInSectorCount, 0, 1, 0,
     0, 0, kE0, ata::kCmdSecurityDisablePassword, false, Data::OutSecurity},
    {"ostra_smart_thresholds", kProtoPioDataIn, kIn | kBlocks | kLengthInSectorCount, ata::kSmartReadThresholds, 1, 1,
     ata::kSmartSignatureMid, ata::kSmartSignatureHigh, kE0, ata::kCmdSmart, false, Data::InCaller},
};

// This catches a missing or extra row but not a wrong order. Two swapped rows would still compile,
// and each export would then send the other's command, so rows and enumerators must be moved
// together.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == static_cast<size_t>(Command::SmartReadThresholds) + 1,
              "one table row per SAT export");

// The security data block of the user password: word 0 = 0 (the user password; for SET PASSWORD
// security level high, for ERASE UNIT a normal erase), the password empty.
void fillUserSecurityDataBlock(uint8_t *block)
{
    // A byte left over from the caller would become part of the control word or the password, so
    // the whole block is cleared.
    std::memset(block, 0, ata::kSecurityDataBlockSize);
}

// For the security commands buf is scratch space: the caller's content is overwritten before
// sending, and the block stays there even if the command fails.
int runExport(Command command, DEVICE_HANDLE handle, unsigned char *buf, int len,
              uint32_t timeoutSec = kCommandTimeoutSec, bool userPassword = false)
{
    const CommandSpec &row = commandSpec(command);
    // Traced before the argument checks, so rejected calls show up too. Variants share the row's
    // name: a timed erase is logged as the plain erase unit export.
    log_trace("%s", row.exportName);
    int argStatus = ST_OK;
    switch (row.data) {
    // The length passed by the caller is not consulted, so buf must have room for a full
    // ata::kBlockSize bytes.
    case Data::In512:
        argStatus = checkRequiredBuffer(buf);
        break;
    // The fill below writes through buf, so the pointer is checked on its own before it is checked
    // together with len.
    case Data::OutSecurity:
        argStatus = checkRequiredBuffer(buf);
        if (argStatus == ST_OK) {
            argStatus = checkCallerBuffer(buf, len);
        }
        break;
    case Data::InCaller:
    case Data::OutCaller:
        argStatus = checkCallerBuffer(buf, len);
        break;
    // These commands move no data, so a null buf with any len is accepted.
    case Data::None:
        break;
    }
    if (argStatus != ST_OK) {
        return argStatus;
    }

    const ScsiCommand cdb = buildCommand(command, len);
    switch (row.data) {
    case Data::In512:
        // Only the first 12 bytes of the 16-byte ScsiCommand form the command block.
        return os_readscsicommand(handle, &zelerror, timeoutSec, &cdb, kCdbLength, buf, ata::kBlockSize);
    case Data::InCaller:
        return os_readscsicommand(handle, &zelerror, timeoutSec, &cdb, kCdbLength, buf, static_cast<uint32_t>(len));
    case Data::OutSecurity:
        // The block must be filled before the write call sends buf.
        if (userPassword) {
            fillUserSecurityDataBlock(buf);
        } else {
            ata::fillSecurityDataBlock(buf);
        }
        return os_writescsicommand(handle, &zelerror, timeoutSec, &cdb, kCdbLength, buf, static_cast<uint32_t>(len));
    case Data::OutCaller:
        return os_writescsicommand(handle, &zelerror, timeoutSec, &cdb, kCdbLength, buf, static_cast<uint32_t>(len));
    case Data::None:
        break;
    }
    // Commands without data also take the write route, with a null buffer and zero length; their
    // flags byte is 0.
    return os_writescsicommand(handle, &zelerror, timeoutSec, &cdb, kCdbLength, nullptr, 0);
}

} // namespace

const CommandSpec &commandSpec(Command command)
{
    // The enumerator is used directly as the index with no range check, so it must be a declared
    // Command. The reference stays valid for the life of the program.
    return kCommands[static_cast<size_t>(command)];
}

ScsiCommand buildCommand(Command command, int len)
{
    const CommandSpec &row = commandSpec(command);
    AtaCmd regs{};
    regs.features = row.features;
    regs.sectorCount = row.sectorCount;
    regs.lbaLow = row.lbaLow;
    regs.lbaMid = row.lbaMid;
    regs.lbaHigh = row.lbaHigh;
    regs.device = row.device;
    regs.command = row.command;
    ScsiCommand cdb = buildPassThrough12(row.protocol, row.flags, regs);
    if (row.sectorCountFromLength && len > 0) {
        cdb.cdb[kByteSectorCount] = static_cast<uint8_t>(static_cast<uint32_t>(len) / ata::kBlockSize);
    }
    return cdb;
}

int smartReadThresholds(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SmartReadThresholds, handle, buf, len);
}

ScsiCommand buildPassThrough12(uint8_t protocol, uint8_t flags, const AtaCmd &regs)
{
    ScsiCommand cdb{};
    cdb.cdb[0] = kOpAtaPassThrough12;
    cdb.cdb[1] = static_cast<uint8_t>(protocol << kProtocolShift);
    cdb.cdb[2] = flags;
    const uint8_t registers[] = {regs.features, regs.sectorCount, regs.lbaLow, regs.lbaMid,
                                 regs.lbaHigh,  regs.device,      regs.command};
    std::memcpy(cdb.cdb + kByteFeatures, registers, sizeof(registers));
    return cdb;
}

ScsiCommand buildPassThrough16(uint8_t protocol, uint8_t flags, const ata::AtaCmdExt &regs)
{
    ScsiCommand cdb{};
    cdb.cdb[0] = kOpAtaPassThrough16;
    cdb.cdb[1] = static_cast<uint8_t>(protocol << kProtocolShift | kExtend);
    cdb.cdb[2] = flags;
    const uint8_t low[] = {regs.regs.features, regs.regs.sectorCount, regs.regs.lbaLow, regs.regs.lbaMid,
                           regs.regs.lbaHigh};
    for (size_t i = 0; i < sizeof(low); ++i) {
        cdb.cdb[3 + 2 * i] = regs.previous[i];
        cdb.cdb[4 + 2 * i] = low[i];
    }
    cdb.cdb[13] = regs.regs.device;
    cdb.cdb[14] = regs.regs.command;
    return cdb;
}

ScsiCommand buildSmartReadLog(uint8_t logAddress, uint8_t count)
{
    return buildPassThrough12(kProtoPioDataIn, kIn | kBlocks | kLengthInSectorCount,
                              ata::buildSmartReadLog(logAddress, count));
}

ScsiCommand buildReadLogExt(uint8_t logAddress, uint16_t page, uint8_t count)
{
    return buildPassThrough16(kProtoPioDataIn, kIn | kBlocks | kLengthInSectorCount,
                              ata::buildReadLogExt(logAddress, page, count));
}

ScsiCommand buildSmartReturnStatus()
{
    return buildPassThrough12(kProtoNonData, kFlagCheckCondition, ata::buildSmartReturnStatus());
}

ScsiCommand buildSmartExecuteOffline(uint8_t subcommand)
{
    return buildPassThrough12(kProtoNonData, 0, ata::buildSmartExecuteOffline(subcommand));
}

int smartExecuteOffline(DEVICE_HANDLE handle, uint8_t subcommand)
{
    log_trace("ostra_ata_self_test");
    const ScsiCommand cdb = buildSmartExecuteOffline(subcommand);
    uint8_t sense[ScsiOutcome::kSenseCapacity] = {};
    uint32_t senseLen = 0;
    const int status = os_writescsicommand_sense(handle, &zelerror, kCommandTimeoutSec, &cdb, kCdbLength, nullptr, 0,
                                                 sense, &senseLen);
    if (status != ERR_DEVICE) {
        return status;
    }
    uint8_t returned[8] = {};
    if (!parseAtaReturn(sense, senseLen, returned) && senseKey(sense, senseLen) == kSenseKeyIllegalRequest) {
        return ERR_NOT_SUPPORTED;
    }
    return ERR_DEVICE;
}

int readLog(DEVICE_HANDLE handle, bool gp, uint8_t logAddress, uint16_t page, uint8_t count, unsigned char *buf)
{
    log_trace("ostra_ata_read_log");
    const uint32_t length = ata::kBlockSize * count;
    if (gp) {
        const ScsiCommand cdb = buildReadLogExt(logAddress, page, count);
        return os_readscsicommand(handle, &zelerror, kCommandTimeoutSec, &cdb, kCdbLength16, buf, length);
    }
    const ScsiCommand cdb = buildSmartReadLog(logAddress, count);
    return os_readscsicommand(handle, &zelerror, kCommandTimeoutSec, &cdb, kCdbLength, buf, length);
}

int smartReturnStatus(DEVICE_HANDLE handle, int *failing)
{
    log_trace("ostra_smart_return_status");
    const ScsiCommand cdb = buildSmartReturnStatus();
    uint8_t sense[ScsiOutcome::kSenseCapacity] = {};
    uint32_t senseLen = 0;
    // With CK_COND a translator ends even a good command with CHECK CONDITION and the registers.
    const int status = os_writescsicommand_sense(handle, &zelerror, kCommandTimeoutSec, &cdb, kCdbLength, nullptr, 0,
                                                 sense, &senseLen);
    if (status != ST_OK && status != ERR_DEVICE) {
        return status;
    }
    uint8_t returned[8] = {};
    if (!parseAtaReturn(sense, senseLen, returned)) {
        return ERR_NOT_SUPPORTED; // a translator that gives no ATA status return
    }
    AtaCmd regs{};
    std::memcpy(&regs, returned, sizeof(regs));
    if ((regs.command & kAtaStatusErr) != 0) {
        return ERR_DEVICE;
    }
    switch (ata::smartVerdict(regs.lbaMid, regs.lbaHigh)) {
    case ata::SmartVerdict::Passed:
        *failing = 0;
        return ST_OK;
    case ata::SmartVerdict::Exceeded:
        *failing = 1;
        return ST_OK;
    case ata::SmartVerdict::Unknown:
        break;
    }
    return ERR_NOT_SUPPORTED;
}

} // namespace ostra::sat

using ostra::sat::Command;
using ostra::sat::runExport;

extern "C" {

OSTRA_API int ostra_scsi_ata_translation_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::IdentifyDevice, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_smart_read_data(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SmartReadData, handle, buf, len);
}

// len sets both the transfer size and the sector count. Each 512-byte block holds 64 range
// entries, which ostra_opsata_data_set_managment_Buf can fill.
OSTRA_API int ostra_scsi_ata_translation_data_set_management(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::DataSetManagement, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_security_set_password(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecuritySetPassword, handle, buf, len);
}

// The ATA standard requires this command directly before SECURITY ERASE UNIT; without it the drive
// aborts the erase.
OSTRA_API int ostra_scsi_ata_translation_security_erase_perpare(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityErasePrepare, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_security_erase_unit(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityEraseUnit, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_security_erase_unit_timed(DEVICE_HANDLE handle, unsigned char *buf, int len,
                                                                   int timeoutSec)
{
    // Rejected before the conversion to unsigned, where -1 would turn into a timeout of 4294967295
    // seconds.
    if (timeoutSec <= 0) {
        return ERR_RANGE;
    }
    return runExport(Command::SecurityEraseUnit, handle, buf, len, static_cast<uint32_t>(timeoutSec));
}

OSTRA_API int ostra_scsi_ata_translation_security_disable_password(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityDisablePassword, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_security_user(DEVICE_HANDLE handle, int command, unsigned char *buf, int len,
                                                       int timeoutSec)
{
    if (timeoutSec <= 0) {
        return ERR_RANGE;
    }
    Command which;
    // command is the ATA opcode, not a Command value. Only the three opcodes whose rows send a
    // security block are accepted, because the user-password choice has no effect on other rows;
    // each path sets which or returns.
    switch (command) {
    case ostra::ata::kCmdSecuritySetPassword:
        which = Command::SecuritySetPassword;
        break;
    case ostra::ata::kCmdSecurityEraseUnit:
        which = Command::SecurityEraseUnit;
        break;
    case ostra::ata::kCmdSecurityDisablePassword:
        which = Command::SecurityDisablePassword;
        break;
    default:
        return ERR_RANGE;
    }
    return runExport(which, handle, buf, len, static_cast<uint32_t>(timeoutSec), true);
}

OSTRA_API int ostra_scsi_ata_translation_flush_cache(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::FlushCache, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_idle_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::IdleImmediate, handle, buf, len);
}

// Under the ATA standard a sleeping drive responds again only after a reset, so later commands on
// this handle may fail until then.
OSTRA_API int ostra_scsi_ata_translation_sleep(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::Sleep, handle, buf, len);
}

OSTRA_API int ostra_scsi_ata_translation_standby_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::StandbyImmediate, handle, buf, len);
}

} // extern "C"
