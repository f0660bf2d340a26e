/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Byte-order and text helpers for the lab's device models.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bytes.h"

namespace ostra::lab {

using ostra::getBe;
using ostra::getLe;
using ostra::putBe;
using ostra::putLe;

// Text blank-padded to width, as NVMe identify strings are stored.
inline void putPadded(uint8_t *p, const std::string &text, size_t width)
{
    for (size_t i = 0; i < width; ++i) {
        p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    }
}

} // namespace ostra::lab
