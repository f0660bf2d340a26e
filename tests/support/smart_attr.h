/* SPDX-License-Identifier: GPL-3.0-or-later */
// One S.M.A.R.T. attribute record as the library's analysis writes it, for tests that feed rows
// to the table, the values and the pages.
#pragma once

#include <cstdint>
#include <cstring>

#include "ostraAPI.h"

namespace testsupport {

// flags: the attribute's 16 flag bits (low byte first in the record); raw: the 48-bit raw value,
// also kept whole in rawValue.
inline SmartAttr smartAttr(uint8_t id, const char *describe, uint16_t flags, uint8_t value, uint8_t worst, uint64_t raw)
{
    SmartAttr a{};
    a.id = id;
    a.flagL = static_cast<uint8_t>(flags & 0xFF);
    a.flagH = static_cast<uint8_t>(flags >> 8);
    a.attribute = value;
    a.worst = worst;
    for (int i = 0; i < 6; ++i) {
        a.raw[i] = static_cast<uint8_t>(raw >> (8 * i));
    }
    a.rawValue = raw;
    std::strncpy(a.describe, describe, sizeof a.describe - 1);
    return a;
}

} // namespace testsupport
