/* SPDX-License-Identifier: GPL-3.0-or-later */
// Reading a drive through the library: the listing, the identity and basic information, the
// S.M.A.R.T. data with the configuration and family of its bus, and the rating. The program's
// registry and tarnwell-cli both read drives here, one drive at a time, touching no other drive.
#pragma once

#include <string>
#include <vector>

#include "disk.h"
#include "drive_logs.h"
#include "drivedb.h"
#include "ostraAPI.h"

namespace core {

constexpr int kSmartDataSize = 512;
// The highest temperature a drive's figure can mean, ℃: above it a figure is no reading.
constexpr int kHighestTemperature = 200;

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

// The command set a drive of this bus speaks behind its transport: BUS_SATA for a SATA drive or
// one behind a SCSI/ATA translating bridge, BUS_NVME for an NVMe drive or one behind the NVMe
// tunnel; other values unchanged.
int protocolOf(int busType);

// The S.M.A.R.T. configuration file and family a drive of this bus is rated with (by its command
// set, so a bridged drive is rated as the drive it is); null for a bus without one.
struct SmartFamily {
    const char *file;   // "smart_config.json", "smart_nvme_config.json"
    const char *family; // "Q482", "normal"
};
const SmartFamily *smartFamilyFor(int busType);

// Why a drive's health is unknown. The values are kept: callers translate them.
enum class HealthUnknown {
    None = 0,        // the health is known (smartKnown)
    NotAsked,        // the read was asked to stop before S.M.A.R.T.
    OpenFailed,      // the drive could not be opened
    BridgeSilent,    // the drive (or its USB bridge) answers neither the ATA nor the NVMe identify
    IdentifyFailed,  // the bus is known but identify failed
    NoSmartRoute,    // the bus carries no S.M.A.R.T. read
    SmartReadFailed, // the drive refused or failed the S.M.A.R.T. read
    SmartUnreadable, // the data came but could not be rated (configuration missing or unusable)
};

// The English text of a reason, for the command line ("" for None).
const char *healthUnknownText(HealthUnknown reason);

// The drive's own verdict: SMART RETURN STATUS of an ATA drive, the critical warning of an NVMe one.
enum class SmartVerdict {
    Unknown, // not asked (no S.M.A.R.T.), or the drive or its bridge gives no answer
    Passed,  // no threshold exceeded; NVMe: no critical-warning bit set
    Failing, // the drive says a threshold is exceeded; NVMe: a critical-warning bit is set
};

// Where the attribute names of a SATA drive come from.
enum class AttributeNames {
    None,               // not a SATA drive, or nothing read
    MakerConfiguration, // the maker's S.M.A.R.T. configuration (the maker's own drives)
    DriveDatabase,      // the drive database's entry for the drive's family (or its defaults)
    StandardNames,      // no drive database on this machine: the standard names of the common attributes
};

// Where the remaining life comes from, first that applies.
enum class LifeSource {
    None,
    NvmePercentageUsed, // NVMe health log, Percentage Used
    DeviceStatistics,   // ATA Device Statistics, Percentage Used Endurance Indicator
    MakerAttribute,     // the attribute the maker's configuration names for its drives
    DatabaseAttribute,  // the wear attribute the drive database names for the family (normalized value)
};

// What a SATA attribute row is, beside its bytes.
struct AttributeFacts {
    std::string rawText; // the raw value as the family's format prints it
    drivedb::Meaning meaning = drivedb::Meaning::None;
    uint64_t unitBytes = 0;  // bytes per raw unit for host writes and reads
    int lifePriority = 0;    // LifeLeft: the lower, the more direct a wear figure of the family
    bool prefailure = false; // status flag bit 0: the attribute predicts a failure
    int threshold = -1;      // the drive's threshold for it; -1 when none was read
    // The normalized value is valid (1 to 253) and at or below a threshold above 0.
    bool atOrBelowThreshold() const { return threshold > 0 && normalizedValid && value <= threshold; }
    bool normalizedValid = false;
    int value = 0; // the normalized value
};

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
    // SATA: per row of smart (its first attrCount rows) what the row is.
    std::vector<AttributeFacts> attributes;
    AttributeNames attributeNames = AttributeNames::None;
    std::string modelFamily;                // the drive database's family, when an entry names the drive
    std::vector<std::string> firmwareFlags; // the drive database's flags for the family ("nologdir", ...)
    SmartVerdict verdict = SmartVerdict::Unknown;
    int verdictStatus = ST_OK; // the library status of the verdict's read when it is unknown
    LifeSource lifeSource = LifeSource::None;
    int lifeAttributeId = 0;          // the attribute the life comes from (maker or database attribute)
    int percentageUsed = -1;          // NVMe Percentage Used or Device Statistics' indicator, -1 unknown
    int warningTemperature = -1;      // the NVMe controller's warning threshold (WCTEMP), ℃; -1 none
    uint32_t logicalSectorSize = 512; // from the identify data, for the sectors Device Statistics counts
    DeviceStatistics deviceStatistics;
    AtaErrorLog errorLog;
    NvmeErrorLog nvmeErrorLog;
    SelfTestLog selfTestLog; // of a drive that offers self-tests
    Failure failure;         // the first failure that stopped the reading
    std::string note;        // a limit that is not a failure (a drive behind a USB bridge)
    // Why the health is unknown when smartKnown is false; None when it is known.
    HealthUnknown healthUnknown = HealthUnknown::NotAsked;
    std::string healthUnknownText; // healthUnknownText(healthUnknown), for the command line

    Disk record() const { return diskFrom(disk, identityKnown ? &ssd : nullptr); }
};

struct ReadOptions {
    bool withSmart = true;
    // The drive's own verdict, Device Statistics and the error logs, after the S.M.A.R.T. data.
    bool withLogs = true;
    // Folder of the S.M.A.R.T. configuration files, with its trailing separator ("./" for the
    // program's working directory).
    std::string configDir = "./";
};

// Every drive the library lists; false (with the status) when the list itself fails.
bool listDrives(std::vector<DiskInfo> &disks, int *status);
// Reads one listed drive through one read-only handle: identity, features and transfer mode,
// S.M.A.R.T. and its rating, over a USB bridge that answers as over a direct bus. Sends commands to
// this drive only, and never fails as a whole: what could not be read is left unknown, with the
// first failure and, for the health, the reason.
DriveRead readDrive(const DiskInfo &disk, const ReadOptions &options = {});

// The analysis of what a drive sent, as readDrive runs it after its reads; no command is sent. From
// r.smartData (and r.smartThresholds when thresholdsKnown), the identity in r.ssd and the drive's
// identify data (512 bytes ATA, 4096 NVMe; null for none): the maker check, the table with its names
// (the maker's configuration for its drives, the drive database's for others) and what each row
// is. table receives the 512-byte table the analysis made (for NVMe the attribute table made from
// the log). False with r.failure and the health reason set when it could not be analysed.
bool analyseSmart(DriveRead &r, const ReadOptions &options, const unsigned char *identify, unsigned char *table);
// The S.M.A.R.T. data (kSmartDataSize bytes; for NVMe the health log) by the drive's route, as
// readDrive reads it.
int readSmartData(int bus, DEVICE_HANDLE handle, unsigned char *data);
// The self-test log by the drive's route, as readDrive reads it: ATA the extended log 07h where the
// GP directory lists it, else the SMART log 06h; NVMe log 06h (through a USB bridge only as much of
// it as bridges read safely). log.state NotOffered when the drive gives none.
void readSelfTestLog(int bus, DEVICE_HANDLE handle, SelfTestLog &log);
// Whether an NVMe controller offers Device Self-test (identify controller OACS bit 4).
bool nvmeOffersSelfTest(const unsigned char *identify);
// From what analyseSmart and the log reads left in r: the life from the first source that has it,
// the temperature where no attribute gives one, and the rating (also written to r.smart).
void settleHealth(DriveRead &r);

} // namespace core
