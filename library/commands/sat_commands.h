/* SPDX-License-Identifier: LGPL-2.1-or-later */
// ATA PASS-THROUGH (12) command blocks of the SCSI/ATA translation route. Internal: the pure builders
// behind the ostra_scsi_ata_translation_* exports.
#pragma once

#include <cstdint>

#include "commands/ata_commands.h"
#include "ostraAPI.h"

namespace ostra::sat {

constexpr uint8_t kOpAtaPassThrough12 = 0xA1;
constexpr uint32_t kCdbLength = 12;
constexpr uint8_t kOpAtaPassThrough16 = 0x85;
constexpr uint32_t kCdbLength16 = 16;
constexpr uint8_t kExtend = 0x01; // byte 1 of the 16-byte block: a 48-bit command

// Protocol field (byte 1 bits 4:1).
constexpr uint8_t kProtocolShift = 1;
constexpr uint8_t kProtoNonData = 3;
constexpr uint8_t kProtoPioDataIn = 4;
constexpr uint8_t kProtoPioDataOut = 5;
constexpr uint8_t kProtoUdmaDataOut = 11;

// Transfer flags (byte 2).
constexpr uint8_t kFlagCheckCondition = 0x20;  // CK_COND: the returned registers in the sense data
constexpr uint8_t kFlagFromDevice = 0x08;      // T_DIR
constexpr uint8_t kFlagLengthInBlocks = 0x04;  // BYT_BLOK
constexpr uint8_t kLengthInSectorCount = 0x02; // T_LENGTH: the sector count register
constexpr uint8_t kLengthInTransport = 0x03;   // T_LENGTH: the transport's transfer length

// Byte positions of the ATA registers in the block.
constexpr int kByteFeatures = 3;
constexpr int kByteSectorCount = 4;
constexpr int kByteCommand = 9;

// The SAT exports, in the order of their table.
enum class Command {
    IdentifyDevice,
    SmartReadData,
    DataSetManagement,
    SecuritySetPassword,
    SecurityErasePrepare,
    SecurityEraseUnit,
    FlushCache,
    IdleImmediate,
    Sleep,
    StandbyImmediate,
    SecurityDisablePassword,
    SmartReadThresholds,
};

// What an export hands the SCSI transport.
enum class Data {
    In512,       // read: the caller's buffer, 512 bytes whatever length is passed
    InCaller,    // read: the caller's buffer and length
    OutCaller,   // write: the caller's buffer and length
    OutSecurity, // write: the caller's buffer rewritten to the security data block, caller's length
    None,        // write without data; the caller's buffer and length are ignored
};

struct CommandSpec {
    const char *exportName;
    uint8_t protocol;
    uint8_t flags;
    uint8_t features, sectorCount, lbaLow, lbaMid, lbaHigh, device, command;
    bool sectorCountFromLength; // byte 4 = length / 512 (low 8 bits)
    Data data;
};

const CommandSpec &commandSpec(Command command);

// The 12-byte block of one export; len only matters where the sector count follows it.
ScsiCommand buildCommand(Command command, int len);

// The 12-byte block carrying 28-bit registers (AtaCmd layout) in bytes 3 to 9.
ScsiCommand buildPassThrough12(uint8_t protocol, uint8_t flags, const AtaCmd &regs);
// The 16-byte block carrying a 48-bit register block: each register's high-order byte before its
// low-order one from byte 3, device byte 13, command byte 14; the extend bit set.
ScsiCommand buildPassThrough16(uint8_t protocol, uint8_t flags, const ata::AtaCmdExt &regs);

// SMART READ LOG (12-byte block), READ LOG EXT (16-byte block): PIO data-in, the length in the
// sector count as 512-byte blocks.
ScsiCommand buildSmartReadLog(uint8_t logAddress, uint8_t count);
ScsiCommand buildReadLogExt(uint8_t logAddress, uint16_t page, uint8_t count);
// SMART RETURN STATUS (12-byte block): non-data with CK_COND.
ScsiCommand buildSmartReturnStatus();
// SMART EXECUTE OFF-LINE IMMEDIATE (12-byte block): non-data.
ScsiCommand buildSmartExecuteOffline(uint8_t subcommand);

// An ATA log through the translation into buf (512 * count bytes), as ata::readLog.
int readLog(DEVICE_HANDLE handle, bool gp, uint8_t logAddress, uint16_t page, uint8_t count, unsigned char *buf);
// SMART RETURN STATUS through the translation: the verdict from the registers in the sense data.
int smartReturnStatus(DEVICE_HANDLE handle, int *failing);
// SMART EXECUTE OFF-LINE IMMEDIATE through the translation: ERR_DEVICE when the drive aborts it
// (its registers come back in the sense data), ERR_NOT_SUPPORTED when the translator refuses the
// block itself (ILLEGAL REQUEST without returned registers: a bridge that does not pass it).
int smartExecuteOffline(DEVICE_HANDLE handle, uint8_t subcommand);

// S.M.A.R.T. READ ATTRIBUTE THRESHOLDS through the translation into buf[0..len).
int smartReadThresholds(DEVICE_HANDLE handle, unsigned char *buf, int len);

} // namespace ostra::sat
