// SPDX-License-Identifier: LGPL-2.1-or-later
// SCSI-to-NVMe bridge command set (BUS_USB2NVME).
#include <cstring>

#include "commands/bridge_commands.h"
#include "commands/export_args.h"
#include "commands/nvme_commands.h"
#include "core/bytes.h"
#include "core/errorslot.h"
#include "platform/ata_return.h"
#include "platform/backend.h"
#include "platform/osdevice.h"

namespace ostra::bridge {

namespace {

// Builds the CDB layout the three tunnel phases share. The length goes big-endian into bytes 3 to
// 5, so 512 becomes 00 02 00; bytes not set here stay zero from the value initialization.
ScsiCommand tunnelBlock(uint8_t phase, uint32_t length)
{
    ScsiCommand cdb{};
    cdb.cdb[0] = kOpVendorTunnel;
    cdb.cdb[1] = phase;
    cdb.cdb[3] = static_cast<uint8_t>(length >> 16);
    cdb.cdb[4] = static_cast<uint8_t>(length >> 8);
    cdb.cdb[5] = static_cast<uint8_t>(length);
    return cdb;
}

// The CDB length is passed apart from the struct because tunnel blocks go out as 12 bytes and
// standard SCSI blocks as 10. Callers that give no timeout get kCommandTimeoutSec.
int writeCdb(DEVICE_HANDLE handle, const ScsiCommand &cdb, uint32_t cdbLen, uint8_t *buf, uint32_t len,
             uint32_t timeoutSec = kCommandTimeoutSec)
{
    return os_writescsicommand(handle, &zelerror, timeoutSec, &cdb, cdbLen, buf, len);
}

enum class Phase { DataIn, NonData };

// Header out, then the data-in phase (dataLength bytes) or the non-data phase. The buffer is cleared
// before each phase so that on success it holds only the data received.
int tunnel(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t clearLength, Phase phase,
           uint32_t dataLength)
{
    // buf doubles as the header buffer, so it needs room for kHeaderSize bytes even if the caller
    // expects less data or none.
    std::memset(buf, 0, clearLength);
    buildHeader(buf, cmd);
    const int status = writeCdb(handle, buildHeaderOut(), kTunnelCdbLength, buf, kHeaderSize);
    // The second phase refers to the command the header delivered, so without a delivered header
    // it is not started.
    if (status != ST_OK) {
        return status;
    }
    std::memset(buf, 0, clearLength);
    if (phase == Phase::NonData) {
        return writeCdb(handle, buildNonData(), kTunnelCdbLength, nullptr, 0);
    }
    const ScsiCommand dataIn = buildDataIn();
    return os_readscsicommand(handle, &zelerror, kCommandTimeoutSec, &dataIn, kTunnelCdbLength, buf, dataLength);
}

} // namespace

// Unlike tunnel(), this keeps the header on the stack, so data may be null when dataLength is 0
// and may be shorter than 512 bytes otherwise.
int tunnelCommand(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *data, uint32_t dataLength, uint32_t timeoutSec)
{
    uint8_t header[kHeaderSize];
    buildHeader(header, cmd);
    // The header goes out with the default timeout; timeoutSec covers only the phase that follows,
    // where a long command such as a format is waited for.
    const int status = writeCdb(handle, buildHeaderOut(), kTunnelCdbLength, header, kHeaderSize);
    if (status != ST_OK) {
        return status;
    }
    if (dataLength == 0) {
        return writeCdb(handle, buildNonData(), kTunnelCdbLength, nullptr, 0, timeoutSec);
    }
    std::memset(data, 0, dataLength);
    const ScsiCommand dataIn = buildDataIn();
    return os_readscsicommand(handle, &zelerror, timeoutSec, &dataIn, kTunnelCdbLength, data, dataLength);
}

int tunnelNonDataCommand(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint32_t timeoutSec)
{
    uint8_t header[kHeaderSize];
    buildHeader(header, cmd);
    const ScsiCommand headerOut = buildHeaderOut();
    uint8_t sense[ScsiOutcome::kSenseCapacity] = {};
    uint32_t senseLen = 0;
    const int status = os_writescsicommand_sense(handle, &zelerror, kCommandTimeoutSec, &headerOut, kTunnelCdbLength,
                                                 header, kHeaderSize, sense, &senseLen);
    if (status == ERR_DEVICE && senseKey(sense, senseLen) == kSenseKeyIllegalRequest) {
        return ERR_NOT_SUPPORTED;
    }
    if (status != ST_OK) {
        return status;
    }
    return writeCdb(handle, buildNonData(), kTunnelCdbLength, nullptr, 0, timeoutSec);
}

ScsiCommand buildHeaderOut()
{
    return tunnelBlock(kPhaseHeaderOut, kPhaseLength);
}

// The length field is a fixed 512 here; the number of bytes the host reads is given separately to
// os_readscsicommand.
ScsiCommand buildDataIn()
{
    return tunnelBlock(kPhaseDataIn, kPhaseLength);
}

ScsiCommand buildNonData()
{
    return tunnelBlock(kPhaseNonData, 0);
}

// LBA and block count stay zero, which in SYNCHRONIZE CACHE (10) means from the first block to the
// end of the medium.
ScsiCommand buildSynchronizeCache10()
{
    ScsiCommand cdb{};
    cdb.cdb[0] = kOpSynchronizeCache10;
    return cdb;
}

// The list length is big-endian in bytes 7 and 8: two descriptors give 8 + 2 * 16 = 40, stored as
// 00 28.
ScsiCommand buildUnmap(uint16_t parameterListLength)
{
    ScsiCommand cdb{};
    cdb.cdb[0] = kOpUnmap;
    putBe(cdb.cdb + 7, parameterListLength, 2);
    return cdb;
}

NvmeCmd identifyCommand()
{
    return nvme::buildIdentifyController();
}

NvmeCmd healthLogCommand()
{
    return nvme::buildGetHealthLog(nvme::kNsidAll);
}

// Addresses all namespaces and selects LBA format 0 with a user data erase, so cdw10 is 1 << 9 =
// 0x200.
NvmeCmd formatCommand()
{
    return nvme::buildFormatNvm(kSecureEraseUserData);
}

// The signature fills bytes 0 to 3 and the 64-byte command bytes 8 to 71; the rest of the 512
// bytes stays zero.
void buildHeader(uint8_t *header, const NvmeCmd &cmd)
{
    std::memset(header, 0, kHeaderSize);
    std::memcpy(header, kHeaderSignature, sizeof(kHeaderSignature));
    nvme::serialize(cmd, header + kHeaderCommandOffset);
}

// Descriptor 2 starts at 8 + 16 * 2 = 40. The index is not checked here, and the 8-byte list
// header is not written.
void putUnmapDescriptor(uint8_t *list, int index, uint64_t startLba, uint32_t blocks)
{
    uint8_t *descriptor = list + kUnmapHeaderSize + kUnmapDescriptorSize * static_cast<size_t>(index);
    putBe(descriptor, startLba, 8);
    putBe(descriptor + 8, blocks, 4);
    std::memset(descriptor + 12, 0, 4);
}

} // namespace ostra::bridge

using namespace ostra;
using namespace ostra::bridge;

extern "C" {

OSTRA_API int ostra_scsi_nvme_translation_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    // The constant is cast to int so that a negative len compares as negative; in an unsigned
    // comparison it would look huge and pass.
    if (len < static_cast<int>(kIdentifyMinLength)) {
        return ERR_BUFFER_SIZE;
    }
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    const uint32_t length = static_cast<uint32_t>(len);
    return tunnel(handle, identifyCommand(), buf, length, Phase::DataIn, length);
}

OSTRA_API int ostra_scsi_nvme_translation_get_log_page(DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len < 0) {
        return ERR_BUFFER_SIZE;
    }
    // Only the first 512 bytes are cleared, whatever len is, while len sets how much is read.
    return tunnel(handle, healthLogCommand(), buf, kHeaderSize, Phase::DataIn, static_cast<uint32_t>(len));
}

// Erases the drive's user data. No data comes back, but buf is still required because the 512-byte
// header is built in it; len is ignored.
OSTRA_API int ostra_scsi_nvme_translation_format_nvm(DEVICE_HANDLE handle, unsigned char *buf, int /*len*/)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    return tunnel(handle, formatCommand(), buf, kHeaderSize, Phase::NonData, 0);
}

// Uses a standard SCSI command rather than the tunnel, so there is no header phase and buf is not
// touched.
OSTRA_API int ostra_scsi_nvme_translation_flush(DEVICE_HANDLE handle, unsigned char * /*buf*/, int /*len*/)
{
    return writeCdb(handle, buildSynchronizeCache10(), kStandardCdbLength, nullptr, 0);
}

// The caller supplies the whole parameter list, including its 8-byte header. descriptors only sets
// the list length in the CDB, while len sets the bytes sent.
OSTRA_API int ostra_scsi_nvme_translation_dateset_management(DEVICE_HANDLE handle, unsigned char *buf, int len,
                                                             int descriptors)
{
    const int argStatus = checkCallerBuffer(buf, len);
    if (argStatus != ST_OK) {
        return argStatus;
    }
    // A larger count would wrap the 16-bit list length and unmap fewer ranges than asked.
    if (descriptors < 0 || descriptors > kMaxUnmapDescriptors) {
        return ERR_RANGE;
    }
    // The largest count gives 8 + 16 * 4095 = 65528, which still fits 16 bits; 4096 would give
    // 65544 and wrap to 8.
    const ScsiCommand cdb = buildUnmap(static_cast<uint16_t>(unmapListLength(static_cast<uint32_t>(descriptors))));
    return writeCdb(handle, cdb, kStandardCdbLength, buf, static_cast<uint32_t>(len));
}

// Fills one descriptor of a list the caller owns. buf must reach the end of that descriptor: index
// 63 occupies bytes 1016 to 1031.
OSTRA_API int ostra_scsi_nvme_translation_dataset_managment_buf(int index, unsigned char *buf, uint64_t startLba,
                                                                int32_t blocks)
{
    if (index < 0 || index > kMaxDescriptorIndex) {
        return ERR_RANGE;
    }
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    putUnmapDescriptor(buf, index, startLba, static_cast<uint32_t>(blocks));
    return ST_OK;
}

} // extern "C"
