// Byte-order helpers for the lab's device models.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostra::lab {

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

// Text blank-padded to width, as NVMe identify strings are stored.
inline void putPadded(uint8_t *p, const std::string &text, size_t width)
{
    for (size_t i = 0; i < width; ++i) {
        p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    }
}

} // namespace ostra::lab
