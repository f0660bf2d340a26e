// SPDX-License-Identifier: GPL-3.0-or-later
#include "size_text.h"

namespace core {

std::string sizeText(std::uint64_t bytes)
{
    static const char *const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000) {
        return std::to_string(bytes) + " B";
    }
    // Integer tenths, rounded half up; a value that rounds to 1000.0 takes the next unit.
    int unit = 1;
    std::uint64_t divisor = 1000;
    std::uint64_t tenths = 0;
    for (;;) {
        // remainder * 10 < 10 * divisor <= 10^19, which fits in 64 bits.
        const std::uint64_t remainder = bytes % divisor;
        tenths = bytes / divisor * 10 + (remainder * 10 + divisor / 2) / divisor;
        if (tenths < 10000 || unit == 6) {
            break;
        }
        ++unit;
        divisor *= 1000;
    }
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

} // namespace core
