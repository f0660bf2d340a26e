// SPDX-License-Identifier: GPL-3.0-or-later
// Reading drives through the library, in the order the program's disk registry uses.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli.h"
#include "platform.h"

namespace cli {

namespace {

constexpr int kSmartSize = 512;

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

void readSmart(DriveReport &r, unsigned char *smartData)
{
    const int bus = r.ssd.busType;
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    int status = ostra_open_file(r.disk.diskPath, &handle);
    if (status != ST_OK) {
        r.failure = failure(status, "open");
        return;
    }
    status = ostra_smart(bus, handle, smartData, kSmartSize);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. read");
    } else {
        std::memcpy(r.smartData, smartData, sizeof(r.smartData));
        const bool sata = bus == BUS_SATA;
        const std::string conf = platform::dataFilePath(sata ? "smart_config.json" : "smart_nvme_config.json");
        status =
            ostra_analyse_smart_data_withdescribe(bus, smartData, &r.smart, conf.c_str(), sata ? "Q482" : "normal");
        if (status != ST_OK) {
            r.failure = failure(status, "S.M.A.R.T. analysis");
        } else {
            r.smartKnown = true;
        }
    }
    ostra_close_file(handle);
}

// What to do about drives the system refused to open: get the rights, or, with them, know that the
// system itself refuses.
std::string rightsHint(int osError, bool privileged)
{
    const std::string reason = platform::osErrorText(osError);
    const std::string refused = "tarnwell-cli: no drive could be opened: " + reason + ".\n";
    const std::string lab =
        "try it on the simulated drives of a demo lab: tarnwell-cli --lab \"$(scripts/make-lab /tmp/lab)\" list\n";
    if (privileged) {
        return refused + "This runs as " + platform::privilegedName() +
               ", yet the system refused raw access to the drives (error " + std::to_string(osError) + ", " + reason +
               "): a container or a security policy may forbid it.\nOr " + lab;
    }
    return refused + "Reading drives needs the rights to open block devices: " + platform::howToGetRights() + ",\nor " +
           lab;
}

} // namespace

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

bool findDrive(const std::string &numberText, DiskInfo &disk, int *status, bool *usageError)
{
    *usageError = false;
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(numberText.c_str(), &end, 10);
    if (numberText.empty() || *end != '\0' || errno != 0 || number < 0 || number > INT_MAX) {
        *usageError = true;
        return false;
    }
    std::vector<DiskInfo> disks;
    if (!listDrives(disks, status)) {
        return false;
    }
    for (const auto &d : disks) {
        if (d.diskNumber == number) {
            disk = d;
            return true;
        }
    }
    return false;
}

DriveReport readDrive(const DiskInfo &disk, bool withSmart)
{
    DriveReport r;
    r.disk = disk;
    const int status = ostra_get_basicinfo(disk.diskPath, &r.ssd);
    r.busKnown = busName(r.ssd.busType) != nullptr;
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

    unsigned char smartData[kSmartSize] = {};
    if (withSmart && !bridge) {
        readSmart(r, smartData);
    }
    // For NVMe the buffer now holds the synthesized attribute table, as the maker check expects.
    r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, smartData) != 0;
    return r;
}

void hintAboutRights(const std::vector<DriveReport> &reports)
{
    if (reports.empty()) {
        return;
    }
    for (const auto &r : reports) {
        const bool refused = r.failure.status == ERR_OPEN && platform::accessRefused(r.failure.osError);
        if (!refused) {
            return;
        }
    }
    const int osError = reports.front().failure.osError;
    std::fprintf(stderr, "%s", rightsHint(osError, platform::privileged()).c_str());
}

} // namespace cli
