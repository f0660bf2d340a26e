// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchmark_sustained.h"

#include <algorithm>

namespace core::bench {

namespace {

// Taken by value because sorting reorders it: the caller's speeds must stay in time order.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

uint64_t defaultSustainedBytes(uint64_t freeBytes)
{
    // The shifts drop the part below a whole MiB, so less than 4 MiB free gives 0.
    return std::min(freeBytes / 4, kMaxSustainedBytes) >> 20 << 20;
}

SustainedFall findFall(const std::vector<double> &mbPerSecond)
{
    constexpr size_t kReference = 5; // seconds 2 to 6
    constexpr size_t kStays = 3;
    SustainedFall fall;
    // Fewer than 9 speeds cannot hold the start, the reference and one window: no fall is
    // reported.
    if (mbPerSecond.size() < 1 + kReference + kStays) {
        return fall;
    }
    fall.before = median(std::vector<double>(mbPerSecond.begin() + 1, mbPerSecond.begin() + 1 + kReference));
    const double low = 0.6 * fall.before;
    for (size_t i = 1 + kReference; i + kStays <= mbPerSecond.size(); ++i) {
        const bool stays =
            std::all_of(mbPerSecond.begin() + static_cast<long>(i), mbPerSecond.begin() + static_cast<long>(i + kStays),
                        [low](double s) { return s < low; });
        const double rest = median(std::vector<double>(mbPerSecond.begin() + static_cast<long>(i), mbPerSecond.end()));
        // With 1000 MB/s before, low is 600: three seconds at 300 pass the first test, but if the
        // speed then recovers for long, the median of the rest is back near 1000 and the search
        // goes on.
        if (stays && rest < low) {
            fall.fell = true;
            fall.second = static_cast<int>(i);
            fall.after = rest;
            double written = 0;
            // Each speed covers one second, so MB/s times 1e6 adds up to bytes; second i itself is
            // left out.
            for (size_t s = 0; s < i; ++s) {
                written += mbPerSecond[s] * 1e6;
            }
            fall.cacheBytes = static_cast<uint64_t>(written);
            break;
        }
    }
    return fall;
}

} // namespace core::bench
