// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/windows_requests.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "commands/ata_commands.h"

namespace ostra::windev {

namespace {

// Fills the structures that go to the Windows storage driver and takes apart what comes back,
// without making a system call. The ATA and SCSI builders return a structure holding the caller's
// data pointer, while the NVMe builder returns one flat buffer with two headers and room for the
// data behind them. The same buffer layout is expected in the answer, where protocolDataStart()
// checks the headers before it gives out an offset. The device property functions work as a set: a
// query, an answer buffer to receive into, and a reader for the bus type. No state is kept between
// calls.
static_assert(sizeof(StoragePropertyQuery) == 12, "StoragePropertyQuery size");
static_assert(sizeof(StorageProtocolSpecificData) == 40, "StorageProtocolSpecificData size");
static_assert(sizeof(StorageProtocolDataDescriptor) == 48, "StorageProtocolDataDescriptor size");
static_assert(kProtocolQueryOverhead == 48, "protocol query overhead");
// Both direct structures hold a pointer, so their sizes are pinned only where pointers take 8
// bytes.
static_assert(sizeof(void *) != 8 || sizeof(AtaPassThroughDirect) == 48, "AtaPassThroughDirect size");
static_assert(sizeof(void *) != 8 || sizeof(ScsiPassThroughDirect) == 56, "ScsiPassThroughDirect size");

// Index of the command byte in the 8 registers; ataRequest() reads it to choose the transfer
// flags.
constexpr std::size_t kAtaCommandRegister = 6;

// The target id the SCSI requests have always carried; the port driver routes by handle.
constexpr uint8_t kScsiTargetId = 1;
// Past the structure; no sense data is requested (senseInfoLength 0), so nothing lands there.
constexpr uint32_t kScsiSenseInfoOffset = 60;

// The protocol structure starts where additionalParameters does, at byte 8, and so overlays the
// last 4 bytes of the 12-byte query.
constexpr std::size_t kProtocolHeader = offsetof(StoragePropertyQuery, additionalParameters);
// Counted from the protocol structure, not the buffer: 40 here means byte 8 + 40 = 48 of the
// request.
constexpr uint32_t kProtocolDataOffset = sizeof(StorageProtocolSpecificData);

// DMA needs the command and the direction to agree: the vendor read command sent with an Out
// direction gets the data-out flag but no DMA flag.
uint16_t ataFlags(DataDirection dir, uint8_t command)
{
    const bool in = dir == DataDirection::In;
    uint16_t flags = kAtaFlagsDrdyRequired | (in ? kAtaFlagsDataIn : kAtaFlagsDataOut);
    if (command == (in ? ata::kCmdVendorRead : ata::kCmdVendorWrite)) {
        flags |= kAtaFlagsUseDma;
    }
    return flags;
}

} // namespace

// The request keeps buf as a pointer, so the buffer must stay alive until the request has been
// carried out. Exactly 8 bytes are read from regs.
AtaPassThroughDirect ataRequest(DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                                uint32_t timeoutSec)
{
    AtaPassThroughDirect request;
    // Clears the padding and the fields not set below, among them previousTaskFile and the
    // reserved ones.
    std::memset(&request, 0, sizeof(request));
    request.length = sizeof(AtaPassThroughDirect);
    request.ataFlags = ataFlags(dir, regs[kAtaCommandRegister]);
    request.dataTransferLength = len;
    request.timeOutValue = timeoutSec;
    request.dataBuffer = buf;
    std::memcpy(request.currentTaskFile, regs, sizeof(request.currentTaskFile));
    return request;
}

AtaPassThroughDirect ataRequestExt(DataDirection dir, const uint8_t regs[8], const uint8_t previous[5], uint8_t *buf,
                                   uint32_t len, uint32_t timeoutSec)
{
    AtaPassThroughDirect request = ataRequest(dir, regs, buf, len, timeoutSec);
    request.ataFlags = static_cast<uint16_t>(request.ataFlags | kAtaFlags48BitCommand);
    std::memcpy(request.previousTaskFile, previous, 5);
    return request;
}

ScsiPassThroughDirectWithSense scsiRequestWithSense(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                                                    uint32_t len, uint32_t timeoutSec)
{
    ScsiPassThroughDirectWithSense request;
    std::memset(&request, 0, sizeof(request));
    request.request = scsiRequest(dir, cdb, cdbLen, buf, len, timeoutSec);
    request.request.senseInfoLength = static_cast<uint8_t>(sizeof(request.sense));
    request.request.senseInfoOffset = static_cast<uint32_t>(offsetof(ScsiPassThroughDirectWithSense, sense));
    return request;
}

ScsiPassThroughDirect scsiRequest(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len,
                                  uint32_t timeoutSec)
{
    ScsiPassThroughDirect request;
    std::memset(&request, 0, sizeof(request));
    request.length = sizeof(ScsiPassThroughDirect);
    request.targetId = kScsiTargetId;
    // A longer command block is cut, and cdbLength follows the cut: a cdbLen of 20 gives a length
    // of 16 and 16 copied bytes.
    const std::size_t used = cdbLen < sizeof(request.cdb) ? cdbLen : sizeof(request.cdb);
    request.cdbLength = static_cast<uint8_t>(used);
    request.senseInfoLength = 0;
    request.dataIn = dir == DataDirection::In ? kScsiDataIn : kScsiDataOut;
    request.dataTransferLength = len;
    request.dataBuffer = buf;
    request.timeOutValue = timeoutSec;
    request.senseInfoOffset = kScsiSenseInfoOffset;
    // With a length of 0, cdb is not touched and may be null.
    if (used != 0) {
        std::memcpy(request.cdb, cdb, used);
    }
    return request;
}

std::vector<uint8_t> nvmeProtocolQuery(uint32_t dataType, uint32_t requestValue, uint32_t dataLength)
{
    // The largest accepted dataLength is 4294967295 - 48 = 4294967247; one more would wrap the
    // total in 32 bits.
    if (dataLength > std::numeric_limits<uint32_t>::max() - kProtocolQueryOverhead) {
        return {}; // the request's length would not fit the request
    }
    std::vector<uint8_t> buffer(dataLength + kProtocolQueryOverhead, 0);

    StoragePropertyQuery query;
    std::memset(&query, 0, sizeof(query));
    query.propertyId = kStorageAdapterProtocolSpecificProperty;
    query.queryType = kPropertyStandardQuery;
    // Only the 8 header bytes are copied, since the protocol structure takes over from there. For
    // a dataLength of 512 the buffer has 560 bytes: 8 of query, 40 of protocol data and 512 of
    // zeros from byte 48.
    std::memcpy(buffer.data(), &query, kProtocolHeader);

    StorageProtocolSpecificData protocol;
    std::memset(&protocol, 0, sizeof(protocol));
    protocol.protocolType = kProtocolTypeNvme;
    protocol.dataType = dataType;
    protocol.protocolDataRequestValue = requestValue;
    protocol.protocolDataRequestSubValue = 0;
    protocol.protocolDataOffset = kProtocolDataOffset;
    protocol.protocolDataLength = dataLength;
    std::memcpy(buffer.data() + kProtocolHeader, &protocol, sizeof(protocol));
    return buffer;
}

// Writes *start only when it returns Ok; after any other result the caller's value is unchanged.
ProtocolAnswer protocolDataStart(const std::vector<uint8_t> &answer, uint32_t dataLength, std::size_t *start)
{
    StorageProtocolDataDescriptor descriptor;
    if (answer.size() < sizeof(descriptor)) {
        return ProtocolAnswer::BadHeader;
    }
    // Copied out rather than cast, because a byte vector makes no promise about the alignment of
    // the structure.
    std::memcpy(&descriptor, answer.data(), sizeof(descriptor));
    if (descriptor.version != sizeof(StorageProtocolDataDescriptor) ||
        descriptor.size != sizeof(StorageProtocolDataDescriptor)) {
        return ProtocolAnswer::BadHeader;
    }
    // Summed in 64 bits so that a huge returned offset cannot wrap round to a small one. An offset
    // of 40 gives 8 + 40 = 48.
    const uint64_t dataStart = offsetof(StorageProtocolDataDescriptor, protocolSpecificData) +
                               static_cast<uint64_t>(descriptor.protocolSpecificData.protocolDataOffset);
    // The first test keeps the subtraction from going below zero. With a start of 48 in a 560-byte
    // answer, a dataLength of 512 just fits and 513 is OutOfBuffer.
    if (dataStart > answer.size() || dataLength > answer.size() - dataStart) {
        return ProtocolAnswer::OutOfBuffer;
    }
    *start = static_cast<std::size_t>(dataStart);
    return ProtocolAnswer::Ok;
}

StoragePropertyQuery deviceDescriptorQuery()
{
    StoragePropertyQuery query;
    std::memset(&query, 0, sizeof(query));
    query.propertyId = kStorageDeviceProperty;
    query.queryType = kPropertyStandardQuery;
    return query;
}

std::vector<uint8_t> deviceDescriptorAnswer()
{
    std::vector<uint8_t> answer(kDeviceDescriptorAnswerLen, 0);
    const uint32_t size = kDeviceDescriptorAnswerLen;
    std::memcpy(answer.data() + offsetof(StorageDeviceDescriptor, size), &size, sizeof(size));
    return answer;
}

StorageBus storageBusOf(const std::vector<uint8_t> &answer)
{
    uint32_t busType = 0;
    // busType lies at bytes 28 to 31, so an answer shorter than 32 bytes is reported as Other.
    if (answer.size() < offsetof(StorageDeviceDescriptor, busType) + sizeof(busType)) {
        return StorageBus::Other;
    }
    std::memcpy(&busType, answer.data() + offsetof(StorageDeviceDescriptor, busType), sizeof(busType));
    // Switches on the raw number, so a value without a case here becomes Other instead of an enum
    // value that callers do not expect.
    switch (busType) {
    case static_cast<uint32_t>(StorageBus::Usb):
        return StorageBus::Usb;
    case static_cast<uint32_t>(StorageBus::Sata):
        return StorageBus::Sata;
    case static_cast<uint32_t>(StorageBus::Nvme):
        return StorageBus::Nvme;
    default:
        return StorageBus::Other;
    }
}

} // namespace ostra::windev
