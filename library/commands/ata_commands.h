/* SPDX-License-Identifier: LGPL-2.1-or-later */
// ATA register blocks for the commands the library sends by ATA pass-through. Internal: the pure
// builders behind the ostra_opsata_ata_* exports and the firmware sequences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostraAPI.h"

namespace ostra::ata {

// Command codes (command register).
constexpr uint8_t kCmdCfaRequestExtendedErrorCode = 0x03;
constexpr uint8_t kCmdDataSetManagement = 0x06;
constexpr uint8_t kCmdReadLogExt = 0x2F;
constexpr uint8_t kCmdDeviceReset = 0x08;
constexpr uint8_t kCmdVendorRead = 0x86;  // vendor channel, data from the drive
constexpr uint8_t kCmdVendorWrite = 0x88; // vendor channel, data to the drive
constexpr uint8_t kCmdDownloadMicrocode = 0x92;
constexpr uint8_t kCmdSmart = 0xB0;
constexpr uint8_t kCmdCfaEraseSectors = 0xC0;
constexpr uint8_t kCmdStandbyImmediate = 0xE0;
constexpr uint8_t kCmdIdleImmediate = 0xE1;
constexpr uint8_t kCmdSleep = 0xE6;
constexpr uint8_t kCmdFlushCache = 0xE7;
constexpr uint8_t kCmdIdentifyDevice = 0xEC;
constexpr uint8_t kCmdSetFeatures = 0xEF;
constexpr uint8_t kCmdSecuritySetPassword = 0xF1;
constexpr uint8_t kCmdSecurityUnlock = 0xF2;
constexpr uint8_t kCmdSecurityErasePrepare = 0xF3;
constexpr uint8_t kCmdSecurityEraseUnit = 0xF4;
constexpr uint8_t kCmdSecurityDisablePassword = 0xF6;

// Register values that go with them.
constexpr uint8_t kDsmTrim = 0x01;                 // features of DATA SET MANAGEMENT
constexpr uint8_t kSmartReadData = 0xD0;           // features of SMART
constexpr uint8_t kSmartReadThresholds = 0xD1;     // features of SMART
constexpr uint8_t kSmartReadLog = 0xD5;            // features of SMART
constexpr uint8_t kSmartReturnStatus = 0xDA;       // features of SMART
constexpr uint8_t kSmartExecuteOffline = 0xD4;     // features of SMART: EXECUTE OFF-LINE IMMEDIATE
constexpr uint8_t kSmartSignatureMid = 0x4F;       // LBA mid of every SMART command
constexpr uint8_t kSmartSignatureHigh = 0xC2;      // LBA high of every SMART command
constexpr uint8_t kSmartExceededMid = 0xF4;        // LBA mid returned by RETURN STATUS: a threshold exceeded
constexpr uint8_t kSmartExceededHigh = 0x2C;       // LBA high returned by RETURN STATUS: a threshold exceeded
constexpr uint8_t kMicrocodeOffsetsAndSave = 0x03; // features of DOWNLOAD MICROCODE
constexpr uint8_t kDeviceLba = 0xE0;               // device register: LBA addressing
constexpr uint32_t kBlockSize = 512;               // ATA data block
constexpr uint32_t kMicrocodeChunkBlocks = 8;      // blocks per DOWNLOAD MICROCODE
constexpr uint32_t kMicrocodeMaxOffset = 0xFFFF;   // the block offset is a 16-bit register pair
constexpr std::size_t kSecurityDataBlockSize = 512;
constexpr int kMaxLogAddress = 0xFF;
constexpr int kMaxLogPage = 0xFFFF; // READ LOG EXT; SMART READ LOG reads from page 0 only
constexpr int kMaxLogPages = 0xFF;  // pages of one read (the low byte of the count)

// The ATA exports, in the order of their table below.
enum class Command {
    CfaEraseSectors,
    CfaRequestExtendedErrorCode,
    DataSetManagement,
    DeviceReset,
    FlushCache,
    IdentifyDevice,
    IdleImmediate,
    SecurityErasePrepare,
    SecurityEraseUnit,
    SecuritySetPassword,
    SecurityUnlock,
    Sleep,
    Smart,
    StandbyImmediate,
    SmartReadThresholds,
};

enum class Transport { DataIn, DataOut };

// What an export hands the transport as data.
enum class Buffer {
    CallerLength,  // the caller's buffer and length
    Fixed512,      // the caller's buffer, 512 bytes whatever length is passed
    SecurityBlock, // the caller's buffer rewritten to the security data block, 512 bytes
};

struct CommandSpec {
    const char *exportName;
    uint8_t features;
    uint8_t lbaMid;
    uint8_t lbaHigh;
    uint8_t device;
    uint8_t command;
    bool sectorCountFromLength; // sector count = length / 512 (low 8 bits)
    Transport transport;
    Buffer buffer;
};

const CommandSpec &commandSpec(Command command);

// The register block of one export's command; len only matters where the sector count follows it.
AtaCmd buildCommand(Command command, int len);

// A 48-bit register block: the low-order registers in AtaCmd layout, and the high-order bytes of
// features, count, LBA low, mid and high (the "previous" registers) in that order.
struct AtaCmdExt {
    AtaCmd regs;
    uint8_t previous[5];
};

// SMART READ LOG of count pages of log logAddress (from its first page).
AtaCmd buildSmartReadLog(uint8_t logAddress, uint8_t count);
// SMART RETURN STATUS (non-data).
AtaCmd buildSmartReturnStatus();
// SMART EXECUTE OFF-LINE IMMEDIATE (non-data) with its subcommand in LBA low: 01h short, 02h
// extended, 03h conveyance self-test in off-line mode, 7Fh abort.
AtaCmd buildSmartExecuteOffline(uint8_t subcommand);
// READ LOG EXT of count pages of log logAddress from page: LBA bits 7:0 the log address, bits 15:8
// and 47:40 the page number.
AtaCmdExt buildReadLogExt(uint8_t logAddress, uint16_t page, uint8_t count);

// What the LBA mid and high returned by SMART RETURN STATUS say.
enum class SmartVerdict { Passed, Exceeded, Unknown };
SmartVerdict smartVerdict(uint8_t lbaMid, uint8_t lbaHigh);

// An ATA log over ATA pass-through into buf (512 * count bytes): READ LOG EXT when gp, else SMART
// READ LOG (page 0). The arguments are checked by the caller.
int readLog(DEVICE_HANDLE handle, bool gp, uint8_t logAddress, uint16_t page, uint8_t count, unsigned char *buf);
// SMART RETURN STATUS over ATA pass-through: *failing 0 or 1.
int smartReturnStatus(DEVICE_HANDLE handle, int *failing);
// SMART EXECUTE OFF-LINE IMMEDIATE over ATA pass-through.
int smartExecuteOffline(DEVICE_HANDLE handle, uint8_t subcommand);

// S.M.A.R.T. READ ATTRIBUTE THRESHOLDS over ATA pass-through into buf[0..len).
int smartReadThresholds(DEVICE_HANDLE handle, unsigned char *buf, int len);

// DOWNLOAD MICROCODE for a chunk of blocks at a block offset.
AtaCmd buildDownloadMicrocode(uint16_t blocks, uint16_t offset);
// SET FEATURES that switches the maker's drive into vendor mode.
AtaCmd buildVendorModeOn();
// The two phases of the vendor transfer.
AtaCmd buildVendorCommandBlockPhase();
AtaCmd buildVendorDataPhase(int direction, uint8_t sectors, uint8_t lbaLow);

// Byte 0 = 01h (master password; a normal erase), the other 511 bytes and the password field 0.
void fillSecurityDataBlock(uint8_t *block);

// How long a host may wait for SECURITY ERASE UNIT, in seconds, from the erase time that IDENTIFY
// DEVICE data reports (word 89 for the normal erase, 90 for the enhanced one; two minutes a unit,
// bits 7:0, or bits 14:0 when bit 15 is set): half as long again as reported and at least a minute
// more, never less than the usual 30 seconds; half an hour when the drive reports no time.
uint32_t securityEraseTimeoutSec(const uint8_t *identify, bool enhanced);

} // namespace ostra::ata
