/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Byte-order helpers for the little-endian (ATA, NVMe) and big-endian (SCSI) fields of command
// blocks and device data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostra {

inline void putLe(uint8_t *p, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint64_t getLe(const uint8_t *p, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = bytes; i > 0; --i) {
        value = value << 8 | p[i - 1];
    }
    return value;
}

inline void putBe(uint8_t *p, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        p[bytes - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint64_t getBe(const uint8_t *p, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

} // namespace ostra
