/* SPDX-License-Identifier: GPL-3.0-or-later */
// The S.M.A.R.T. rows as numbers people read: the value of the raw bytes the configuration names,
// in the unit the attribute counts (NVMe temperatures in degrees Celsius, NVMe data units in bytes),
// and for SATA drives the threshold the drive reports for the attribute (READ THRESHOLDS) with a
// mark where the normalised value has reached it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostraAPI.h"

namespace core {

constexpr int kSmartThresholdsSize = 512;

enum class SmartUnit { None, Celsius, Bytes };

struct SmartValue {
    bool known = false;  // false: the attribute reports nothing (a temperature sensor reading 0 K)
    std::string decimal; // the value in decimal digits, '-' first when negative; empty when not known
    SmartUnit unit = SmartUnit::None;
    bool hasThreshold = false; // the drive reported a threshold for the attribute
    int threshold = 0;
    // The normalised value is at or below a threshold that is not 0 (0 marks an attribute that
    // only informs and cannot fail).
    bool atOrBelowThreshold = false;
};

// The threshold the 512-byte READ THRESHOLDS data gives for an attribute identifier; -1 when the
// data lists none for it.
int smartThreshold(const unsigned char *thresholds, uint8_t id);

// One value per row of info (its first attrCount rows, limited to the rows the record holds), for
// a drive of busType (BUS_SATA and BUS_USB2SATA give SATA rows, BUS_NVME and BUS_USB2NVME NVMe rows,
// any other bus no rows). thresholds: the drive's READ THRESHOLDS data, or null when it was not read
// (then no row has a threshold); it is only used for SATA rows.
std::vector<SmartValue> smartValues(const SmartInfo &info, int busType, const unsigned char *thresholds);

} // namespace core
