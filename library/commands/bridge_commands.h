/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Command blocks of the USB bridge that carries NVMe: its vendor tunnel (a 512-byte header holding
// an NVMe command, then a data or non-data phase) and the standard SCSI commands it translates.
// Internal: the pure builders behind the ostra_scsi_nvme_translation_* exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostraAPI.h"

namespace ostra::bridge {

constexpr uint8_t kOpVendorTunnel = 0xA1;
constexpr uint8_t kPhaseHeaderOut = 0x80;
constexpr uint8_t kPhaseNonData = 0x81;
constexpr uint8_t kPhaseDataIn = 0x82;
constexpr uint32_t kTunnelCdbLength = 12;
constexpr uint32_t kPhaseLength = 512; // the transfer length the tunnel blocks carry (bytes 3 to 5)

constexpr uint8_t kOpSynchronizeCache10 = 0x35;
constexpr uint8_t kOpUnmap = 0x42;
constexpr uint32_t kStandardCdbLength = 10;

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kIdentifyMinLength = 4096;
constexpr char kHeaderSignature[4] = {'N', 'V', 'M', 'E'};
constexpr size_t kHeaderCommandOffset = 8;

constexpr uint32_t kSecureEraseUserData = 1; // format NVM: secure erase setting

// UNMAP parameter list: an 8-byte header, then 16-byte block descriptors.
constexpr size_t kUnmapHeaderSize = 8;
constexpr size_t kUnmapDescriptorSize = 16;
constexpr int kMaxDescriptorIndex = 63;    // the descriptor filler's range
constexpr int kMaxUnmapDescriptors = 4095; // the most whose list length fits bytes 7 and 8

ScsiCommand buildHeaderOut();
ScsiCommand buildDataIn();
ScsiCommand buildNonData();
ScsiCommand buildSynchronizeCache10();
ScsiCommand buildUnmap(uint16_t parameterListLength);

// The tunnel's NVMe commands.
NvmeCmd identifyCommand();
NvmeCmd healthLogCommand();
NvmeCmd formatCommand();

// Sends cmd through the tunnel: the header from a buffer of its own, then dataLength bytes into data
// (cleared first) or, for 0, the non-data phase; the host waits timeoutSec for the second phase.
int tunnelCommand(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *data, uint32_t dataLength, uint32_t timeoutSec);

// Sends a non-data cmd through the tunnel as tunnelCommand; ERR_NOT_SUPPORTED when the bridge
// refuses its header with ILLEGAL REQUEST (a bridge that does not pass the command on).
int tunnelNonDataCommand(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint32_t timeoutSec);

// Zero-fills 512 bytes and writes the signature and the command.
void buildHeader(uint8_t *header, const NvmeCmd &cmd);

// UNMAP parameter list length for n descriptors.
constexpr uint32_t unmapListLength(uint32_t descriptors)
{
    return kUnmapHeaderSize + kUnmapDescriptorSize * descriptors;
}

// Block descriptor number index: starting LBA, block count (big-endian), 4 reserved zero bytes.
void putUnmapDescriptor(uint8_t *list, int index, uint64_t startLba, uint32_t blocks);

} // namespace ostra::bridge
