// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/windows_enum.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include <winioctl.h>

#include <ntddscsi.h>

#include "core/log.h"
#include "platform/windows/windows_requests.h"

namespace ostra::windev {

namespace {

// Answers which physical drives exist, which one holds the system, which drive letters lie on a
// given drive and what bus a drive uses. Each lookup opens its own short-lived handle and closes
// it before returning, so nothing is shared between calls. System disk and volume lookups both
// rest on driveOfLetter(), which turns a letter into a drive number. Failures come back as error
// codes, except in listDisks(), which leaves out drives it cannot open.
static_assert(sizeof(PARTITION_INFORMATION_EX) == 144, "PARTITION_INFORMATION_EX size");
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "STORAGE_DEVICE_NUMBER size");
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) <= kDeviceDescriptorAnswerLen,
              "STORAGE_DEVICE_DESCRIPTOR fits the answer");

// The longest path is the 17-character PHYSICALDRIVE prefix plus a number. Even a ten-digit number
// and the terminator need only 28 bytes.
constexpr int kPathLen = 32;
constexpr int kLetters = 26; // GetLogicalDrives reports A to Z in bits 0 to 25

// Opened for reading and writing, shared, without flags: what every lookup of this file needs.
HANDLE openShared(const char *path, DWORD access)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The number of the physical drive that holds a drive letter. The messages speak of the system disk,
// its first user, whichever letter is asked about.
int driveOfLetter(char letter, int *number)
{
    char path[kPathLen];
    // No backslash follows the colon: this form opens the volume itself, while a trailing one
    // would name its root directory.
    std::snprintf(path, sizeof(path), "\\\\.\\%c:", letter);
    HANDLE h = openShared(path, GENERIC_READ | GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) {
        log_error("Open Sysdisk handle Fail!!!");
        return ERR_OPEN;
    }
    STORAGE_DEVICE_NUMBER device;
    std::memset(&device, 0, sizeof(device));
    DWORD returnedBytes = 0;
    if (!DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &device, sizeof(device), &returnedBytes,
                         nullptr)) {
        log_error("Sysdisk DeviceIoControl Get DiskNumber Fail!!!");
        CloseHandle(h);
        return ERR_IOCTL;
    }
    CloseHandle(h);
    *number = static_cast<int>(device.DeviceNumber);
    return ST_OK;
}

} // namespace

std::vector<DiskEntry> listDisks()
{
    std::vector<DiskEntry> disks;
    // Tries every number below the limit instead of stopping at the first gap, since removing a
    // drive can leave a hole in the numbering.
    for (int n = 0; n < OSTRA_MAX_DISKS; ++n) {
        char path[kPathLen];
        std::snprintf(path, sizeof(path), "\\\\.\\PHYSICALDRIVE%d", n);
        HANDLE h = openShared(path, GENERIC_READ | GENERIC_WRITE);
        if (h == INVALID_HANDLE_VALUE) {
            // An open refused for lack of rights ends here too, so an empty list does not prove
            // that there are no drives.
            continue; // no drive under this number
        }
        DiskEntry entry;
        entry.number = n;
        entry.path = path;
        PARTITION_INFORMATION_EX partition;
        std::memset(&partition, 0, sizeof(partition));
        DWORD returnedBytes = 0;
        // On a physical drive's handle this request describes the whole disk, so the partition
        // length is the disk's size. If it fails, the drive is still listed, with the size its
        // entry started with.
        if (DeviceIoControl(h, IOCTL_DISK_GET_PARTITION_INFO_EX, nullptr, 0, &partition, sizeof(partition),
                            &returnedBytes, nullptr)) {
            entry.sizeBytes = static_cast<uint64_t>(partition.PartitionLength.QuadPart);
        }
        CloseHandle(h);
        disks.push_back(entry);
    }
    return disks;
}

int systemDisk(int *number)
{
    char directory[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed. For C:\Windows\system32 it is 19, and the letter taken below is C.
    if (length == 0 || length >= sizeof(directory)) {
        log_error("GetSystemDirectory Error,Can't find System logic!");
        return ERR_NOT_SUPPORTED;
    }
    const char letter = directory[0];
    log_trace("Find Sysletter:%c", letter);
    return driveOfLetter(letter, number);
}

int volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    // Cleared first, so a failure never leaves entries of an earlier call. ST_OK with an empty
    // list means that no letter was matched to the drive.
    out.clear();
    const DWORD present = GetLogicalDrives();
    if (present == 0) {
        log_error("Get Logical Drives Fail!! LastError: %ld", static_cast<long>(GetLastError()));
        return ERR_LOGICAL_DRIVES;
    }
    for (int bit = 0; bit < kLetters; ++bit) {
        // A mask of 0x14 has bits 2 and 4 set, so only C and E are looked up.
        if ((present & (1UL << bit)) == 0) {
            continue;
        }
        const char letter = static_cast<char>('A' + bit);
        int number = -1;
        if (driveOfLetter(letter, &number) != ST_OK) {
            log_trace("%c Get Physical Drive From Partition Letter Fail!!", letter);
            // One letter without a usable drive number, such as a network drive, must not end the
            // search for the others.
            continue;
        }
        if (number != diskNumber) {
            continue;
        }
        VolumeEntry volume;
        volume.name = std::string(1, letter);
        volume.mountPoint = volume.name + ":\\";
        // A volume without a recognised file system reports no sizes: they stay 0.
        ULARGE_INTEGER available = {};
        ULARGE_INTEGER total = {};
        ULARGE_INTEGER free = {};
        // The call needs the root with its trailing backslash. Available bytes respect the user's
        // quota, so they can be lower than free bytes.
        if (GetDiskFreeSpaceExA(volume.mountPoint.c_str(), &available, &total, &free)) {
            volume.availableBytes = available.QuadPart;
            volume.totalBytes = total.QuadPart;
            volume.freeBytes = free.QuadPart;
        }
        out.push_back(volume);
    }
    return ST_OK;
}

// *bus is written only on success and *osError only on failure.
int storageBus(const char *path, StorageBus *bus, int *osError)
{
    // No access rights: the descriptor query needs none, and it works beside other openers.
    HANDLE h = openShared(path, 0);
    if (h == INVALID_HANDLE_VALUE) {
        *osError = static_cast<int>(GetLastError());
        return ERR_OPEN;
    }
    StoragePropertyQuery query = deviceDescriptorQuery();
    // Room for the descriptor and the identification strings behind it.
    std::vector<uint8_t> answer = deviceDescriptorAnswer();
    DWORD returnedBytes = 0;
    const BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), answer.data(),
                                    static_cast<DWORD>(answer.size()), &returnedBytes, nullptr);
    // Read before CloseHandle, which could replace the code. It is used only when the query
    // failed.
    const int error = static_cast<int>(GetLastError());
    CloseHandle(h);
    if (!ok) {
        *osError = error;
        return ERR_IOCTL;
    }
    *bus = storageBusOf(answer);
    return ST_OK;
}

namespace {

// The adapter address of a disk: stornvme shows each namespace of a controller as a unit of the one
// adapter (port, path and target alike, the unit the namespace).
bool scsiAddressOf(const char *path, SCSI_ADDRESS &address, int *osError)
{
    HANDLE h = openShared(path, 0);
    if (h == INVALID_HANDLE_VALUE) {
        *osError = static_cast<int>(GetLastError());
        return false;
    }
    DWORD returnedBytes = 0;
    const BOOL ok =
        DeviceIoControl(h, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof(address), &returnedBytes, nullptr);
    *osError = static_cast<int>(GetLastError());
    CloseHandle(h);
    return ok != FALSE;
}

} // namespace

int sameController(const char *first, const char *second, bool *same, int *osError)
{
    *same = false;
    StorageBus busA = StorageBus::Other;
    StorageBus busB = StorageBus::Other;
    if (storageBus(first, &busA, osError) == ERR_OPEN || storageBus(second, &busB, osError) == ERR_OPEN) {
        return ERR_OPEN;
    }
    if (busA != StorageBus::Nvme || busB != StorageBus::Nvme) {
        return ST_OK;
    }
    if (std::strcmp(first, second) == 0) {
        *same = true;
        return ST_OK;
    }
    SCSI_ADDRESS a = {};
    SCSI_ADDRESS b = {};
    if (!scsiAddressOf(first, a, osError) || !scsiAddressOf(second, b, osError)) {
        return ST_OK; // an adapter that tells no address: no controller known to be shared
    }
    *same = a.PortNumber == b.PortNumber && a.PathId == b.PathId && a.TargetId == b.TargetId;
    return ST_OK;
}

} // namespace ostra::windev
