// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/enumeration.h"

#include <algorithm>
#include <cstring>

#include "commands/ata_commands.h"
#include "core/errorslot.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/backend.h"

namespace ostra {

namespace {

// Looked up once per process; a failed or empty lookup leaves -1, so the next enumeration retries.
int sysDiskNumber = -1;

} // namespace

int systemDiskNumber()
{
    return sysDiskNumber;
}

void resetSystemDiskForTesting()
{
    sysDiskNumber = -1;
}

int os_getalldiskinfo(int getsysdisk, int *count, DiskInfo *list)
{
    log_trace("Win: os_getalldiskinfo getsysdisk:%d", getsysdisk);
    *count = 0;
    if (sysDiskNumber == -1) {
        log_trace("Try to Find sysdisknum");
        int number = -1;
        const int status = backend().systemDisk(&number);
        if (status != ST_OK) {
            return status;
        }
        sysDiskNumber = number;
    }

    std::vector<DiskEntry> disks = backend().listDisks();
    std::sort(disks.begin(), disks.end(), [](const DiskEntry &a, const DiskEntry &b) { return a.number < b.number; });
    for (const auto &d : disks) {
        if (d.number < 0 || d.number >= OSTRA_MAX_DISKS || *count >= OSTRA_MAX_DISKS) {
            continue;
        }
        if (getsysdisk == 0 && d.number == sysDiskNumber) {
            continue;
        }
        DiskInfo &rec = list[*count];
        rec = DiskInfo{};
        rec.diskNumber = d.number;
        copyField(rec.diskPath, d.path.c_str());
        rec.diskSize = d.sizeBytes;
        ++*count;
    }
    return ST_OK;
}

int os_getvolumeinfo(int diskNumber, uint32_t *count, VolumeInfo *volumes)
{
    log_trace("Win: os_getvolumeinfo");
    std::vector<VolumeEntry> found;
    const int status = backend().volumes(diskNumber, found);
    if (status != ST_OK) {
        return status;
    }
    *count = 0;
    for (const auto &v : found) {
        if (*count >= OSTRA_MAX_VOLUMES) {
            break;
        }
        VolumeInfo &rec = volumes[*count];
        rec = VolumeInfo{};
        copyField(rec.volume, v.name.c_str());
        rec.totalNumberOfBytes = v.totalBytes;
        rec.totalNumberOfFreeBytes = v.freeBytes;
        rec.freeBytesAvailableToCaller = v.availableBytes;
        ++*count;
    }
    return ST_OK;
}

} // namespace ostra

extern "C" {

OSTRA_API int ostra_get_alldiskinfo(int *count, DiskInfo *diskList)
{
    if (count == nullptr || diskList == nullptr) {
        return ERR_NULL_ARG;
    }
    return ostra::os_getalldiskinfo(1, count, diskList);
}

OSTRA_API int ostra_get_alldiskinfo_withoutsys(int *count, DiskInfo *diskList)
{
    if (count == nullptr || diskList == nullptr) {
        return ERR_NULL_ARG;
    }
    return ostra::os_getalldiskinfo(0, count, diskList);
}

OSTRA_API int ostra_get_volumeinfo(int diskNumber, uint32_t *count, VolumeInfo *volumes)
{
    if (count == nullptr || volumes == nullptr) {
        return ERR_NULL_ARG;
    }
    return ostra::os_getvolumeinfo(diskNumber, count, volumes);
}

OSTRA_API int ostra_get_system_disk_number(int *diskNumber)
{
    using namespace ostra;
    if (diskNumber == nullptr) {
        return ERR_NULL_ARG;
    }
    int number = -1;
    const int status = backend().systemDisk(&number);
    if (status != ST_OK) {
        return status;
    }
    // The backend may name a disk that is not listed (Linux gives -1 for a root on no disk, Windows
    // the device number of whatever holds the system letter): only a listed drive is an answer.
    const std::vector<DiskEntry> disks = backend().listDisks();
    const bool listed = number >= 0 && number < OSTRA_MAX_DISKS &&
                        std::any_of(disks.begin(), disks.end(), [&](const DiskEntry &d) { return d.number == number; });
    if (!listed) {
        log_trace("system disk %d is no listed drive", number);
        return ERR_NOT_SUPPORTED;
    }
    *diskNumber = number;
    return ST_OK;
}

OSTRA_API int ostra_get_stable_name(const char *path, char *name, int len)
{
    if (path == nullptr || name == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len <= 0) {
        return ERR_BUFFER_SIZE;
    }
    const std::string stable = ostra::backend().stableName(path);
    if (stable.size() >= static_cast<std::size_t>(len)) {
        return ERR_BUFFER_SIZE;
    }
    std::memcpy(name, stable.c_str(), stable.size() + 1);
    return ST_OK;
}

OSTRA_API int ostra_get_volume_mountpoint(int diskNumber, const char *volume, char *path, int len)
{
    using namespace ostra;
    if (volume == nullptr || path == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len <= 0) {
        return ERR_BUFFER_SIZE;
    }
    std::vector<VolumeEntry> found;
    const int status = backend().volumes(diskNumber, found);
    if (status != ST_OK) {
        return status;
    }
    for (const auto &v : found) {
        // Compared as the volume record holds the name, so that a name cut to the record still finds it.
        char recorded[sizeof(VolumeInfo::volume)];
        copyField(recorded, v.name.c_str());
        if (std::strcmp(recorded, volume) != 0) {
            continue;
        }
        if (v.mountPoint.empty()) {
            return ERR_NOT_SUPPORTED;
        }
        if (v.mountPoint.size() >= static_cast<size_t>(len)) {
            return ERR_BUFFER_SIZE;
        }
        std::memcpy(path, v.mountPoint.c_str(), v.mountPoint.size() + 1);
        return ST_OK;
    }
    return ERR_NOT_SUPPORTED;
}

} // extern "C"

namespace ostra {

namespace {

using IdentifyExport = int (*)(DEVICE_HANDLE, unsigned char *, int);

// One identify route that classifies a drive, and how many bytes it writes into the probe buffer
// whatever length it is given (0 for a route that keeps to the length or refuses a short one).
struct Probe {
    IdentifyExport identify;
    int busType;
    int fixedLength;
};

constexpr int kAtaIdentifyLength = static_cast<int>(ata::kBlockSize);
const Probe kAtaProbe{ostra_opsata_ata_identify_device, BUS_SATA, kAtaIdentifyLength};
const Probe kSatProbe{ostra_scsi_ata_translation_identify_device, BUS_USB2SATA, kAtaIdentifyLength};
const Probe kNvmeProbe{ostra_opnvme_admin_identify_device, BUS_NVME, 0};
const Probe kTunnelProbe{ostra_scsi_nvme_translation_identify_device, BUS_USB2NVME, 0};

// Tries the two identify routes of a bus in order; the first that answers decides the type. A buffer
// that cannot take what either route writes is refused before any command goes out.
int probeBusType(const Probe &first, const Probe &second, DEVICE_HANDLE handle, unsigned char *buf, int len,
                 int *busType)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len < std::max(first.fixedLength, second.fixedLength)) {
        return ERR_BUFFER_SIZE;
    }
    for (const Probe *probe : {&first, &second}) {
        if (probe->identify(handle, buf, len) == ST_OK) {
            *busType = probe->busType;
            return ST_OK;
        }
    }
    log_error("Get bus type fail(BUS_UNKNOWN)!");
    return ERR_BUS_UNKNOWN;
}

} // namespace

} // namespace ostra

extern "C" {

OSTRA_API int ostra_get_bus_type(const char *path, DEVICE_HANDLE handle, int *busType, unsigned char *buf, int len)
{
    using namespace ostra;
    if (path == nullptr || busType == nullptr) {
        return ERR_NULL_ARG;
    }
    StorageBus bus = StorageBus::Other;
    int osError = 0;
    const int status = backend().storageBus(path, &bus, &osError);
    if (status != ST_OK) {
        storeError(&zelerror, static_cast<uint32_t>(osError));
        setLastOsError(osError);
        if (status == ERR_OPEN) {
            log_error("OpenHandle Fail!!! LastError:%d", osError);
        } else {
            log_error("DeviceIoControl Fail!!! LastError:%d", osError);
        }
        return status;
    }
    switch (bus) {
    case StorageBus::Sata:
        *busType = BUS_SATA;
        return ST_OK;
    case StorageBus::Nvme:
        *busType = BUS_NVME;
        return ST_OK;
    case StorageBus::Usb:
        return probeBusType(kSatProbe, kTunnelProbe, handle, buf, len, busType);
    default:
        return probeBusType(kAtaProbe, kNvmeProbe, handle, buf, len, busType);
    }
}

} // extern "C"
