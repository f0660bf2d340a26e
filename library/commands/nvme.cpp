// SPDX-License-Identifier: LGPL-2.1-or-later
// NVMe admin and I/O command set (BUS_NVME).
#include <cstring>

#include "commands/export_args.h"
#include "commands/nvme_commands.h"
#include "core/bytes.h"
#include "core/errorslot.h"
#include "platform/osdevice.h"

namespace ostra::nvme {

namespace {

// Value initialization matters: each dword a builder leaves alone goes to the drive as zero. The
// default nsid of 0 is for commands that name no namespace.
NvmeCmd entry(uint8_t opcode, uint32_t nsid = 0)
{
    NvmeCmd cmd{};
    cmd.opcode = opcode;
    cmd.nsid = nsid;
    return cmd;
}

// Common path of the admin exports. A null buffer passes only with length 0, and a rejected
// argument returns before the device is touched. query tells a platform without a general admin
// pass-through which protocol query stands for the command.
int runAdmin(const NvmeCmd &cmd, Query query, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    const int argStatus = checkCallerBuffer(buf, len);
    if (argStatus != ST_OK) {
        return argStatus;
    }
    return os_adminnvmecommand(handle, &zelerror, kCommandTimeoutSec, &cmd, kCommandSize, buf,
                               static_cast<uint32_t>(len), query.dataType, query.requestValue);
}

// The I/O counterpart of runAdmin, with the same argument check. It needs no Query because
// os_ionvmecommand takes none.
int runIo(const NvmeCmd &cmd, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    const int argStatus = checkCallerBuffer(buf, len);
    if (argStatus != ST_OK) {
        return argStatus;
    }
    return os_ionvmecommand(handle, &zelerror, kCommandTimeoutSec, &cmd, kCommandSize, buf, static_cast<uint32_t>(len));
}

} // namespace

NvmeCmd buildIdentifyController()
{
    NvmeCmd cmd = entry(kAdminIdentify);
    cmd.cdw10 = put(kIdentifyCns, kCnsController);
    return cmd;
}

// The dword count is 0-based, so 128 dwords are written as 127 and cdw10 becomes 0x007F0002. The
// caller picks the namespace: the direct export passes 0, the bridge kNsidAll.
NvmeCmd buildGetHealthLog(uint32_t nsid)
{
    NvmeCmd cmd = entry(kAdminGetLogPage, nsid);
    cmd.cdw10 = put(kLogPageId, kLogHealth) | put(kLogPageDwordsLower, kHealthLogDwords - 1);
    return cmd;
}

NvmeCmd buildGetLogPage(uint32_t lid, uint32_t nsid, uint32_t bytes)
{
    NvmeCmd cmd = entry(kAdminGetLogPage, nsid);
    const uint32_t dwords = bytes / 4 - 1; // 0-based
    cmd.cdw10 = put(kLogPageId, lid) | put(kLogPageDwordsLower, dwords);
    cmd.cdw11 = put(kLogPageDwordsUpper, dwords >> 16);
    return cmd;
}

NvmeCmd buildDeviceSelfTest()
{
    return buildDeviceSelfTestOf(kSelfTestShort, kNsidAll);
}

NvmeCmd buildDeviceSelfTestOf(uint32_t code, uint32_t nsid)
{
    NvmeCmd cmd = entry(kAdminDeviceSelfTest, nsid);
    cmd.cdw10 = put(kSelfTestCode, code);
    return cmd;
}

// Slot sits in bits 2:0 and action in bits 5:3, so slot 2 with action 1 gives 0x0A. put() masks
// silently rather than rejecting: slot 9 would be sent as slot 1.
NvmeCmd buildFirmwareCommit(int slot, int action)
{
    NvmeCmd cmd = entry(kAdminFirmwareCommit);
    cmd.cdw10 = put(kCommitSlot, static_cast<uint32_t>(slot)) | put(kCommitAction, static_cast<uint32_t>(action));
    return cmd;
}

// Formats all namespaces to LBA format 0, whatever format they use now; buildFormatNvmKeeping is
// the variant that can preserve it.
NvmeCmd buildFormatNvm(uint32_t secureErase)
{
    NvmeCmd cmd = entry(kAdminFormatNvm, kNsidAll);
    cmd.cdw10 = put(kFormatLbaFormat, 0) | put(kFormatSecureErase, secureErase);
    return cmd;
}

// The feature goes into the low byte and select into bits 10:8, so feature 2 with select 1 gives
// 0x102. Higher bits of either argument are dropped.
NvmeCmd buildGetFeatures(int featureId, int select)
{
    NvmeCmd cmd = entry(kAdminGetFeatures);
    cmd.cdw10 = put(kFeatureId, static_cast<uint32_t>(featureId)) | put(kFeatureSelect, static_cast<uint32_t>(select));
    return cmd;
}

// select becomes the whole of cdw10, unmasked, so stray upper bits reach the drive.
NvmeCmd buildNamespaceManagement(int select)
{
    NvmeCmd cmd = entry(kAdminNamespaceManagement);
    cmd.cdw10 = static_cast<uint32_t>(select);
    return cmd;
}

// Takes a ready-made cdw10: the caller has already combined the action and its flag bits.
// buildSanitizeAction assembles the same dword from separate values.
NvmeCmd buildSanitize(int sanitize)
{
    NvmeCmd cmd = entry(kAdminSanitize);
    cmd.cdw10 = static_cast<uint32_t>(sanitize);
    return cmd;
}

NvmeCmd buildIdentifyNamespace(uint32_t nsid)
{
    NvmeCmd cmd = entry(kAdminIdentify, nsid);
    cmd.cdw10 = put(kIdentifyCns, kCnsNamespace);
    return cmd;
}

// The result reproduces the namespace's current layout when given its own FLBAS and DPS, so only
// the secure erase setting changes what happens.
NvmeCmd buildFormatNvmKeeping(uint32_t nsid, uint8_t flbas, uint8_t dps, uint32_t secureErase)
{
    NvmeCmd cmd = entry(kAdminFormatNvm, nsid);
    // FLBAS: format index bits 3:0 and (from 17 formats on) bits 6:5, metadata at the LBA's end bit 4.
    // DPS: protection type bits 2:0, protection information first bit 3.
    cmd.cdw10 = put(kFormatLbaFormat, flbas & 0xFu) | put(kFormatLbaFormatUpper, (flbas >> 5) & 0x3u) |
                put(kFormatMetadataSettings, (flbas >> 4) & 0x1u) | put(kFormatProtection, dps & 0x7u) |
                put(kFormatProtectionLocation, (dps >> 3) & 0x1u) | put(kFormatSecureErase, secureErase);
    return cmd;
}

// The flags land in separate bits: action 2 with unrestricted exit is 0x00A, and No-Deallocate
// adds 0x200.
NvmeCmd buildSanitizeAction(uint32_t action, bool allowUnrestrictedExit, bool noDeallocate)
{
    NvmeCmd cmd = entry(kAdminSanitize);
    cmd.cdw10 = put(kSanitizeAction, action) | put(kSanitizeAllowUnrestricted, allowUnrestrictedExit ? 1u : 0u) |
                put(kSanitizeNoDeallocate, noDeallocate ? 1u : 0u);
    return cmd;
}

// 512 bytes are 128 dwords, written 0-based as 127, so cdw10 is 0x007F0081. The status belongs to
// the whole drive, hence kNsidAll.
NvmeCmd buildGetSanitizeStatus()
{
    NvmeCmd cmd = entry(kAdminGetLogPage, kNsidAll);
    cmd.cdw10 = put(kLogPageId, kLogSanitizeStatus) | put(kLogPageDwordsLower, kSanitizeStatusBytes / 4 - 1);
    return cmd;
}

// Only the feature identifier is filled in; the other command dwords, cdw11 included, go out as
// zero.
NvmeCmd buildSetFeatures(int featureId)
{
    NvmeCmd cmd = entry(kAdminSetFeatures);
    cmd.cdw10 = put(kFeatureId, static_cast<uint32_t>(featureId));
    return cmd;
}

// For reads and writes, cdw10 is the low half of the starting LBA, and the high half in cdw11
// stays zero, so only LBAs below 2^32 can be addressed. The low 16 bits of cdw12 hold a 0-based
// block count: 7 means 8 blocks.
NvmeCmd buildIoTransfer(uint8_t opcode, uint32_t cdw10, uint32_t cdw12)
{
    NvmeCmd cmd = entry(opcode, kIoNamespace);
    cmd.cdw10 = cdw10;
    cmd.cdw12 = cdw12;
    return cmd;
}

// ranges goes in as the protocol's 0-based number, so 0 means one range. The deallocate attribute
// makes cdw11 equal to 4.
NvmeCmd buildIoDatasetManagement(uint32_t ranges)
{
    NvmeCmd cmd = entry(kIoDatasetManagement, kIoNamespace);
    cmd.cdw10 = ranges;
    cmd.cdw11 = put(kDsmDeallocate, 1);
    return cmd;
}

NvmeCmd buildIoFlush()
{
    return entry(kIoFlush, kIoNamespace);
}

// Writes each field at its fixed offset instead of copying the struct, so the result depends on
// neither the host's byte order nor the struct's padding. out must have room for 64 bytes.
void serialize(const NvmeCmd &cmd, uint8_t *out)
{
    std::memset(out, 0, kCommandSize);
    out[0] = cmd.opcode;
    out[1] = cmd.flags;
    putLe(out + 2, cmd.commandId, 2);
    putLe(out + 4, cmd.nsid, 4);
    putLe(out + 8, cmd.cdw2, 4);
    putLe(out + 12, cmd.cdw3, 4);
    putLe(out + 16, cmd.metadata, 8);
    putLe(out + 24, cmd.prp1, 8);
    putLe(out + 32, cmd.prp2, 8);
    const uint32_t dwords[] = {cmd.cdw10, cmd.cdw11, cmd.cdw12, cmd.cdw13, cmd.cdw14, cmd.cdw15};
    for (int i = 0; i < 6; ++i) {
        // Command dwords start at byte 40, so cdw10 is at 40 and cdw15 at 60, which ends the entry
        // at byte 64.
        putLe(out + 40 + 4 * i, dwords[i], 4);
    }
}

// The order in memory differs from the parameter order: attributes come first and the LBA last.
// The bridge's UNMAP descriptor starts with the LBA and is big-endian, so the two cannot be
// exchanged.
void putRange(uint8_t *range, uint64_t startLba, uint32_t blocks, uint32_t attributes)
{
    putLe(range, attributes, 4);
    putLe(range + 4, blocks, 4);
    putLe(range + 8, startLba, 8);
}

} // namespace ostra::nvme

using namespace ostra::nvme;

extern "C" {

OSTRA_API int ostra_opnvme_admin_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runAdmin(buildIdentifyController(), kQueryIdentifyController, handle, buf, len);
}

// The entry always asks for 512 bytes; len only describes the host's buffer.
OSTRA_API int ostra_opnvme_admin_getlogpage(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runAdmin(buildGetHealthLog(0), kQueryHealthLog, handle, buf, len);
}

OSTRA_API int ostra_opnvme_admin_device_self_test(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runAdmin(buildDeviceSelfTest(), kQueryNone, handle, buf, len);
}

OSTRA_API int ostra_opnvme_admin_firmware_commit(DEVICE_HANDLE handle, unsigned char *buf, int len, int slot,
                                                 int action)
{
    return runAdmin(buildFirmwareCommit(slot, action), kQueryNone, handle, buf, len);
}

// Destroys the data in all namespaces. Secure erase setting 0 requests no secure erase beyond the
// format itself.
OSTRA_API int ostra_opnvme_admin_formatnvme(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runAdmin(buildFormatNvm(0), kQueryNone, handle, buf, len);
}

OSTRA_API int ostra_opnvme_admin_get_features(DEVICE_HANDLE handle, unsigned char *buf, int len, int featureId,
                                              int select)
{
    return runAdmin(buildGetFeatures(featureId, select), kQueryNone, handle, buf, len);
}

OSTRA_API int ostra_opnvme_admin_namespace_management(DEVICE_HANDLE handle, unsigned char *buf, int len, int select)
{
    return runAdmin(buildNamespaceManagement(select), kQueryNone, handle, buf, len);
}

// The value is passed on without a range check; ostra_nvme_sanitize is the export that validates
// action and flags.
OSTRA_API int ostra_opnvme_admin_sanitize(DEVICE_HANDLE handle, unsigned char *buf, int len, int sanitize)
{
    return runAdmin(buildSanitize(sanitize), kQueryNone, handle, buf, len);
}

OSTRA_API int ostra_opnvme_admin_set_features(DEVICE_HANDLE handle, unsigned char *buf, int len, int featureId)
{
    return runAdmin(buildSetFeatures(featureId), kQueryNone, handle, buf, len);
}

// The casts keep the bit pattern, so an LBA above 0x7FFFFFFF can be passed as a negative int. The
// same holds for the other transfer exports below.
OSTRA_API int ostra_opnvme_io_read(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12)
{
    return runIo(buildIoTransfer(kIoRead, static_cast<uint32_t>(cdw10), static_cast<uint32_t>(cdw12)), handle, buf,
                 len);
}

OSTRA_API int ostra_opnvme_io_wirte(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12)
{
    return runIo(buildIoTransfer(kIoWrite, static_cast<uint32_t>(cdw10), static_cast<uint32_t>(cdw12)), handle, buf,
                 len);
}

OSTRA_API int ostra_opnvme_io_compare(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12)
{
    return runIo(buildIoTransfer(kIoCompare, static_cast<uint32_t>(cdw10), static_cast<uint32_t>(cdw12)), handle, buf,
                 len);
}

OSTRA_API int ostra_opnvme_io_write_uncorrectable(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10,
                                                  int cdw12)
{
    return runIo(buildIoTransfer(kIoWriteUncorrectable, static_cast<uint32_t>(cdw10), static_cast<uint32_t>(cdw12)),
                 handle, buf, len);
}

// The drive generates the zeroes itself, so no data is needed: a null buf with len 0 passes the
// check.
OSTRA_API int ostra_opnvme_io_wirte_zeroes(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12)
{
    return runIo(buildIoTransfer(kIoWriteZeroes, static_cast<uint32_t>(cdw10), static_cast<uint32_t>(cdw12)), handle,
                 buf, len);
}

// buf holds the 16-byte range entries, which ostra_opnvme_datasetmanagment_Buf can fill
// beforehand. ranges is 0-based and is not compared with len.
OSTRA_API int ostra_opnvme_io_datasetmanagement(DEVICE_HANDLE handle, unsigned char *buf, int len, int ranges)
{
    return runIo(buildIoDatasetManagement(static_cast<uint32_t>(ranges)), handle, buf, len);
}

OSTRA_API int ostra_opnvme_io_flush(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    return runIo(buildIoFlush(), handle, buf, len);
}

OSTRA_API int ostra_opnvme_datasetmanagment_Buf(int index, unsigned char *buf, uint64_t startLba, int32_t blocks,
                                                int32_t attributes)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (index < 0) {
        return ERR_RANGE;
    }
    // Entry 3 starts at byte 48. There is no upper limit on index, so the caller must provide at
    // least 16 * (index + 1) bytes; the cast to size_t keeps the product from overflowing int.
    putRange(buf + 16 * static_cast<size_t>(index), startLba, static_cast<uint32_t>(blocks),
             static_cast<uint32_t>(attributes));
    return ST_OK;
}

} // extern "C"
