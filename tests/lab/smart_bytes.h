/* SPDX-License-Identifier: GPL-3.0-or-later */
// Raw S.M.A.R.T. data for tests: the ATA S.M.A.R.T. READ DATA structure with chosen attributes and
// the NVMe SMART / Health Information log page with chosen fields, as a drive would send them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ostra::testing {

struct AtaAttribute {
    uint8_t id;
    uint8_t current;
    uint64_t raw;            // the six raw bytes, least significant first
    uint16_t flags = 0x0032; // status flags; bit 0 marks a pre-failure attribute
};

inline std::vector<uint8_t> ataSmartData(std::initializer_list<AtaAttribute> attributes)
{
    std::vector<uint8_t> data(512, 0);
    data[0] = 0x10; // revision
    int slot = 0;
    for (const AtaAttribute &a : attributes) {
        uint8_t *p = data.data() + 2 + 12 * slot++;
        p[0] = a.id;
        p[1] = static_cast<uint8_t>(a.flags);
        p[2] = static_cast<uint8_t>(a.flags >> 8);
        p[3] = a.current;
        p[4] = a.current;
        for (int i = 0; i < 6; ++i) {
            p[5 + i] = static_cast<uint8_t>(a.raw >> (8 * i));
        }
    }
    return data;
}

// A healthy SATA drive: 95 % life, no reallocated sector, 38 ℃.
inline std::vector<uint8_t> healthySata()
{
    return ataSmartData({{5, 100, 0}, {9, 100, 1200}, {194, 100, 38}, {202, 95, 5}});
}

// A worn SATA drive: 30 % life, 500 reallocated sectors, 75 ℃.
inline std::vector<uint8_t> wornSata()
{
    return ataSmartData({{5, 90, 500}, {9, 100, 30000}, {194, 100, 75}, {202, 30, 70}});
}

struct NvmeHealthFields {
    uint8_t criticalWarning = 0;
    int temperatureC = 40;
    uint8_t availableSpare = 100;
    uint8_t spareThreshold = 10;
    uint8_t percentageUsed = 3;
    uint64_t mediaErrors = 0;
};

inline std::vector<uint8_t> nvmeHealthLog(const NvmeHealthFields &f)
{
    std::vector<uint8_t> log(512, 0);
    log[0] = f.criticalWarning;
    const unsigned kelvin = static_cast<unsigned>(f.temperatureC + 273);
    log[1] = static_cast<uint8_t>(kelvin);
    log[2] = static_cast<uint8_t>(kelvin >> 8);
    log[3] = f.availableSpare;
    log[4] = f.spareThreshold;
    log[5] = f.percentageUsed;
    for (int i = 0; i < 8; ++i) {
        log[160 + i] = static_cast<uint8_t>(f.mediaErrors >> (8 * i));
    }
    return log;
}

} // namespace ostra::testing
