// SPDX-License-Identifier: LGPL-2.1-or-later
// One call that opens a drive, classifies it, reads its identify data and analyses it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "ostraAPI.h"
#include "platform/backend.h"

namespace {

constexpr char kPhysicalDrivePrefix[] = "\\\\.\\PHYSICALDRIVE";
constexpr std::size_t kPrefixLength = sizeof(kPhysicalDrivePrefix) - 1; // 17
constexpr int kScratchSize = 4096;

// The drive number the PCIe lookup needs: the listed drive with this path, else the number after the
// physical-drive prefix; -1 when neither names one.
int driveNumberOf(const char *path)
{
    for (const auto &d : ostra::backend().listDisks()) {
        if (d.path == path) {
            return d.number;
        }
    }
    if (std::strncmp(path, kPhysicalDrivePrefix, kPrefixLength) == 0) {
        return std::atoi(path + kPrefixLength);
    }
    return -1;
}

// Runs the steps on an open drive; the caller closes it whatever happens here.
int readBasicInfo(const char *path, DEVICE_HANDLE handle, int driveNumber, SsdInfo *out)
{
    unsigned char buffer[kScratchSize] = {};
    int busType = 0;
    int status = ostra_get_bus_type(path, handle, &busType, buffer, kScratchSize);
    if (status != ST_OK) {
        return status;
    }
    out->busType = busType;

    std::memset(buffer, 0, sizeof(buffer));
    status = ostra_identify_device(busType, handle, buffer, kScratchSize);
    if (status != ST_OK) {
        return status;
    }

    IdentifyInfo identity{};
    ostra_analyse_identify_data(busType, buffer, &identity);
    out->identifyInfo = identity;

    int featureInfo = 0;
    status = ostra_analyse_feature_info(busType, buffer, &featureInfo);
    if (status != ST_OK) {
        return status;
    }
    out->featureInfo = featureInfo;

    int transferMode = 0;
    status = ostra_analyse_transfer_mode(busType, buffer, &transferMode, driveNumber);
    if (status != ST_OK) {
        return status;
    }
    out->transferMode = transferMode;
    ostra::log_info("pSsdInfo->transferMode:%d\n", transferMode);
    return ST_OK;
}

} // namespace

extern "C" {

OSTRA_API int ostra_get_basicinfo(const char *path, SsdInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    const int driveNumber = driveNumberOf(path);
    ostra::log_info("physicalDriveId=%d", driveNumber);

    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    const int status = ostra_open_file_readonly(path, &handle);
    if (status != ST_OK) {
        return status;
    }
    const int result = readBasicInfo(path, handle, driveNumber, out);
    ostra_close_file(handle);
    return result;
}

} // extern "C"
