/* SPDX-License-Identifier: LGPL-2.1-or-later */
// NVMe submission entries for the admin and I/O commands the library sends. Internal: the pure
// builders behind the ostra_opnvme_* exports and the bridge's NVMe tunnel.
#pragma once

#include <cstdint>

#include "ostraAPI.h"

namespace ostra::nvme {

// Admin opcodes.
constexpr uint8_t kAdminGetLogPage = 0x02;
constexpr uint8_t kAdminIdentify = 0x06;
constexpr uint8_t kAdminSetFeatures = 0x09;
constexpr uint8_t kAdminGetFeatures = 0x0A;
constexpr uint8_t kAdminNamespaceManagement = 0x0D;
constexpr uint8_t kAdminFirmwareCommit = 0x10;
constexpr uint8_t kAdminDeviceSelfTest = 0x14;
constexpr uint8_t kAdminFormatNvm = 0x80;
constexpr uint8_t kAdminSanitize = 0x84;

// I/O opcodes.
constexpr uint8_t kIoFlush = 0x00;
constexpr uint8_t kIoWrite = 0x01;
constexpr uint8_t kIoRead = 0x02;
constexpr uint8_t kIoWriteUncorrectable = 0x04;
constexpr uint8_t kIoCompare = 0x05;
constexpr uint8_t kIoWriteZeroes = 0x08;
constexpr uint8_t kIoDatasetManagement = 0x09;

constexpr uint32_t kNsidAll = 0xFFFFFFFF;
constexpr uint32_t kIoNamespace = 1;
constexpr uint32_t kCommandSize = 64;

// A field of a command dword.
struct Field {
    uint32_t shift;
    uint32_t mask; // applied before the shift
};

constexpr uint32_t put(Field field, uint32_t value)
{
    return (value & field.mask) << field.shift;
}

constexpr Field kIdentifyCns{0, 0xFF}; // CDW10
constexpr uint32_t kCnsController = 1;
constexpr Field kLogPageId{0, 0xFF};             // CDW10
constexpr Field kLogPageDwordsLower{16, 0xFFFF}; // CDW10 NUMDL, 0-based
constexpr Field kLogPageDwordsUpper{0, 0xFFFF};  // CDW11 NUMDU: the dword count's bits 31:16
constexpr uint32_t kMaxLogId = 0xFF;
constexpr uint32_t kMaxLogBytes = 16384; // what one Get Log Page of ostra_nvme_get_log reads at most
constexpr uint32_t kLogHealth = 0x02;
constexpr uint32_t kHealthLogDwords = 128; // 512 bytes
constexpr Field kSelfTestCode{0, 0xF};     // CDW10
constexpr uint32_t kSelfTestShort = 1;
constexpr uint32_t kSelfTestExtended = 2;
constexpr uint32_t kSelfTestAbort = 0xF;
constexpr Field kCommitSlot{0, 0x7};      // CDW10
constexpr Field kCommitAction{3, 0x7};    // CDW10
constexpr Field kFeatureId{0, 0xFF};      // CDW10
constexpr Field kFeatureSelect{8, 0x7};   // CDW10 of get features
constexpr Field kFormatLbaFormat{0, 0xF}; // CDW10
constexpr Field kFormatSecureErase{9, 0x7};
constexpr uint32_t kSecureEraseUserData = 1;
constexpr uint32_t kSecureEraseCrypto = 2;
constexpr Field kFormatMetadataSettings{4, 0x1}; // CDW10 MSET
constexpr Field kFormatProtection{5, 0x7};       // CDW10 PI
constexpr Field kFormatProtectionLocation{8, 0x1};
constexpr Field kFormatLbaFormatUpper{12, 0x3}; // CDW10 LBAFU: formats 16 to 63
constexpr Field kSanitizeAction{0, 0x7};        // CDW10 SANACT
constexpr Field kSanitizeAllowUnrestricted{3, 0x1};
constexpr Field kSanitizeNoDeallocate{9, 0x1};
constexpr uint32_t kCnsNamespace = 0;
constexpr uint32_t kLogSanitizeStatus = 0x81;
constexpr uint32_t kSanitizeStatusBytes = 512;
constexpr Field kDsmDeallocate{2, 0x1}; // CDW11 attribute

// What the protocol query of a platform without a general admin pass-through asks for.
struct Query {
    uint32_t dataType;
    uint32_t requestValue;
};
constexpr Query kQueryNone{0, 0};
constexpr Query kQueryIdentifyController{1, 1};
constexpr Query kQueryHealthLog{2, 2};
// Any log page, by its identifier.
constexpr Query queryLogPage(uint32_t lid)
{
    return Query{kQueryHealthLog.dataType, lid};
}
// A command that only a platform with a general admin pass-through can carry: the protocol query
// has no request that stands for it.
constexpr Query kQueryPassThrough{0xFFFFFFFF, 0xFFFFFFFF};

// Admin builders.
NvmeCmd buildIdentifyController();
NvmeCmd buildGetHealthLog(uint32_t nsid);
// Get Log Page of log lid for namespace nsid, bytes (a multiple of 4) from offset 0.
NvmeCmd buildGetLogPage(uint32_t lid, uint32_t nsid, uint32_t bytes);
NvmeCmd buildDeviceSelfTest();
// Device Self-test of namespace nsid with its code (1h short, 2h extended, Fh abort).
NvmeCmd buildDeviceSelfTestOf(uint32_t code, uint32_t nsid);
NvmeCmd buildFirmwareCommit(int slot, int action);
NvmeCmd buildFormatNvm(uint32_t secureErase);
NvmeCmd buildGetFeatures(int featureId, int select);
NvmeCmd buildNamespaceManagement(int select);
NvmeCmd buildSanitize(int sanitize);
NvmeCmd buildSetFeatures(int featureId);
// The commands of a secure erase. The format takes its LBA format and metadata settings as the
// namespace's identify data gives them (FLBAS, DPS), so that passing the namespace's own keeps them.
NvmeCmd buildIdentifyNamespace(uint32_t nsid);
NvmeCmd buildFormatNvmKeeping(uint32_t nsid, uint8_t flbas, uint8_t dps, uint32_t secureErase);
NvmeCmd buildSanitizeAction(uint32_t action, bool allowUnrestrictedExit, bool noDeallocate);
NvmeCmd buildGetSanitizeStatus();

// I/O builders, on namespace 1.
NvmeCmd buildIoTransfer(uint8_t opcode, uint32_t cdw10, uint32_t cdw12); // read, write, compare, ...
NvmeCmd buildIoDatasetManagement(uint32_t ranges);
NvmeCmd buildIoFlush();

// The entry's 64 bytes, little-endian, as the submission queue holds them.
void serialize(const NvmeCmd &cmd, uint8_t *out);

// One 16-byte data-set-management range: attributes, length in blocks, starting LBA, little-endian.
void putRange(uint8_t *range, uint64_t startLba, uint32_t blocks, uint32_t attributes);

} // namespace ostra::nvme
