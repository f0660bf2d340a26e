// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/windows_backend.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

#include <ntddscsi.h>
#include <winioctl.h>

#include "commands/nvme_commands.h"
#include "core/log.h"
#include "platform/windows/windows_enum.h"
#include "platform/windows/windows_requests.h"

namespace ostra::windev {

namespace {

// The request structures of windows_requests.h are sent as the system's own: pin them to the
// system headers, field by field.
#define OSTRA_SAME_FIELD(Ours, ours, Sdk, sdk)                                                                         \
    static_assert(offsetof(Ours, ours) == offsetof(Sdk, sdk) && sizeof(Ours::ours) == sizeof(Sdk::sdk),                \
                  #Ours "::" #ours " lies where " #Sdk "::" #sdk " does")

// Carries ATA, SCSI, NVMe and raw sector requests to Windows device handles and turns the answers
// into outcome structures. A pass-through call builds a request, hands it to DeviceIoControl as
// both input and output, and reads the answer from the same memory. The compile-time checks come
// first because a field out of place would make the driver misread the request. Outcomes keep a
// request the system refused apart from one this platform cannot express. Disk listing and
// topology go to free functions of the namespace.
static_assert(sizeof(AtaPassThroughDirect) == sizeof(ATA_PASS_THROUGH_DIRECT), "ATA_PASS_THROUGH_DIRECT size");
OSTRA_SAME_FIELD(AtaPassThroughDirect, length, ATA_PASS_THROUGH_DIRECT, Length);
OSTRA_SAME_FIELD(AtaPassThroughDirect, ataFlags, ATA_PASS_THROUGH_DIRECT, AtaFlags);
OSTRA_SAME_FIELD(AtaPassThroughDirect, pathId, ATA_PASS_THROUGH_DIRECT, PathId);
OSTRA_SAME_FIELD(AtaPassThroughDirect, targetId, ATA_PASS_THROUGH_DIRECT, TargetId);
OSTRA_SAME_FIELD(AtaPassThroughDirect, lun, ATA_PASS_THROUGH_DIRECT, Lun);
OSTRA_SAME_FIELD(AtaPassThroughDirect, reservedAsUchar, ATA_PASS_THROUGH_DIRECT, ReservedAsUchar);
OSTRA_SAME_FIELD(AtaPassThroughDirect, dataTransferLength, ATA_PASS_THROUGH_DIRECT, DataTransferLength);
OSTRA_SAME_FIELD(AtaPassThroughDirect, timeOutValue, ATA_PASS_THROUGH_DIRECT, TimeOutValue);
OSTRA_SAME_FIELD(AtaPassThroughDirect, reservedAsUlong, ATA_PASS_THROUGH_DIRECT, ReservedAsUlong);
// On a 64-bit build the pointer is aligned to 8, so it lies at byte 24 after 20 bytes of fields;
// on a 32-bit build it lies at 20. The check uses the layout of the target being built.
OSTRA_SAME_FIELD(AtaPassThroughDirect, dataBuffer, ATA_PASS_THROUGH_DIRECT, DataBuffer);
OSTRA_SAME_FIELD(AtaPassThroughDirect, previousTaskFile, ATA_PASS_THROUGH_DIRECT, PreviousTaskFile);
OSTRA_SAME_FIELD(AtaPassThroughDirect, currentTaskFile, ATA_PASS_THROUGH_DIRECT, CurrentTaskFile);
static_assert(kAtaFlagsDrdyRequired == ATA_FLAGS_DRDY_REQUIRED && kAtaFlagsDataIn == ATA_FLAGS_DATA_IN &&
                  kAtaFlagsDataOut == ATA_FLAGS_DATA_OUT && kAtaFlags48BitCommand == ATA_FLAGS_48BIT_COMMAND &&
                  kAtaFlagsUseDma == ATA_FLAGS_USE_DMA,
              "ATA_FLAGS_*");

static_assert(sizeof(ScsiPassThroughDirect) == sizeof(SCSI_PASS_THROUGH_DIRECT), "SCSI_PASS_THROUGH_DIRECT size");
OSTRA_SAME_FIELD(ScsiPassThroughDirect, length, SCSI_PASS_THROUGH_DIRECT, Length);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, scsiStatus, SCSI_PASS_THROUGH_DIRECT, ScsiStatus);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, pathId, SCSI_PASS_THROUGH_DIRECT, PathId);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, targetId, SCSI_PASS_THROUGH_DIRECT, TargetId);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, lun, SCSI_PASS_THROUGH_DIRECT, Lun);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, cdbLength, SCSI_PASS_THROUGH_DIRECT, CdbLength);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, senseInfoLength, SCSI_PASS_THROUGH_DIRECT, SenseInfoLength);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, dataIn, SCSI_PASS_THROUGH_DIRECT, DataIn);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, dataTransferLength, SCSI_PASS_THROUGH_DIRECT, DataTransferLength);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, timeOutValue, SCSI_PASS_THROUGH_DIRECT, TimeOutValue);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, dataBuffer, SCSI_PASS_THROUGH_DIRECT, DataBuffer);
// The driver finds the sense area by this byte offset from the start of the request, so the field
// must hold its place even though the sense bytes themselves lie outside this structure.
OSTRA_SAME_FIELD(ScsiPassThroughDirect, senseInfoOffset, SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset);
OSTRA_SAME_FIELD(ScsiPassThroughDirect, cdb, SCSI_PASS_THROUGH_DIRECT, Cdb);
static_assert(kScsiDataIn == SCSI_IOCTL_DATA_IN && kScsiDataOut == SCSI_IOCTL_DATA_OUT, "SCSI_IOCTL_DATA_*");

static_assert(sizeof(StoragePropertyQuery) == sizeof(STORAGE_PROPERTY_QUERY), "STORAGE_PROPERTY_QUERY size");
OSTRA_SAME_FIELD(StoragePropertyQuery, propertyId, STORAGE_PROPERTY_QUERY, PropertyId);
OSTRA_SAME_FIELD(StoragePropertyQuery, queryType, STORAGE_PROPERTY_QUERY, QueryType);
// Only the offset is compared, as the array is a placeholder for parameters of variable length.
// They start at byte 8, not at the structure's size, which padding takes to 12.
static_assert(offsetof(StoragePropertyQuery, additionalParameters) ==
                  offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters),
              "STORAGE_PROPERTY_QUERY parameters");
static_assert(kStorageDeviceProperty == StorageDeviceProperty &&
                  kStorageAdapterProtocolSpecificProperty == StorageAdapterProtocolSpecificProperty &&
                  kPropertyStandardQuery == PropertyStandardQuery,
              "STORAGE_PROPERTY_ID, STORAGE_QUERY_TYPE");

static_assert(sizeof(StorageProtocolSpecificData) == sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA),
              "STORAGE_PROTOCOL_SPECIFIC_DATA size");
OSTRA_SAME_FIELD(StorageProtocolSpecificData, protocolType, STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolType);
OSTRA_SAME_FIELD(StorageProtocolSpecificData, dataType, STORAGE_PROTOCOL_SPECIFIC_DATA, DataType);
OSTRA_SAME_FIELD(StorageProtocolSpecificData, protocolDataRequestValue, STORAGE_PROTOCOL_SPECIFIC_DATA,
                 ProtocolDataRequestValue);
OSTRA_SAME_FIELD(StorageProtocolSpecificData, protocolDataRequestSubValue, STORAGE_PROTOCOL_SPECIFIC_DATA,
                 ProtocolDataRequestSubValue);
// The offset counts from the start of this structure, not of the whole answer. In an answer the
// structure follows 8 bytes of version and size, so an offset of 40, its own length, puts the data
// at byte 48.
OSTRA_SAME_FIELD(StorageProtocolSpecificData, protocolDataOffset, STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataOffset);
OSTRA_SAME_FIELD(StorageProtocolSpecificData, protocolDataLength, STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataLength);
OSTRA_SAME_FIELD(StorageProtocolSpecificData, fixedProtocolReturnData, STORAGE_PROTOCOL_SPECIFIC_DATA,
                 FixedProtocolReturnData);
static_assert(kProtocolTypeNvme == ProtocolTypeNvme, "ProtocolTypeNvme");
static_assert(sizeof(StorageProtocolDataDescriptor) == sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR),
              "STORAGE_PROTOCOL_DATA_DESCRIPTOR size");
OSTRA_SAME_FIELD(StorageProtocolDataDescriptor, version, STORAGE_PROTOCOL_DATA_DESCRIPTOR, Version);
OSTRA_SAME_FIELD(StorageProtocolDataDescriptor, size, STORAGE_PROTOCOL_DATA_DESCRIPTOR, Size);
OSTRA_SAME_FIELD(StorageProtocolDataDescriptor, protocolSpecificData, STORAGE_PROTOCOL_DATA_DESCRIPTOR,
                 ProtocolSpecificData);

static_assert(sizeof(StorageDeviceDescriptor) == sizeof(STORAGE_DEVICE_DESCRIPTOR), "STORAGE_DEVICE_DESCRIPTOR size");
OSTRA_SAME_FIELD(StorageDeviceDescriptor, version, STORAGE_DEVICE_DESCRIPTOR, Version);
OSTRA_SAME_FIELD(StorageDeviceDescriptor, size, STORAGE_DEVICE_DESCRIPTOR, Size);
OSTRA_SAME_FIELD(StorageDeviceDescriptor, busType, STORAGE_DEVICE_DESCRIPTOR, BusType);
// Pins three bus types by number. Another enumerator that must match the system's numbering needs
// its own comparison here.
static_assert(static_cast<int>(StorageBus::Usb) == BusTypeUsb && static_cast<int>(StorageBus::Sata) == BusTypeSata &&
                  static_cast<int>(StorageBus::Nvme) == BusTypeNvme,
              "STORAGE_BUS_TYPE");

#undef OSTRA_SAME_FIELD

HANDLE nativeOf(DEVICE_HANDLE handle)
{
    return static_cast<HANDLE>(handle);
}

// Must run directly after the failed call, as a later system call on the same thread can overwrite
// the code.
int lastError()
{
    return static_cast<int>(GetLastError());
}

} // namespace

bool WindowsBackend::open(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    // Windows requires OPEN_EXISTING for a device path, and sharing read and write lets the open
    // succeed while others hold the disk open. FILE_FLAG_NO_BUFFERING bypasses the system cache,
    // so the offset and length of a raw transfer must be multiples of the sector size, and its
    // buffer suitably aligned.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    *handle = h;
    // The handle is stored before this test, so after a failed open the caller holds
    // INVALID_HANDLE_VALUE and not an old value.
    if (h == INVALID_HANDLE_VALUE) {
        *osError = lastError();
        return false;
    }
    return true;
}

bool WindowsBackend::close(DEVICE_HANDLE handle, int *osError)
{
    if (!CloseHandle(nativeOf(handle))) {
        *osError = lastError();
        return false;
    }
    return true;
}

namespace {

// Sends an ATA pass-through request and takes the registers the drive returned.
AtaOutcome sendAta(HANDLE device, AtaPassThroughDirect &request)
{
    AtaOutcome out;
    DWORD returnedBytes = 0;
    // The registers come back over currentTaskFile, while data moves through the dataBuffer
    // pointer. The handle was opened without overlapped I/O, so the call blocks, and the request
    // and the caller's buffer need to live only until it returns.
    if (!DeviceIoControl(device, IOCTL_ATA_PASS_THROUGH_DIRECT, &request, sizeof(request), &request, sizeof(request),
                         &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }
    out.osError = lastError();
    std::memcpy(out.returned, request.currentTaskFile, sizeof(out.returned));
    return out;
}

} // namespace

AtaOutcome WindowsBackend::ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf,
                               uint32_t len, uint32_t timeoutSec)
{
    AtaPassThroughDirect request = ataRequest(dir, regs, buf, len, timeoutSec);
    return sendAta(nativeOf(handle), request);
}

AtaOutcome WindowsBackend::ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8],
                                  const uint8_t previous[5], uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    // previous carries the high-order register bytes of an extended command, for which ata() has
    // no parameter. Both methods end in sendAta(), so failures and returned registers are reported
    // alike.
    AtaPassThroughDirect request = ataRequestExt(dir, regs, previous, buf, len, timeoutSec);
    return sendAta(nativeOf(handle), request);
}

ScsiOutcome WindowsBackend::scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen,
                                 uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    ScsiOutcome out;
    ScsiPassThroughDirectWithSense request = scsiRequestWithSense(dir, cdb, cdbLen, buf, len, timeoutSec);
    DWORD returnedBytes = 0;
    if (!DeviceIoControl(nativeOf(handle), IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof(request), &request,
                         sizeof(request), &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }
    out.osError = lastError();
    // DeviceIoControl can succeed although the device ended the command with CHECK CONDITION, so
    // callers must look at scsiStatus and the sense data even when requestFailed is not set.
    out.scsiStatus = request.request.scsiStatus;
    // The driver rewrites senseInfoLength with the length it returned; the cap keeps the copy
    // within request.sense.
    out.senseLength = std::min<uint32_t>(request.request.senseInfoLength, sizeof(request.sense));
    std::memcpy(out.sense, request.sense, out.senseLength);
    return out;
}

// This platform has no general NVMe admin pass-through: the storage protocol query carries only a
// data type and a request value, so the command block and the timeout stay here.
NvmeOutcome WindowsBackend::nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd & /*cmd*/, uint8_t *buf, uint32_t len,
                                      uint32_t /*timeoutSec*/, uint32_t dataType, uint32_t requestValue)
{
    NvmeOutcome out;
    // The general pass-through type is turned away before anything is sent, and notSupported lets
    // the caller tell this from a request that failed.
    if (dataType == nvme::kQueryPassThrough.dataType) {
        out.notSupported = true; // the protocol query has no request for a general admin command
        return out;
    }
    std::vector<uint8_t> buffer = nvmeProtocolQuery(dataType, requestValue, len);
    if (buffer.empty()) {
        out.requestFailed = true; // the request buffer's size would not fit the request
        out.osError = ERROR_INVALID_PARAMETER;
        return out;
    }
    const DWORD bufferLen = static_cast<DWORD>(buffer.size());
    DWORD returnedBytes = 0;
    if (!DeviceIoControl(nativeOf(handle), IOCTL_STORAGE_QUERY_PROPERTY, buffer.data(), bufferLen, buffer.data(),
                         bufferLen, &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }
    // A response whose header is not the descriptor we asked for cannot be trusted to say where the
    // data lies: stop with a failed request instead of handing on whatever bytes sit there. The data
    // must lie wholly inside the response buffer.
    std::size_t dataStart = 0;
    const ProtocolAnswer answer = protocolDataStart(buffer, len, &dataStart);
    if (answer == ProtocolAnswer::BadHeader) {
        std::fputs("[E] NVMeIdentifyController: Data Descriptor Header is not valid, stop.\n", stderr);
    }
    if (answer != ProtocolAnswer::Ok) {
        out.requestFailed = true;
        out.osError = ERROR_INVALID_DATA;
        return out;
    }
    // A query without data may come with a null buf, which memcpy must not be given even for zero
    // bytes.
    if (len != 0) {
        std::memcpy(buf, buffer.data() + dataStart, len);
    }
    out.osError = lastError();
    return out;
}

NvmeOutcome WindowsBackend::nvmeIo(DEVICE_HANDLE, const NvmeCmd &, uint8_t *, uint32_t, uint32_t)
{
    // Nothing is sent: the handle and the command are ignored, and notSupported alone tells the
    // caller why.
    NvmeOutcome out;
    out.notSupported = true;
    return out;
}

namespace {

// Positions the handle at byte offset firstSector * 512; false (with the reason in osError) when the
// offset cannot be expressed or the platform refuses it.
bool positionAt(HANDLE h, uint64_t firstSector, int *osError)
{
    // Dividing the limit tests the range before the multiplication can overflow. The largest
    // sector allowed is 2^54 - 1, whose offset is 2^63 - 512; sector 2^54 would need 2^63, one
    // more than a LONGLONG holds.
    if (firstSector > static_cast<uint64_t>(MAXLONGLONG) / 512u) {
        *osError = ERROR_NEGATIVE_SEEK;
        return false;
    }
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(firstSector * 512u);
    if (!SetFilePointerEx(h, offset, nullptr, FILE_BEGIN)) {
        *osError = lastError();
        return false;
    }
    return true;
}

} // namespace

// firstSector counts units of 512 bytes, but count goes to ReadFile as it is and so is in bytes:
// firstSector 8 with count 4096 reads bytes 4096 to 8191. The position belongs to the handle, so
// no other transfer may use the same handle between the seek and the read.
RawOutcome WindowsBackend::readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count)
{
    RawOutcome out;
    if (!positionAt(nativeOf(handle), firstSector, &out.osError)) {
        out.positionFailed = true;
        return out;
    }
    DWORD moved = 0;
    if (!ReadFile(nativeOf(handle), buf, count, &moved, nullptr)) {
        out.failed = true;
        out.osError = lastError();
    }
    // Set on success and failure alike. A read can succeed with fewer bytes than asked for, so a
    // caller that needs them all must compare bytes with count.
    out.bytes = moved;
    return out;
}

RawOutcome WindowsBackend::writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count)
{
    RawOutcome out;
    if (!positionAt(nativeOf(handle), firstSector, &out.osError)) {
        out.positionFailed = true; // nothing is written at a position that was not reached
        return out;
    }
    // Starts at zero so that a write that fails before moving anything reports no bytes.
    DWORD moved = 0;
    if (!WriteFile(nativeOf(handle), buf, count, &moved, nullptr)) {
        out.failed = true;
        out.osError = lastError();
    }
    out.bytes = moved;
    return out;
}

std::vector<DiskEntry> WindowsBackend::listDisks()
{
    // The windev:: prefix is needed: inside the class the plain name finds the member itself, and
    // the call would recurse. The same holds for the forwarding methods below.
    return windev::listDisks();
}

int WindowsBackend::systemDisk(int *number)
{
    return windev::systemDisk(number);
}

int WindowsBackend::volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    return windev::volumes(diskNumber, out);
}

int WindowsBackend::sameController(const char *first, const char *second, bool *same, int *osError)
{
    return windev::sameController(first, second, same, osError);
}

int WindowsBackend::storageBus(const char *path, StorageBus *bus, int *osError)
{
    return windev::storageBus(path, bus, osError);
}

int WindowsBackend::pcieLinkWidth(int diskNumber)
{
    return windev::pcieLinkWidth(diskNumber);
}

} // namespace ostra::windev

namespace ostra {

// Stands outside windev so that callers need not name the backend class. A program may link just
// one definition of it, and each call gives the caller a new object to own.
std::unique_ptr<Backend> makeNativeBackend()
{
    return std::make_unique<windev::WindowsBackend>();
}

} // namespace ostra
