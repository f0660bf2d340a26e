/* SPDX-License-Identifier: GPL-3.0-or-later */
// The logs a lab drive answers (lab/log_bytes.h) as the program's tests write them into lab files.
#pragma once

#include <QByteArray>
#include <initializer_list>
#include <vector>

#include "lab/log_bytes.h"

namespace tarnwelltest {

inline QByteArray bytesOf(const std::vector<uint8_t> &log)
{
    return QByteArray(reinterpret_cast<const char *>(log.data()), static_cast<int>(log.size()));
}

inline QByteArray deviceStatisticsLog(uint64_t powerOnHours, uint64_t sectorsWritten, uint64_t sectorsRead,
                                      int temperature, int percentageUsed)
{
    return bytesOf(
        ostra::testing::deviceStatisticsLog(powerOnHours, sectorsWritten, sectorsRead, temperature, percentageUsed));
}

inline QByteArray extendedErrorLog(uint16_t errors, uint64_t lba, uint16_t powerOnHours)
{
    return bytesOf(ostra::testing::extendedErrorLog(errors, lba, powerOnHours));
}

inline QByteArray nvmeErrorLog(std::initializer_list<uint64_t> counts)
{
    return bytesOf(ostra::testing::nvmeErrorLog(counts));
}

} // namespace tarnwelltest
