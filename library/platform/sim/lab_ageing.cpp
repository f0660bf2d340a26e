// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_ageing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/sim/lab_bytes.h"

namespace ostra::lab {

namespace {

// Fractional days, so a half day counts as 0.5. A clock set before ageing.since gives 0, not
// negative growth.
double daysOf(const AgeingConfig &ageing)
{
    return std::max(0.0, static_cast<double>(labClock() - ageing.since) / 86400.0);
}

// The whole steps a rate has made in days.
int64_t grown(double perDay, double days)
{
    // Part steps are dropped: 0.4 a day gives 0 after two days and 1 after three.
    return static_cast<int64_t>(std::floor(perDay * days));
}

// A negative amount adds nothing, so these counters cannot run backwards.
void addLe(uint8_t *p, int64_t amount, size_t size)
{
    const uint64_t value = getLe(p, size) + static_cast<uint64_t>(std::max<int64_t>(amount, 0));
    putLe(p, value, size);
}

} // namespace

int64_t labClock()
{
    if (const char *clock = std::getenv("TARNWELL_CLOCK")) {
        char *end = nullptr;
        errno = 0;
        const long long value = std::strtoll(clock, &end, 10);
        // The whole text must be one non-negative number in range. Empty text, "12x" or an
        // overflowing value falls through to the system clock.
        if (end != clock && *end == '\0' && errno == 0 && value >= 0) {
            return value;
        }
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Growth is counted from ageing.since, not from the last call, so log must hold the unaged values:
// a second pass over the same buffer would add it all again.
void ageHealthLog(const AgeingConfig &ageing, uint8_t *log)
{
    if (!ageing.given) {
        return;
    }
    const double days = daysOf(ageing);
    log[5] = static_cast<uint8_t>(std::min<int64_t>(255, log[5] + grown(ageing.percentageUsedPerDay, days)));
    // Unlike the counters, temperature may fall with a negative rate, so it is clamped to what two
    // bytes hold.
    const int64_t kelvin = static_cast<int64_t>(getLe(log + 1, 2)) + grown(ageing.temperaturePerDay, days);
    putLe(log + 1, static_cast<uint64_t>(std::clamp<int64_t>(kelvin, 0, 0xFFFF)), 2);
    // Data units count thousands of 512-byte units.
    addLe(log + 48, grown(ageing.writtenBytesPerDay / 512000.0, days), 8);
    addLe(log + 128, grown(24, days), 8);
    addLe(log + 160, grown(ageing.mediaErrorsPerDay, days), 8);
    addLe(log + 176, grown(ageing.errorLogEntriesPerDay, days), 8);
}

void ageSmartData(const AgeingConfig &ageing, uint8_t *data)
{
    if (!ageing.given) {
        return;
    }
    const double days = daysOf(ageing);
    // Twelve-byte entries from offset 2; the last starts at 350 and ends at 362.
    for (size_t entry = 2; entry + 12 <= 362; entry += 12) {
        uint8_t *a = data + entry;
        uint8_t *raw = a + 5;
        switch (a[0]) {
        case 5:
            addLe(raw, grown(ageing.reallocatedPerDay, days), 6);
            break;
        case 9:
            addLe(raw, grown(24, days), 6);
            break;
        case 177:
            // This value counts down as wear grows, from 100 to 93 after seven steps, and stops at
            // 1.
            a[3] = static_cast<uint8_t>(std::max<int64_t>(1, a[3] - grown(ageing.percentageUsedPerDay, days)));
            break;
        case 194: {
            // Only the lowest raw byte changes; the other raw bytes stay as they were.
            const int64_t t = static_cast<int64_t>(raw[0]) + grown(ageing.temperaturePerDay, days);
            raw[0] = static_cast<uint8_t>(std::clamp<int64_t>(t, 0, 255));
            break;
        }
        case 197:
            addLe(raw, grown(ageing.pendingPerDay, days), 6);
            break;
        case 198:
            addLe(raw, grown(ageing.uncorrectablePerDay, days), 6);
            break;
        case 202:
            addLe(raw, grown(ageing.percentageUsedPerDay, days), 6);
            break;
        case 241:
            addLe(raw, grown(ageing.writtenBytesPerDay / 512.0, days), 6);
            break;
        default:
            break;
        }
    }
    // The data structure checksum: the 512 bytes sum to zero.
    uint8_t sum = 0;
    // Runs after the attribute edits, which change the sum. Byte 511 is left out because it is
    // replaced: a sum of 0x30 stores 0xD0.
    for (size_t i = 0; i < 511; ++i) {
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    data[511] = static_cast<uint8_t>(-sum);
}

} // namespace ostra::lab
