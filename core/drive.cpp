// SPDX-License-Identifier: GPL-3.0-or-later
#include "drive.h"

#include <cerrno>
#include <cstring>

#include "drive_handle.h"

namespace core {

namespace {

Failure failure(int status, const char *step)
{
    Failure f;
    f.status = status;
    f.step = step;
    if (status == ERR_OPEN) {
        f.osError = ostra_get_zelerror();
    }
    return f;
}

constexpr int kIdentifySize = 4096;

void setHealthUnknown(DriveRead &r, HealthUnknown reason)
{
    r.healthUnknown = reason;
    r.healthUnknownText = healthUnknownText(reason);
}

// The S.M.A.R.T. data by the drive's route: ATA or NVMe directly, or through the bridge.
int readSmartData(int bus, DEVICE_HANDLE handle, unsigned char *data)
{
    switch (bus) {
    case BUS_USB2SATA:
        return ostra_scsi_ata_translation_smart_read_data(handle, data, kSmartDataSize);
    case BUS_USB2NVME:
        return ostra_scsi_nvme_translation_get_log_page(handle, data, kSmartDataSize);
    case BUS_SATA:
    case BUS_NVME:
        return ostra_smart(bus, handle, data, kSmartDataSize);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

void readSmart(DriveRead &r, const ReadOptions &options, DEVICE_HANDLE handle, unsigned char *data)
{
    const int bus = r.ssd.busType;
    const SmartFamily *family = smartFamilyFor(bus);
    if (family == nullptr) {
        setHealthUnknown(r, HealthUnknown::NoSmartRoute);
        return;
    }
    int status = readSmartData(bus, handle, data);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. read");
        setHealthUnknown(r, HealthUnknown::SmartReadFailed);
        return;
    }
    std::memcpy(r.smartData, data, sizeof r.smartData);
    if (bus == BUS_SATA || bus == BUS_USB2SATA) {
        r.thresholdsKnown = ostra_smart_thresholds(bus, handle, r.smartThresholds, sizeof r.smartThresholds) == ST_OK;
    }
    const std::string config = options.configDir + family->file;
    status = ostra_analyse_smart_data_withdescribe(protocolOf(bus), data, &r.smart, config.c_str(), family->family);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. analysis");
        setHealthUnknown(r, HealthUnknown::SmartUnreadable);
        return;
    }
    r.smartKnown = true;
    setHealthUnknown(r, HealthUnknown::None);
}

// Features and transfer mode from the identify data, by the drive's command set. Behind a bridge
// the ATA drive still tells the generations it supports; an NVMe drive's PCIe link is the bridge's
// business and stays unknown.
int readDetails(DriveRead &r, const unsigned char *identify)
{
    const int bus = r.ssd.busType;
    int status = ostra_analyse_feature_info(protocolOf(bus), identify, &r.ssd.featureInfo);
    if (status != ST_OK) {
        return status;
    }
    if (bus == BUS_USB2NVME) {
        r.ssd.transferMode = TRANSFER_UNKNOWN;
        return ST_OK;
    }
    return ostra_analyse_transfer_mode(protocolOf(bus), identify, &r.ssd.transferMode, r.disk.diskNumber);
}

} // namespace

bool Failure::lackOfRights() const
{
#ifdef _WIN32
    constexpr int kAccessDenied = 5; // ERROR_ACCESS_DENIED
    return status == ERR_OPEN && osError == kAccessDenied;
#else
    return status == ERR_OPEN && (osError == EACCES || osError == EPERM);
#endif
}

int protocolOf(int busType)
{
    switch (busType) {
    case BUS_USB2SATA:
        return BUS_SATA;
    case BUS_USB2NVME:
        return BUS_NVME;
    default:
        return busType;
    }
}

const char *healthUnknownText(HealthUnknown reason)
{
    switch (reason) {
    case HealthUnknown::None:
        return "";
    case HealthUnknown::NotAsked:
        return "S.M.A.R.T. data was not read";
    case HealthUnknown::OpenFailed:
        return "the drive could not be opened";
    case HealthUnknown::BridgeSilent:
        return "the drive or its USB bridge answers neither the ATA nor the NVMe identify command";
    case HealthUnknown::IdentifyFailed:
        return "the drive did not answer its identify command";
    case HealthUnknown::NoSmartRoute:
        return "S.M.A.R.T. data cannot be read on this bus";
    case HealthUnknown::SmartReadFailed:
        return "the drive did not answer the S.M.A.R.T. read";
    case HealthUnknown::SmartUnreadable:
        return "the S.M.A.R.T. data could not be rated";
    }
    return "";
}

const SmartFamily *smartFamilyFor(int busType)
{
    static const SmartFamily sata{"smart_config.json", "Q482"};
    static const SmartFamily nvme{"smart_nvme_config.json", "normal"};
    switch (protocolOf(busType)) {
    case BUS_SATA:
        return &sata;
    case BUS_NVME:
        return &nvme;
    default:
        return nullptr;
    }
}

bool listDrives(std::vector<DiskInfo> &disks, int *status)
{
    DiskInfo list[OSTRA_MAX_DISKS] = {};
    int count = 0;
    *status = ostra_get_alldiskinfo(&count, list);
    if (*status != ST_OK) {
        return false;
    }
    disks.assign(list, list + (count < OSTRA_MAX_DISKS ? count : OSTRA_MAX_DISKS));
    return true;
}

DriveRead readDrive(const DiskInfo &disk, const ReadOptions &options)
{
    DriveRead r;
    r.disk = disk;
    DriveHandle handle;
    int status = handle.openReadOnly(disk.diskPath);
    if (status != ST_OK) {
        r.failure = failure(status, "open");
        setHealthUnknown(r, HealthUnknown::OpenFailed);
        return r;
    }
    // The bus probe of a drive on USB or an unknown bus sends identify commands; the buffer takes
    // the largest identify data (NVMe's 4096 bytes).
    unsigned char identify[kIdentifySize] = {};
    int bus = 0;
    status = ostra_get_bus_type(disk.diskPath, handle.get(), &bus, identify, kIdentifySize);
    if (status != ST_OK) {
        r.failure = failure(status, "basic information");
        setHealthUnknown(r, status == ERR_BUS_UNKNOWN ? HealthUnknown::BridgeSilent : HealthUnknown::OpenFailed);
        return r;
    }
    r.ssd.busType = bus;
    r.busKnown = true;
    std::memset(identify, 0, sizeof identify);
    status = ostra_identify_device(bus, handle.get(), identify, kIdentifySize);
    if (status != ST_OK) {
        r.failure = failure(status, "basic information");
        setHealthUnknown(r, HealthUnknown::IdentifyFailed);
        return r;
    }
    ostra_analyse_identify_data(bus, identify, &r.ssd.identifyInfo);
    r.identityKnown = true;
    status = readDetails(r, identify);
    if (status == ST_OK) {
        r.detailsKnown = true;
    } else {
        r.failure = failure(status, "basic information");
    }
    unsigned char data[kSmartDataSize] = {};
    if (options.withSmart) {
        const Failure before = r.failure;
        readSmart(r, options, handle.get(), data);
        if (before.failed()) {
            r.failure = before; // the first failure is the one reported
        }
    }
    // For NVMe the buffer now holds the synthesized attribute table, as the maker check expects.
    r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, data) != 0;
    return r;
}

} // namespace core
