/* SPDX-License-Identifier: GPL-3.0-or-later */
// Reading a drive through the library: the listing, the identity and basic information, the
// S.M.A.R.T. data with the configuration and family of its bus, and the rating. The program's
// registry and tarnwell-cli both read drives here, one drive at a time, touching no other drive.
#pragma once

#include <string>
#include <vector>

#include "disk.h"
#include "ostraAPI.h"

namespace core {

constexpr int kSmartDataSize = 512;

// A library status with what failed.
struct Failure {
    int status = ST_OK;
    std::string step;       // "basic information", "S.M.A.R.T. read", ...
    int osError = 0;        // ostra_get_zelerror() after an open failure, else 0
    bool hostQuery = false; // a query about the host, not about a drive
    bool failed() const { return status != ST_OK; }
    // The open was refused for lack of rights (EACCES or EPERM, or the platform's equivalent).
    bool lackOfRights() const;
};

// The S.M.A.R.T. configuration file and family a drive of this bus is rated with; null for a bus
// without one.
struct SmartFamily {
    const char *file;   // "smart_config.json", "smart_nvme_config.json"
    const char *family; // "Q482", "normal"
};
const SmartFamily *smartFamilyFor(int busType);

// What the read gives for one listed drive.
struct DriveRead {
    DiskInfo disk{};
    SsdInfo ssd{};
    bool busKnown = false;      // ssd.busType was written
    bool identityKnown = false; // ssd.identifyInfo was written
    bool detailsKnown = false;  // features and transfer mode were written
    bool smartKnown = false;
    SmartInfo smart{};
    // The S.M.A.R.T. data as the drive sent it (for NVMe the health log page, which the analysis
    // replaces by its attribute table); valid when smartKnown.
    unsigned char smartData[kSmartDataSize] = {};
    // The S.M.A.R.T. thresholds of a SATA drive (READ THRESHOLDS); valid when thresholdsKnown. A
    // drive that does not answer them is read all the same, without thresholds.
    bool thresholdsKnown = false;
    unsigned char smartThresholds[kSmartDataSize] = {};
    bool maker = false;
    Failure failure;  // the first failure that stopped the reading
    std::string note; // a limit that is not a failure (a drive behind a USB bridge)

    Disk record() const { return diskFrom(disk, identityKnown ? &ssd : nullptr); }
};

struct ReadOptions {
    bool withSmart = true;
    // Folder of the S.M.A.R.T. configuration files, with its trailing separator ("./" for the
    // program's working directory).
    std::string configDir = "./";
};

// Every drive the library lists; false (with the status) when the list itself fails.
bool listDrives(std::vector<DiskInfo> &disks, int *status);
// Reads one listed drive; sends commands to this drive only.
DriveRead readDrive(const DiskInfo &disk, const ReadOptions &options = {});

} // namespace core
