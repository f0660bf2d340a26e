/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The requests that the Windows backend hands to DeviceIoControl, filled by small pure functions:
// the backend calls one of them, sends what it returns and judges the answer.
//
// The structures have the layout of the system's own (ntddscsi.h, winioctl.h), field for field;
// windows_backend.cpp checks every offset and size against the system headers at compile time.
// They need no system header themselves, so that the builders are built and tested on every
// platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace ostra::windev {

// ATA_PASS_THROUGH_DIRECT: the device moves the data straight to or from dataBuffer.
struct AtaPassThroughDirect {
    uint16_t length;
    uint16_t ataFlags;
    uint8_t pathId;
    uint8_t targetId;
    uint8_t lun;
    uint8_t reservedAsUchar;
    uint32_t dataTransferLength;
    uint32_t timeOutValue; // seconds
    uint32_t reservedAsUlong;
    void *dataBuffer;
    uint8_t previousTaskFile[8];
    uint8_t currentTaskFile[8]; // AtaCmd layout; the device's registers after the request
};

// AtaFlags bits.
constexpr uint16_t kAtaFlagsDrdyRequired = 1u << 0;
constexpr uint16_t kAtaFlagsDataIn = 1u << 1;
constexpr uint16_t kAtaFlagsDataOut = 1u << 2;
constexpr uint16_t kAtaFlags48BitCommand = 1u << 3;
constexpr uint16_t kAtaFlagsUseDma = 1u << 4;

// SCSI_PASS_THROUGH_DIRECT.
struct ScsiPassThroughDirect {
    uint16_t length;
    uint8_t scsiStatus;
    uint8_t pathId;
    uint8_t targetId;
    uint8_t lun;
    uint8_t cdbLength;
    uint8_t senseInfoLength;
    uint8_t dataIn; // kScsiDataIn or kScsiDataOut
    uint32_t dataTransferLength;
    uint32_t timeOutValue; // seconds
    void *dataBuffer;
    uint32_t senseInfoOffset;
    uint8_t cdb[16];
};

constexpr uint8_t kScsiDataOut = 0; // SCSI_IOCTL_DATA_OUT, also for commands without data
constexpr uint8_t kScsiDataIn = 1;  // SCSI_IOCTL_DATA_IN

// STORAGE_PROPERTY_QUERY: a property, how to ask for it, and the parameters that follow (for the
// protocol query, a StorageProtocolSpecificData from byte 8).
struct StoragePropertyQuery {
    uint32_t propertyId;
    uint32_t queryType;
    uint8_t additionalParameters[4]; // one byte in the system header, padded to the structure's alignment
};

constexpr uint32_t kStorageDeviceProperty = 0;
constexpr uint32_t kStorageAdapterProtocolSpecificProperty = 49;
constexpr uint32_t kPropertyStandardQuery = 0;

// STORAGE_PROTOCOL_SPECIFIC_DATA.
struct StorageProtocolSpecificData {
    uint32_t protocolType;
    uint32_t dataType;
    uint32_t protocolDataRequestValue;
    uint32_t protocolDataRequestSubValue;
    uint32_t protocolDataOffset; // counted from the start of this structure
    uint32_t protocolDataLength;
    uint32_t fixedProtocolReturnData;
    uint32_t protocolDataRequestSubValue2;
    uint32_t protocolDataRequestSubValue3;
    uint32_t protocolDataRequestSubValue4;
};

constexpr uint32_t kProtocolTypeNvme = 3;

// STORAGE_PROTOCOL_DATA_DESCRIPTOR: how the answer to the protocol query starts.
struct StorageProtocolDataDescriptor {
    uint32_t version;
    uint32_t size;
    StorageProtocolSpecificData protocolSpecificData;
};

// The fixed part of STORAGE_DEVICE_DESCRIPTOR, the answer to the device property query.
struct StorageDeviceDescriptor {
    uint32_t version;
    uint32_t size;
    uint8_t deviceType;
    uint8_t deviceTypeModifier;
    uint8_t removableMedia;
    uint8_t commandQueueing;
    uint32_t vendorIdOffset;
    uint32_t productIdOffset;
    uint32_t productRevisionOffset;
    uint32_t serialNumberOffset;
    uint32_t busType; // STORAGE_BUS_TYPE
    uint32_t rawPropertiesLength;
    uint8_t rawDeviceProperties[4]; // one byte in the system header, padded to the structure's alignment
};

// ---- ATA and SCSI pass-through ----

// The ATA pass-through request for the 8 AtaCmd registers: ready required, the direction of the
// transport variant (also for commands without data), DMA only for the vendor transfer commands
// 86h (in) and 88h (out), never the 48-bit flag.
AtaPassThroughDirect ataRequest(DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                                uint32_t timeoutSec);

// The same for a 48-bit command: the 48-bit flag set, previous (high-order features, count, LBA low,
// mid, high) in the previous task file.
AtaPassThroughDirect ataRequestExt(DataDirection dir, const uint8_t regs[8], const uint8_t previous[5], uint8_t *buf,
                                   uint32_t len, uint32_t timeoutSec);

// The SCSI pass-through request for a command block (at most 16 bytes are carried) without sense
// data: target id 1, the sense offset past the structure.
ScsiPassThroughDirect scsiRequest(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len,
                                  uint32_t timeoutSec);

// A SCSI pass-through request followed by room for the sense data it returns (the ATA registers of
// ATA PASS-THROUGH with CK_COND).
struct ScsiPassThroughDirectWithSense {
    ScsiPassThroughDirect request;
    uint32_t filler;
    uint8_t sense[32];
};

// scsiRequest with senseInfoLength and senseInfoOffset naming the sense buffer behind it.
ScsiPassThroughDirectWithSense scsiRequestWithSense(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                                                    uint32_t len, uint32_t timeoutSec);

// ---- the storage protocol query (NVMe admin) ----

// A StoragePropertyQuery header and a StorageProtocolSpecificData in front of the data.
constexpr std::size_t kProtocolQueryOverhead =
    offsetof(StoragePropertyQuery, additionalParameters) + sizeof(StorageProtocolSpecificData);

// The zero-filled request buffer of dataLength + 48 bytes for an NVMe protocol query of dataType
// (1 identify, 2 log page) and requestValue; empty when its size does not fit a 32-bit length.
std::vector<uint8_t> nvmeProtocolQuery(uint32_t dataType, uint32_t requestValue, uint32_t dataLength);

enum class ProtocolAnswer {
    Ok,
    BadHeader,   // not a descriptor of 48 bytes, version 48
    OutOfBuffer, // the data it points to does not lie wholly in the answer
};

// Where the dataLength bytes of data start in the answer to a protocol query (the returned offset
// counted from the protocol data at byte 8).
ProtocolAnswer protocolDataStart(const std::vector<uint8_t> &answer, uint32_t dataLength, std::size_t *start);

// ---- the device property query (storage bus type) ----

constexpr std::size_t kDeviceDescriptorAnswerLen = 551;

StoragePropertyQuery deviceDescriptorQuery();
// The answer buffer, with the descriptor's Size preset to its length.
std::vector<uint8_t> deviceDescriptorAnswer();
// The bus of a descriptor answer (STORAGE_BUS_TYPE values the library tells apart).
StorageBus storageBusOf(const std::vector<uint8_t> &answer);

} // namespace ostra::windev
