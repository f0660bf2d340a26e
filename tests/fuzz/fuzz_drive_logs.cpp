// SPDX-License-Identifier: GPL-3.0-or-later
// The logs a drive sends about itself, any bytes: Device Statistics pages, the summary and the
// extended comprehensive error logs, the NVMe error information log.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drive_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Whole pages, as the drive read hands them over; the last one padded with zeros.
    const std::size_t pages = size / core::kAtaLogPageSize + 1;
    std::vector<uint8_t> log(pages * core::kAtaLogPageSize, 0);
    if (size > 0) {
        std::memcpy(log.data(), data, size);
    }
    core::DeviceStatistics stats;
    core::deviceStatisticsPages(log.data());
    for (std::size_t p = 0; p < pages; ++p) {
        core::takeDeviceStatisticsPage(log.data() + p * core::kAtaLogPageSize, stats);
    }
    core::AtaErrorLog errors;
    core::parseSummaryErrorLog(log.data(), errors);
    core::parseExtendedErrorLog(log.data(), pages, errors);
    core::NvmeErrorLog nvme;
    core::parseNvmeErrorLog(data, size, nvme);
    return 0;
}
