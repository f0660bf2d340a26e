#include "platform/windows/windows_backend.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

#include <ntddscsi.h>
#include <winioctl.h>

#include "core/log.h"
#include "platform/windows/windows_enum.h"

namespace ostra::windev {

namespace {

// The request structures travel to the driver by layout; pin what the requests below rely on.
static_assert(sizeof(void *) != 8 || sizeof(ATA_PASS_THROUGH_DIRECT) == 48, "ATA_PASS_THROUGH_DIRECT size");
static_assert(sizeof(void *) != 8 || sizeof(SCSI_PASS_THROUGH_DIRECT) == 56, "SCSI_PASS_THROUGH_DIRECT size");
static_assert(sizeof(ATA_PASS_THROUGH_DIRECT::CurrentTaskFile) == 8, "ATA task file size");
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT::Cdb) == 16, "SCSI CDB size");
static_assert(sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA) == 40, "STORAGE_PROTOCOL_SPECIFIC_DATA size");
static_assert(sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR) == 48, "STORAGE_PROTOCOL_DATA_DESCRIPTOR size");
static_assert(offsetof(STORAGE_PROTOCOL_DATA_DESCRIPTOR, ProtocolSpecificData) == 8, "descriptor data offset");
static_assert(offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters) == 8, "query parameters offset");
static_assert(StorageAdapterProtocolSpecificProperty == 49, "StorageAdapterProtocolSpecificProperty");
static_assert(ProtocolTypeNvme == 3, "ProtocolTypeNvme");

constexpr uint8_t kAtaVendorTransferIn = 0x86; // the vendor transfer commands move data by DMA
constexpr uint8_t kAtaVendorTransferOut = 0x88;
constexpr size_t kAtaCommandRegister = 6;

// The vendor transfer commands are the only ones sent with the DMA flag; the direction flag follows
// the transport variant, also for commands without data.
USHORT ataFlags(DataDirection dir, uint8_t command)
{
    if (dir == DataDirection::In) {
        USHORT flags = ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_IN;
        return command == kAtaVendorTransferIn ? static_cast<USHORT>(flags | ATA_FLAGS_USE_DMA) : flags;
    }
    USHORT flags = ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT;
    return command == kAtaVendorTransferOut ? static_cast<USHORT>(flags | ATA_FLAGS_USE_DMA) : flags;
}

// The target id the SCSI requests have always carried; the port driver routes by handle.
constexpr UCHAR kScsiTargetId = 1;
// Past the structure; no sense data is requested (SenseInfoLength 0), so nothing lands there.
constexpr ULONG kScsiSenseInfoOffset = 60;

// The protocol query: a STORAGE_PROPERTY_QUERY whose parameters are a STORAGE_PROTOCOL_SPECIFIC_DATA
// (from byte 8), with the data right behind that (offset 40 from it, byte 48 of the buffer).
constexpr size_t kProtocolHeader = offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters);
constexpr size_t kProtocolDataOffset = sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA);
constexpr size_t kProtocolBufferOverhead = kProtocolHeader + kProtocolDataOffset;
static_assert(kProtocolBufferOverhead == 48, "protocol query overhead");

HANDLE nativeOf(DEVICE_HANDLE handle)
{
    return static_cast<HANDLE>(handle);
}

int lastError()
{
    return static_cast<int>(GetLastError());
}

} // namespace

bool WindowsBackend::open(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    *handle = h;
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

AtaOutcome WindowsBackend::ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf,
                               uint32_t len, uint32_t timeoutSec)
{
    AtaOutcome out;
    ATA_PASS_THROUGH_DIRECT request;
    std::memset(&request, 0, sizeof(request));
    request.Length = sizeof(ATA_PASS_THROUGH_DIRECT);
    request.AtaFlags = ataFlags(dir, regs[kAtaCommandRegister]);
    request.DataTransferLength = len;
    request.TimeOutValue = timeoutSec;
    request.DataBuffer = buf;
    std::memcpy(request.CurrentTaskFile, regs, sizeof(request.CurrentTaskFile));

    DWORD returnedBytes = 0;
    if (!DeviceIoControl(nativeOf(handle), IOCTL_ATA_PASS_THROUGH_DIRECT, &request, sizeof(request), &request,
                         sizeof(request), &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }
    out.osError = lastError();
    std::memcpy(out.returned, request.CurrentTaskFile, sizeof(out.returned));
    return out;
}

ScsiOutcome WindowsBackend::scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen,
                                 uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    ScsiOutcome out;
    SCSI_PASS_THROUGH_DIRECT pcbw;
    std::memset(&pcbw, 0, sizeof(pcbw));
    pcbw.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    pcbw.TargetId = kScsiTargetId;
    const size_t used = cdbLen < sizeof(pcbw.Cdb) ? cdbLen : sizeof(pcbw.Cdb);
    pcbw.CdbLength = static_cast<UCHAR>(used);
    pcbw.SenseInfoLength = 0;
    pcbw.DataIn = dir == DataDirection::In ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
    pcbw.DataTransferLength = len;
    pcbw.DataBuffer = buf;
    pcbw.TimeOutValue = timeoutSec;
    pcbw.SenseInfoOffset = kScsiSenseInfoOffset;
    std::memcpy(pcbw.Cdb, cdb, used);

    SCSI_PASS_THROUGH_DIRECT pabw_back;
    std::memset(&pabw_back, 0, sizeof(pabw_back));
    DWORD returnedBytes = 0;
    if (!DeviceIoControl(nativeOf(handle), IOCTL_SCSI_PASS_THROUGH_DIRECT, &pcbw, sizeof(pcbw), &pabw_back,
                         sizeof(pabw_back), &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }
    out.osError = lastError();
    out.scsiStatus = pabw_back.ScsiStatus;
    return out;
}

// This platform has no general NVMe admin pass-through: the storage protocol query carries only a
// data type and a request value, so the command block and the timeout stay here.
NvmeOutcome WindowsBackend::nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd & /*cmd*/, uint8_t *buf, uint32_t len,
                                      uint32_t /*timeoutSec*/, uint32_t dataType, uint32_t requestValue)
{
    NvmeOutcome out;
    if (len > MAXDWORD - kProtocolBufferOverhead) {
        out.requestFailed = true; // the request buffer's size would not fit the request
        out.osError = ERROR_INVALID_PARAMETER;
        return out;
    }
    const DWORD bufferLen = static_cast<DWORD>(len + kProtocolBufferOverhead);
    std::vector<uint8_t> buffer(bufferLen, 0);

    STORAGE_PROPERTY_QUERY query;
    std::memset(&query, 0, sizeof(query));
    query.PropertyId = StorageAdapterProtocolSpecificProperty;
    query.QueryType = PropertyStandardQuery;
    std::memcpy(buffer.data(), &query, kProtocolHeader);

    STORAGE_PROTOCOL_SPECIFIC_DATA protocol;
    std::memset(&protocol, 0, sizeof(protocol));
    protocol.ProtocolType = ProtocolTypeNvme;
    protocol.DataType = dataType;
    protocol.ProtocolDataRequestValue = requestValue;
    protocol.ProtocolDataRequestSubValue = 0;
    protocol.ProtocolDataOffset = kProtocolDataOffset;
    protocol.ProtocolDataLength = len;
    std::memcpy(buffer.data() + kProtocolHeader, &protocol, sizeof(protocol));

    DWORD returnedBytes = 0;
    if (!DeviceIoControl(nativeOf(handle), IOCTL_STORAGE_QUERY_PROPERTY, buffer.data(), bufferLen, buffer.data(),
                         bufferLen, &returnedBytes, nullptr)) {
        out.requestFailed = true;
        out.osError = lastError();
        return out;
    }

    STORAGE_PROTOCOL_DATA_DESCRIPTOR descriptor;
    std::memcpy(&descriptor, buffer.data(), sizeof(descriptor));
    // A response whose header is not the descriptor we asked for cannot be trusted to say where the
    // data lies: stop with a failed request instead of handing on whatever bytes sit there.
    if (descriptor.Version != sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR) ||
        descriptor.Size != sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR)) {
        std::fputs("[E] NVMeIdentifyController: Data Descriptor Header is not valid, stop.\n", stderr);
        out.requestFailed = true;
        out.osError = ERROR_INVALID_DATA;
        return out;
    }
    // The data starts where the returned offset says, counted from the protocol data; it must lie
    // wholly inside the response buffer.
    const uint64_t dataStart = offsetof(STORAGE_PROTOCOL_DATA_DESCRIPTOR, ProtocolSpecificData) +
                               static_cast<uint64_t>(descriptor.ProtocolSpecificData.ProtocolDataOffset);
    if (dataStart > bufferLen || len > bufferLen - dataStart) {
        out.requestFailed = true;
        out.osError = ERROR_INVALID_DATA;
        return out;
    }
    if (len != 0) {
        std::memcpy(buf, buffer.data() + dataStart, len);
    }
    out.osError = lastError();
    return out;
}

NvmeOutcome WindowsBackend::nvmeIo(DEVICE_HANDLE, const NvmeCmd &, uint8_t *, uint32_t, uint32_t)
{
    NvmeOutcome out;
    out.notSupported = true;
    return out;
}

namespace {

// Positions the handle at byte offset firstSector * 512; false (with the reason in osError) when the
// offset cannot be expressed or the platform refuses it.
bool positionAt(HANDLE h, uint64_t firstSector, int *osError)
{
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

std::unique_ptr<Backend> makeNativeBackend()
{
    return std::make_unique<windev::WindowsBackend>();
}

} // namespace ostra
