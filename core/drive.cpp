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

void readSmart(DriveRead &r, const ReadOptions &options, unsigned char *data)
{
    const int bus = r.ssd.busType;
    const SmartFamily *family = smartFamilyFor(bus);
    DriveHandle handle;
    int status = handle.open(r.disk.diskPath);
    if (status != ST_OK) {
        r.failure = failure(status, "open");
        return;
    }
    status = ostra_smart(bus, handle.get(), data, kSmartDataSize);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. read");
        return;
    }
    std::memcpy(r.smartData, data, sizeof r.smartData);
    if (bus == BUS_SATA || bus == BUS_USB2SATA) {
        r.thresholdsKnown =
            ostra_smart_thresholds(bus, handle.get(), r.smartThresholds, sizeof r.smartThresholds) == ST_OK;
    }
    if (family == nullptr) {
        r.failure = failure(ERR_NOT_SUPPORTED, "S.M.A.R.T. analysis");
        return;
    }
    const std::string config = options.configDir + family->file;
    status = ostra_analyse_smart_data_withdescribe(bus, data, &r.smart, config.c_str(), family->family);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. analysis");
        return;
    }
    r.smartKnown = true;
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

const SmartFamily *smartFamilyFor(int busType)
{
    static const SmartFamily sata{"smart_config.json", "Q482"};
    static const SmartFamily nvme{"smart_nvme_config.json", "normal"};
    switch (busType) {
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
    const int status = ostra_get_basicinfo(disk.diskPath, &r.ssd);
    r.busKnown = r.ssd.busType == BUS_SATA || r.ssd.busType == BUS_NVME || r.ssd.busType == BUS_USB2SATA ||
                 r.ssd.busType == BUS_USB2NVME;
    const bool bridge = r.ssd.busType == BUS_USB2SATA || r.ssd.busType == BUS_USB2NVME;
    if (status == ST_OK) {
        r.identityKnown = true;
        r.detailsKnown = true;
    } else if (status == ERR_NOT_SUPPORTED && bridge) {
        // The identity was read; features, transfer mode and S.M.A.R.T. have no route over a bridge.
        r.identityKnown = true;
        r.note = "features, transfer mode and S.M.A.R.T. data are not read behind a USB bridge";
    } else {
        r.failure = failure(status, "basic information");
        return r;
    }
    unsigned char data[kSmartDataSize] = {};
    if (options.withSmart && !bridge) {
        readSmart(r, options, data);
    }
    // For NVMe the buffer now holds the synthesized attribute table, as the maker check expects.
    r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, data) != 0;
    return r;
}

} // namespace core
