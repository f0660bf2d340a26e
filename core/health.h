/* SPDX-License-Identifier: GPL-3.0-or-later */
// Why a drive is rated as it is: the reasons behind a rating below "good", worst first, as codes
// with their figures, for the program to put in the user's language and for tarnwell-cli to print.
// Worked out from what the drive read gave (the analysed S.M.A.R.T. table, the raw NVMe health log,
// the bus); no command is sent here.
#pragma once

#include <cstdint>
#include <vector>

#include "drive.h"

namespace core {

// The rating the overview shows; Unknown when the drive's health data could not be read or rated.
enum class Health { Unknown = 0, Warning = 1, Normal = 2, Good = 3 };

enum class HealthReasonCode {
    // A critical-warning bit of the NVMe health log, by name.
    ReadOnly,            // bit 3: the media is read-only
    ReliabilityDegraded, // bit 2: reliability degraded by media or internal errors
    SpareBelowThreshold, // bit 0: available spare below its threshold (value: spare %, limit: threshold %)
    BackupFailed,        // bit 4: the volatile memory backup failed
    CriticalTemperature, // bit 1: a temperature beyond the drive's own limits
    LifeLow,             // remaining life (value, %) below the limit (%)
    MediaErrors,         // NVMe media and data integrity errors (value: count)
    ReallocatedSectors,  // SATA reallocated sectors (value: count)
    TemperatureHigh,     // temperature (value, ℃) above the warning threshold (limit, ℃)
    // Why the health is unknown.
    NotAnswering,       // the drive did not answer its first commands
    BridgeNotAnswering, // a USB bridge that answers neither the SAT nor the NVMe probe
    SmartUnreadable,    // the S.M.A.R.T. data could not be read (value: library status)
    SmartNotRated,      // read, but no family rates it (no life attribute, unknown bus)
};

struct HealthReason {
    HealthReasonCode code;
    int64_t value = 0;
    int64_t limit = 0;
    bool operator==(const HealthReason &o) const { return code == o.code && value == o.value && limit == o.limit; }
};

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
    std::vector<HealthReason> reasons; // worst first; empty for a good drive
};

// The rating and its reasons for what the read gave. warningTemperature: the drive's own threshold
// in ℃, or -1 for the default.
HealthView healthOf(const DriveRead &read, int warningTemperature = -1);

} // namespace core
