// SPDX-License-Identifier: GPL-3.0-or-later
#include "health.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace {

// Bytes of the NVMe SMART / Health Information log page.
constexpr int kLogCriticalWarning = 0;
constexpr int kLogAvailableSpare = 3;
constexpr int kLogSpareThreshold = 4;
constexpr int kLogMediaErrors = 160; // 16 bytes, little-endian; the low 8 are read

// Returns the first row whose text equals describe, or nullptr. The pointer goes into smart and is
// valid only as long as smart is. The comparison stops at the field's size, so a text that fills
// the field without a NUL is not read past its end.
const SmartAttr *rowNamed(const SmartInfo &smart, const char *describe)
{
    // A count larger than the array is cut to its size, so the loop stays inside attrs.
    const int count = std::min<int>(smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        if (std::strncmp(smart.attrs[i].describe, describe, sizeof smart.attrs[i].describe) == 0) {
            return &smart.attrs[i];
        }
    }
    return nullptr;
}

// Starts at the highest byte and shifts it up as the lower ones follow: the bytes 0x34 0x12 give
// 0x12, then 0x1234. With more than 8 bytes the top ones would be shifted out.
uint64_t littleEndian(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Why nothing could be rated, from how the read ended.
HealthReason unknownReason(const DriveRead &read)
{
    switch (read.healthUnknown) {
    case HealthUnknown::OpenFailed:
    case HealthUnknown::IdentifyFailed:
        return {HealthReasonCode::NotAnswering, read.failure.status, 0};
    case HealthUnknown::BridgeSilent:
        return {HealthReasonCode::BridgeNotAnswering, read.failure.status, 0};
    case HealthUnknown::NoSmartRoute:
        return {HealthReasonCode::SmartUnreadable, ERR_NOT_SUPPORTED, 0};
    case HealthUnknown::SmartReadFailed:
        return {HealthReasonCode::SmartUnreadable, read.failure.status, 0};
    case HealthUnknown::SmartUnreadable:
    case HealthUnknown::NotAsked:
    case HealthUnknown::None:
        break;
    }
    return {HealthReasonCode::SmartNotRated, read.failure.status, 0};
}

} // namespace

int nvmeWarningTemperature(const unsigned char *identify)
{
    // Low byte first: 0x57 0x01 is 0x157 = 343 K, which gives 70 ℃. A value of exactly 273 gives
    // 0, which healthOf treats like -1 and replaces by its default.
    const unsigned kelvin = identify[266] | (identify[267] << 8);
    if (kelvin == 0 || kelvin < 273) {
        return -1;
    }
    return static_cast<int>(kelvin) - 273;
}

HealthView healthOf(const DriveRead &read, int warningTemperature)
{
    HealthView view;
    if (warningTemperature > 0) {
        view.warningTemperature = warningTemperature;
    }
    // Without S.M.A.R.T. data the view keeps Unknown and -1 for life and temperature, and carries
    // exactly one reason.
    if (!read.smartKnown) {
        view.reasons.push_back(unknownReason(read));
        return view;
    }
    const SmartInfo &smart = read.smart;
    view.remainingLife = smart.remainLife;
    view.temperature = smart.tempeaure;
    // The rating comes from the library's healthState alone; the reasons gathered below explain it
    // but never change it.
    switch (smart.healthState) {
    case HEALTH_WELL:
        view.health = Health::Good;
        break;
    case HEALTH_NORMAL:
        view.health = Health::Normal;
        break;
    case HEALTH_WARNING:
        view.health = Health::Warning;
        break;
    default:
        view.health = Health::Unknown;
        break;
    }

    // The order of the push_back calls is the order the caller sees, so a new check belongs at the
    // place of its severity, not simply at the end.
    std::vector<HealthReason> &reasons = view.reasons;
    const bool nvme = read.ssd.busType == BUS_NVME || read.ssd.busType == BUS_USB2NVME;
    if (nvme) {
        // Only on an NVMe bus, direct or behind USB, is smartData read with the log offsets above.
        const unsigned char *log = read.smartData;
        const unsigned bits = log[kLogCriticalWarning];
        // Worst first: a drive that has gone read-only or lost its reliability before the rest.
        if (bits & 0x08) {
            reasons.push_back({HealthReasonCode::ReadOnly, 0, 0});
        }
        if (bits & 0x04) {
            reasons.push_back({HealthReasonCode::ReliabilityDegraded, 0, 0});
        }
        if (bits & 0x01) {
            reasons.push_back(
                {HealthReasonCode::SpareBelowThreshold, log[kLogAvailableSpare], log[kLogSpareThreshold]});
        }
        if (bits & 0x10) {
            reasons.push_back({HealthReasonCode::BackupFailed, 0, 0});
        }
        if (bits & 0x02) {
            reasons.push_back({HealthReasonCode::CriticalTemperature, smart.tempeaure, view.warningTemperature});
        }
    }
    // An unknown life (-1) gives no reason. The limit named is the nearest one missed: 79 is
    // reported against 80, 59 against 60, and 80 not at all.
    if (smart.remainLife >= 0 && smart.remainLife < kGoodLife) {
        reasons.push_back(
            {HealthReasonCode::LifeLow, smart.remainLife, smart.remainLife < kNormalLife ? kNormalLife : kGoodLife});
    }
    if (nvme) {
        // The row only shows that the table has this attribute; the count itself comes from the
        // raw log, whose low 64 bits hold more than the 48 the row's name speaks of.
        if (rowNamed(smart, "Media and Data Integrity Errors (low 48 bits)") != nullptr) {
            const uint64_t errors = littleEndian(read.smartData + kLogMediaErrors, 8);
            if (errors > 0) {
                reasons.push_back({HealthReasonCode::MediaErrors, static_cast<int64_t>(errors), 0});
            }
        }
    } else if (const SmartAttr *row = rowNamed(smart, "Reallocated Sectors Count")) {
        if (row->rawValue > 0) {
            reasons.push_back({HealthReasonCode::ReallocatedSectors, static_cast<int64_t>(row->rawValue), 0});
        }
    }
    // The threshold itself is still allowed: at a limit of 70, 70 ℃ gives no reason and 71 ℃ does.
    // This can stand beside CriticalTemperature, which comes from the drive's own warning bit.
    if (view.temperatureHigh()) {
        reasons.push_back({HealthReasonCode::TemperatureHigh, smart.tempeaure, view.warningTemperature});
    }
    // The data was read but healthState was none of the three known ratings; reasons found above
    // are kept before this one.
    if (view.health == Health::Unknown) {
        reasons.push_back({HealthReasonCode::SmartNotRated, 0, 0});
    }
    return view;
}

} // namespace core
