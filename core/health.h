/* SPDX-License-Identifier: GPL-3.0-or-later */
// Why a drive is rated as it is: the worst of what it shows (its life, its own verdict, attributes
// at their thresholds, the error counts that go with failing drives, the NVMe warnings), with the
// reasons worst first, as codes with their figures, for the program to put in the user's language
// and for tarnwell-cli to print. Worked out from what the drive read gave; no command is sent here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive.h"

namespace core {

// The rating the overview shows; Unknown when the drive's health data could not be read or rated.
enum class Health { Unknown = 0, Warning = 1, Normal = 2, Good = 3 };

enum class HealthReasonCode {
    // What makes a drive a warning, worst first.
    SmartFailing, // the drive's own verdict: an attribute threshold is exceeded
    // A critical-warning bit of the NVMe health log, by name.
    ReadOnly,                 // bit 3: the media is read-only
    ReliabilityDegraded,      // bit 2: reliability degraded by media or internal errors
    SpareBelowThreshold,      // bit 0, or the spare below its threshold (value: spare %, limit: threshold %)
    BackupFailed,             // bit 4: the volatile memory backup failed
    CriticalTemperature,      // bit 1: a temperature beyond the drive's own limits
    PersistentMemoryReadOnly, // bit 5: the persistent memory region is read-only
    // A pre-failure attribute at or below its threshold (attribute: id, value: normalized, limit:
    // threshold).
    AttributeFailing,
    ReallocatedSectors,    // attribute 5 (value: count)
    PendingSectors,        // attribute 197 (value: count)
    OfflineUncorrectable,  // attribute 198 (value: count)
    ReportedUncorrectable, // attribute 187 (value: count)
    CommandTimeouts,       // attribute 188 (value: count)
    MediaErrors,           // NVMe media and data integrity errors (value: count, at most INT64_MAX)
    SelfTestFailed,        // the last self-test failed (value: the failing LBA, -1 none given; limit: the test)
    LifeUsedUp,            // the rated life is used up (value: percentage used, 100 or more)
    LifeLow,               // remaining life (value, %) below the limit (%)
    // Worth knowing, without lowering the rating.
    AttributeAtThreshold, // an attribute that only informs, at or below its threshold (as AttributeFailing)
    ErrorLogEntries,      // the drive has logged errors (value: its error count)
    TemperatureHigh,      // temperature (value, ℃) above the warning threshold (limit, ℃)
    LifeUnknown,          // the drive reports no life figure
    // Why the health is unknown.
    NotAnswering,       // the drive did not answer its first commands
    BridgeNotAnswering, // a USB bridge that answers neither the SAT nor the NVMe probe
    SmartUnreadable,    // the S.M.A.R.T. data could not be read (value: library status)
    SmartNotRated,      // read, but it could not be rated (no configuration, unknown bus)
};

struct HealthReason {
    HealthReasonCode code;
    int64_t value = 0;
    int64_t limit = 0;
    int attribute = 0; // the attribute identifier, for the attribute reasons
    bool operator==(const HealthReason &o) const
    {
        return code == o.code && value == o.value && limit == o.limit && attribute == o.attribute;
    }
};

// The rating a reason alone gives a drive (Good for the ones that only inform).
Health severityOf(const HealthReason &reason);
// A short English text of the reason with its figures ("2048 reallocated sectors"), for the
// command line, JSON and the metrics; the program has its own translated table.
std::string healthReasonText(const HealthReason &reason);
// A stable name for scripts ("reallocated_sectors").
const char *healthReasonName(HealthReasonCode code);
// Where the life figure comes from, as a stable name ("nvme_percentage_used", ...; "" for none).
const char *lifeSourceName(LifeSource source);
// Where the life figure of a read comes from, in English words ("the drive database's wear
// attribute 177"; "" for none).
std::string lifeSourceText(const DriveRead &read);
// The drive's verdict as a stable name: "passed", "failing" or "unknown".
const char *verdictName(SmartVerdict verdict);

// Life at or above kGoodLife is rated good, at or above kNormalLife normal, below warning.
constexpr int kGoodLife = 80;
constexpr int kNormalLife = 60;
// The warning temperature used when the drive names none (SATA has no standard field for it).
constexpr int kDefaultWarningTemperature = 70;

// The warning threshold an NVMe controller names (WCTEMP, identify controller bytes 266-267, in
// kelvin), in ℃; -1 when the controller names none. identify holds 4096 bytes.
int nvmeWarningTemperature(const unsigned char *identify);

struct HealthView {
    Health health = Health::Unknown;
    int remainingLife = -1; // %, -1 unknown
    int temperature = -1;   // ℃, -1 unknown
    int warningTemperature = kDefaultWarningTemperature;
    bool temperatureHigh() const { return temperature >= 0 && temperature > warningTemperature; }
    std::vector<HealthReason> reasons; // worst first; empty for a good drive that reports its life
    LifeSource lifeSource = LifeSource::None;
    SmartVerdict verdict = SmartVerdict::Unknown;
};

// The rating and its reasons for what the read gave. warningTemperature: the drive's own threshold
// in ℃, or -1 for the one the read found (the NVMe controller's), else the default.
HealthView healthOf(const DriveRead &read, int warningTemperature = -1);

} // namespace core
