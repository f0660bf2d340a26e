// SPDX-License-Identifier: LGPL-2.1-or-later
// ATA command set over ATA pass-through (BUS_SATA): one table row per export, one shared path.
#include <algorithm>
#include <cstring>

#include "commands/ata_commands.h"
#include "commands/export_args.h"
#include "commands/vendor_channel.h"
#include "core/errorslot.h"
#include "core/log.h"
#include "platform/osdevice.h"

namespace ostra::ata {

namespace {

// export, features, LBA mid, LBA high, device, command, sector count from length, transport, data
constexpr CommandSpec kCommands[] = {
    {"ostra_opsata_ata_cfa_erase_sectors", 0, 0, 0, 0, kCmdCfaEraseSectors, false, Transport::DataIn,
     Buffer::CallerLength},
    {"ostra_opsata_ata_cfa_request_extended_error_code", 0, 0, 0, 0, kCmdCfaRequestExtendedErrorCode, false,
     Transport::DataIn, Buffer::CallerLength},
    {"ostra_opsata_ata_data_set_management", kDsmTrim, 0, 0, 0, kCmdDataSetManagement, true, Transport::DataOut,
     Buffer::CallerLength},
    {"ostra_opsata_ata_device_reset", 0, 0, 0, 0, kCmdDeviceReset, false, Transport::DataOut, Buffer::CallerLength},
    {"ostra_opsata_ata_flush_cache", 0, 0, 0, 0, kCmdFlushCache, false, Transport::DataIn, Buffer::CallerLength},
    {"ostra_opsata_ata_identify_device", 0, 0, 0, 0, kCmdIdentifyDevice, false, Transport::DataIn, Buffer::Fixed512},
    {"ostra_opsata_ata_idle_immediate", 0, 0, 0, 0, kCmdIdleImmediate, false, Transport::DataIn, Buffer::CallerLength},
    // Erase prepare has no data phase, yet it goes out with the caller's 512 bytes by the data-out transport.
    {"ostra_opsata_ata_security_erase_perpare", 0, 0, 0, kDeviceLba, kCmdSecurityErasePrepare, false,
     Transport::DataOut, Buffer::Fixed512},
    {"ostra_opsata_ata_security_erase_unit", 0, 0, 0, kDeviceLba, kCmdSecurityEraseUnit, false, Transport::DataOut,
     Buffer::SecurityBlock},
    {"ostra_opsata_ata_security_set_password", 0, 0, 0, kDeviceLba, kCmdSecuritySetPassword, false, Transport::DataOut,
     Buffer::SecurityBlock},
    // Unlock sends the password block the caller built.
    {"ostra_opsata_ata_security_unlock", 0, 0, 0, 0, kCmdSecurityUnlock, false, Transport::DataOut, Buffer::Fixed512},
    {"ostra_opsata_ata_sleep", 0, 0, 0, 0, kCmdSleep, false, Transport::DataOut, Buffer::CallerLength},
    {"ostra_opsata_ata_smart", kSmartReadData, kSmartSignatureMid, kSmartSignatureHigh, 0, kCmdSmart, false,
     Transport::DataIn, Buffer::CallerLength},
    {"ostra_opsata_ata_standby_immediate", 0, 0, 0, 0, kCmdStandbyImmediate, false, Transport::DataIn,
     Buffer::CallerLength},
    {"ostra_smart_thresholds", kSmartReadThresholds, kSmartSignatureMid, kSmartSignatureHigh, 0, kCmdSmart, false,
     Transport::DataIn, Buffer::CallerLength},
};

// A Command value is used directly as the row index, so the rows must keep the order of the
// enumerators. The check relies on SmartReadThresholds staying the last enumerator, and it catches
// a missing or surplus row but not two swapped ones.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == static_cast<size_t>(Command::SmartReadThresholds) + 1,
              "one table row per ATA export");

// The table's transport picks the platform call; both get the same register block, the shared
// error slot zelerror and the fixed kCommandTimeoutSec, and the platform status goes back
// unchanged.
int sendBlock(Transport transport, DEVICE_HANDLE handle, AtaCmd *cmd, uint8_t *buf, uint32_t len)
{
    return transport == Transport::DataIn
               ? os_readatacommand(handle, &zelerror, kCommandTimeoutSec, cmd, sizeof(*cmd), buf, len)
               : os_writeatacommand(handle, &zelerror, kCommandTimeoutSec, cmd, sizeof(*cmd), buf, len);
}

// The shared path of the exports: look up the row, check the arguments, build the registers,
// settle the data length, send. A failed check returns before buf is touched or anything reaches
// the drive.
int runExport(Command command, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    const CommandSpec &row = commandSpec(command);
    log_trace("%s", row.exportName);
    // Only CallerLength rows check len. The other two kinds ignore it and transfer 512 bytes, so
    // buf must hold that many even when a smaller len is passed.
    const int argStatus = row.buffer == Buffer::CallerLength ? checkCallerBuffer(buf, len) : checkRequiredBuffer(buf);
    if (argStatus != ST_OK) {
        return argStatus;
    }
    AtaCmd cmd = buildCommand(command, len);
    uint32_t length = kBlockSize;
    switch (row.buffer) {
    case Buffer::CallerLength:
        length = static_cast<uint32_t>(len);
        break;
    case Buffer::Fixed512:
        break;
    case Buffer::SecurityBlock:
        // Overwrites the caller's buffer before it is sent, so earlier contents never reach the
        // drive and buf still holds the generated block after the call. It has to follow the
        // argument check, because it writes through buf.
        fillSecurityDataBlock(buf);
        break;
    }
    return sendBlock(row.transport, handle, &cmd, buf, length);
}

} // namespace

// Plain array indexing without a range check: command must be one of the enumerators. The
// reference points into the constant table and stays valid for the whole run.
const CommandSpec &commandSpec(Command command)
{
    return kCommands[static_cast<size_t>(command)];
}

// Starts from an all-zero block, so registers the row does not name, such as LBA low, go out as 0.
AtaCmd buildCommand(Command command, int len)
{
    const CommandSpec &row = commandSpec(command);
    AtaCmd cmd{};
    cmd.features = row.features;
    cmd.lbaMid = row.lbaMid;
    cmd.lbaHigh = row.lbaHigh;
    cmd.device = row.device;
    cmd.command = row.command;
    // Whole blocks only: 1024 bytes give 2, and 1000 give 1. The register keeps 8 bits, so 130560
    // bytes (255 blocks) is the largest length it can express. Testing len > 0 first keeps a
    // negative value out of the unsigned cast.
    if (row.sectorCountFromLength && len > 0) {
        cmd.sectorCount = static_cast<uint8_t>(static_cast<uint32_t>(len) / kBlockSize);
    }
    return cmd;
}

// The block count is split over sector count and LBA low, the offset over LBA mid and high, low
// byte first. With 8 blocks at offset 0x0120, the registers are 08h, 00h, 20h and 01h; the offset
// counts 512-byte blocks, so that chunk starts at byte 147456.
AtaCmd buildDownloadMicrocode(uint16_t blocks, uint16_t offset)
{
    AtaCmd cmd{};
    cmd.features = kMicrocodeOffsetsAndSave;
    cmd.sectorCount = static_cast<uint8_t>(blocks & 0xFF);
    cmd.lbaLow = static_cast<uint8_t>(blocks >> 8);
    cmd.lbaMid = static_cast<uint8_t>(offset & 0xFF);
    cmd.lbaHigh = static_cast<uint8_t>(offset >> 8);
    cmd.device = kDeviceLba;
    cmd.command = kCmdDownloadMicrocode;
    return cmd;
}

AtaCmd buildVendorModeOn()
{
    AtaCmd cmd{};
    cmd.features = vendor::kSubcommand;
    cmd.sectorCount = vendor::kUnlockValue;
    cmd.device = kDeviceLba;
    cmd.command = kCmdSetFeatures;
    return cmd;
}

// Uses the write command whichever way the data phase goes, since the one-sector command block
// always travels to the drive. Its LBA mid and high match those of the data phase; LBA low has a
// fixed value here.
AtaCmd buildVendorCommandBlockPhase()
{
    AtaCmd cmd{};
    cmd.sectorCount = 1;
    cmd.lbaLow = vendor::kCommandBlockLbaLow;
    cmd.lbaMid = vendor::kSignatureMid;
    cmd.lbaHigh = vendor::kSignatureHigh;
    cmd.device = kDeviceLba;
    cmd.command = kCmdVendorWrite;
    return cmd;
}

AtaCmd buildVendorDataPhase(int direction, uint8_t sectors, uint8_t lbaLow)
{
    AtaCmd cmd{};
    cmd.sectorCount = sectors;
    cmd.lbaLow = lbaLow;
    cmd.lbaMid = vendor::kSignatureMid;
    cmd.lbaHigh = vendor::kSignatureHigh;
    cmd.device = kDeviceLba;
    // Only direction 1 reads from the drive; any other value selects the write command.
    cmd.command = direction == 1 ? kCmdVendorRead : kCmdVendorWrite;
    return cmd;
}

// Needs 512 writable bytes. The clearing must come first, or it would wipe byte 0 again.
void fillSecurityDataBlock(uint8_t *block)
{
    std::memset(block, 0, kSecurityDataBlockSize);
    block[0] = 0x01;
}

uint32_t securityEraseTimeoutSec(const uint8_t *identify, bool enhanced)
{
    constexpr uint32_t kUnreportedSec = 30 * 60;
    const int word = enhanced ? 90 : 89;
    // IDENTIFY words are stored low byte first: word 89 is bytes 178 and 179, word 90 bytes 180
    // and 181, so identify must cover at least 182 bytes.
    const uint32_t value = static_cast<uint32_t>(identify[2 * word] | identify[2 * word + 1] << 8);
    const uint32_t units = (value & 0x8000) != 0 ? value & 0x7FFF : value & 0xFF;
    if (units == 0) {
        return kUnreportedSec;
    }
    const uint32_t reported = units * 2 * 60;
    // 30 units are 3600 s and give 5400 s. The largest count, 0x7FFF, gives 5898060 s, which still
    // fits the int that the export returns.
    return std::max(kCommandTimeoutSec, reported + std::max<uint32_t>(reported / 2, 60));
}

// Makes the file-local runExport reachable for ostra_smart_thresholds, which is defined elsewhere;
// its table row carries that export's name for the trace.
int smartReadThresholds(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SmartReadThresholds, handle, buf, len);
}

AtaCmd buildSmartReadLog(uint8_t logAddress, uint8_t count)
{
    AtaCmd cmd{};
    cmd.features = kSmartReadLog;
    cmd.sectorCount = count;
    cmd.lbaLow = logAddress;
    cmd.lbaMid = kSmartSignatureMid;
    cmd.lbaHigh = kSmartSignatureHigh;
    cmd.command = kCmdSmart;
    return cmd;
}

AtaCmd buildSmartReturnStatus()
{
    AtaCmd cmd{};
    cmd.features = kSmartReturnStatus;
    cmd.lbaMid = kSmartSignatureMid;
    cmd.lbaHigh = kSmartSignatureHigh;
    cmd.command = kCmdSmart;
    return cmd;
}

AtaCmd buildSmartExecuteOffline(uint8_t subcommand)
{
    AtaCmd cmd = buildSmartReturnStatus();
    cmd.features = kSmartExecuteOffline;
    cmd.lbaLow = subcommand;
    return cmd;
}

AtaCmdExt buildReadLogExt(uint8_t logAddress, uint16_t page, uint8_t count)
{
    AtaCmdExt cmd{};
    cmd.regs.sectorCount = count;
    cmd.regs.lbaLow = logAddress;
    cmd.regs.lbaMid = static_cast<uint8_t>(page & 0xFF);
    cmd.regs.command = kCmdReadLogExt;
    cmd.previous[4] = static_cast<uint8_t>(page >> 8); // LBA high of the high-order bytes: LBA 47:40
    return cmd;
}

SmartVerdict smartVerdict(uint8_t lbaMid, uint8_t lbaHigh)
{
    if (lbaMid == kSmartSignatureMid && lbaHigh == kSmartSignatureHigh) {
        return SmartVerdict::Passed;
    }
    if (lbaMid == kSmartExceededMid && lbaHigh == kSmartExceededHigh) {
        return SmartVerdict::Exceeded;
    }
    return SmartVerdict::Unknown;
}

int readLog(DEVICE_HANDLE handle, bool gp, uint8_t logAddress, uint16_t page, uint8_t count, unsigned char *buf)
{
    log_trace("ostra_ata_read_log");
    const uint32_t length = kBlockSize * count;
    if (gp) {
        AtaCmdExt cmd = buildReadLogExt(logAddress, page, count);
        return os_readatacommand_ext(handle, &zelerror, kCommandTimeoutSec, &cmd.regs, cmd.previous, buf, length);
    }
    AtaCmd cmd = buildSmartReadLog(logAddress, count);
    return os_readatacommand(handle, &zelerror, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, length);
}

int smartExecuteOffline(DEVICE_HANDLE handle, uint8_t subcommand)
{
    log_trace("ostra_ata_self_test");
    AtaCmd cmd = buildSmartExecuteOffline(subcommand);
    return os_readatacommand(handle, &zelerror, kCommandTimeoutSec, &cmd, sizeof(cmd), nullptr, 0);
}

int smartReturnStatus(DEVICE_HANDLE handle, int *failing)
{
    log_trace("ostra_smart_return_status");
    AtaCmd cmd = buildSmartReturnStatus();
    const int status = os_readatacommand(handle, &zelerror, kCommandTimeoutSec, &cmd, sizeof(cmd), nullptr, 0);
    if (status == ERR_NOT_EXECUTED) {
        return ERR_NOT_SUPPORTED; // the platform gave the registers back as sent
    }
    if (status != ST_OK) {
        return status;
    }
    switch (smartVerdict(cmd.lbaMid, cmd.lbaHigh)) {
    case SmartVerdict::Passed:
        *failing = 0;
        return ST_OK;
    case SmartVerdict::Exceeded:
        *failing = 1;
        return ST_OK;
    case SmartVerdict::Unknown:
        break;
    }
    return ERR_NOT_SUPPORTED;
}

} // namespace ostra::ata

using ostra::ata::Command;
using ostra::ata::runExport;

extern "C" {

// 0 marks a null argument and cannot be a real timeout, because a drive that reports no time
// yields 1800. Any nonzero enhanced selects word 90.
OSTRA_API int ostra_security_erase_timeout(const unsigned char *identify, int enhanced)
{
    if (identify == nullptr) {
        return 0;
    }
    return static_cast<int>(ostra::ata::securityEraseTimeoutSec(identify, enhanced != 0));
}

OSTRA_API int ostra_opsata_ata_cfa_erase_sectors(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::CfaEraseSectors, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_cfa_request_extended_error_code(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::CfaRequestExtendedErrorCode, handle, buf, len);
}

// The sector count comes from len while the transport gets len itself, so the two agree only for
// whole multiples of 512.
OSTRA_API int ostra_opsata_ata_data_set_management(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::DataSetManagement, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_device_reset(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::DeviceReset, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_flush_cache(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::FlushCache, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::IdentifyDevice, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_idle_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::IdleImmediate, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_security_erase_perpare(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityErasePrepare, handle, buf, len);
}

// The buffer is working space rather than input: its first 512 bytes are replaced, and len is
// ignored.
OSTRA_API int ostra_opsata_ata_security_erase_unit(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityEraseUnit, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_security_set_password(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecuritySetPassword, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_security_unlock(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::SecurityUnlock, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_sleep(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::Sleep, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_smart(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::Smart, handle, buf, len);
}

OSTRA_API int ostra_opsata_ata_standby_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runExport(Command::StandbyImmediate, handle, buf, len);
}

} // extern "C"
