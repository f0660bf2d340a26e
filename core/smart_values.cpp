// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart_values.h"

#include <algorithm>
#include <cstring>

#include "drive.h"
#include "drive_figures.h"

namespace core {

namespace {

constexpr int kAttributeSlots = 30;
constexpr int kSlotBytes = 12;
constexpr int64_t kKelvinAtZeroCelsius = 273;
// An NVMe data unit is a thousand 512-byte units.
constexpr uint64_t kDataUnitBytes = 512000;

std::string describeOf(const SmartAttr &attr)
{
    // strnlen stops at the end of the array, so a description that fills it without a terminator
    // is not read past its end.
    return std::string(attr.describe, strnlen(attr.describe, sizeof attr.describe));
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string &text, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

SmartValue nvmeValue(const SmartAttr &attr)
{
    const std::string describe = describeOf(attr);
    SmartValue v;
    if (describe == "Composite Temperature" || startsWith(describe, "Temperature Sensor")) {
        // Kelvin; a sensor the drive does not have reads 0, and a figure past the highest a drive
        // can mean (65535 K from a log of FFh bytes) is no reading either.
        v.unit = SmartUnit::Celsius;
        if (attr.rawValue == 0 || static_cast<int64_t>(attr.rawValue) - kKelvinAtZeroCelsius > kHighestTemperature) {
            return v;
        }
        v.known = true;
        v.decimal = std::to_string(static_cast<int64_t>(attr.rawValue) - kKelvinAtZeroCelsius);
        return v;
    }
    v.known = true;
    if (startsWith(describe, "Data Units Read") || startsWith(describe, "Data Units Written")) {
        v.unit = SmartUnit::Bytes;
        // Thousands of 512-byte units, written out exactly however many the raw bytes count.
        v.decimal = decimalProduct(attr.rawValue, kDataUnitBytes);
        return v;
    }
    v.decimal = std::to_string(attr.rawValue);
    return v;
}

SmartValue sataValue(const SmartAttr &attr, const unsigned char *thresholds)
{
    SmartValue v;
    v.known = true;
    v.decimal = std::to_string(attr.rawValue);
    // "Current Temperature", "Airflow Temperature": the configuration names the byte that counts
    // degrees Celsius; the drive database's names say so themselves ("Temperature_Celsius",
    // "Airflow_Temperature_Cel"), and its decoding gives the degrees.
    const std::string describe = describeOf(attr);
    if (endsWith(describe, "Temperature") || describe.find("Temperature_Cel") != std::string::npos) {
        v.unit = SmartUnit::Celsius;
    }
    if (thresholds != nullptr) {
        const int threshold = smartThreshold(thresholds, attr.id);
        if (threshold >= 0) {
            v.hasThreshold = true;
            v.threshold = threshold;
            v.atOrBelowThreshold = threshold != 0 && attr.attribute <= threshold;
        }
    }
    return v;
}

} // namespace

int smartThreshold(const unsigned char *thresholds, uint8_t id)
{
    // An id of 0 would match the first slot whose id byte is 0, so it is turned away before the
    // search.
    if (thresholds == nullptr || id == 0) {
        return -1;
    }
    for (int slot = 0; slot < kAttributeSlots; ++slot) {
        // The slots start after two leading bytes. The last one, slot 29, begins at 2 + 29 * 12 =
        // 350 and ends at byte 361, inside the 512 bytes. The first slot with the id wins.
        const unsigned char *entry = thresholds + 2 + slot * kSlotBytes;
        if (entry[0] == id) {
            return entry[1];
        }
    }
    return -1;
}

std::vector<SmartValue> smartValues(const SmartInfo &info, int busType, const unsigned char *thresholds)
{
    const bool sata = busType == BUS_SATA || busType == BUS_USB2SATA;
    const bool nvme = busType == BUS_NVME || busType == BUS_USB2NVME;
    std::vector<SmartValue> values;
    if (!sata && !nvme) {
        return values;
    }
    // A negative count gives no rows, and a count that is too large stops at the array's limit.
    const int count = std::clamp(info.attrCount, 0, OSTRA_MAX_SMART_ATTRS);
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        values.push_back(sata ? sataValue(info.attrs[i], thresholds) : nvmeValue(info.attrs[i]));
    }
    return values;
}

} // namespace core
