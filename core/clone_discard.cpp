// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone_copy.h"

namespace core::migration {

// Discards inclusive ranges in list order until one is refused: {100, 199} adds 100 sectors to the
// count, a refused range none.
uint64_t discardSectors(DEVICE_HANDLE target, const std::vector<Range> &ranges)
{
    uint64_t done = 0;
    for (const Range &r : ranges) {
        if (ostra_discard_sectors(target, r.start, r.end - r.start + 1) != ST_OK) {
            break;
        }
        done += r.end - r.start + 1;
    }
    return done;
}

} // namespace core::migration
