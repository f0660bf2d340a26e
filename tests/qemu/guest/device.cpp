// SPDX-License-Identifier: GPL-3.0-or-later
#include "device.h"

#include <cstdlib>
#include <cstring>

#include "reference.h"

namespace qemuguest {

namespace {

// Gives the guest checks aligned, zeroed buffers and disk handles that close themselves, and
// decodes identify data read into such buffers. The same code makes the sector pattern that tests
// write and later recompute to compare, so it must stay deterministic.
constexpr size_t kAlignment = 4096;

// aligned_alloc wants a multiple of the alignment: 512 becomes 4096, and 4096 stays.
size_t roundedUp(size_t size)
{
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

DeviceBuffer::DeviceBuffer(size_t size)
    : bytes_(static_cast<uint8_t *>(std::aligned_alloc(kAlignment, roundedUp(size))), std::free), size_(size)
{
    clear();
}

void DeviceBuffer::clear()
{
    std::memset(bytes_.get(), 0, roundedUp(size_));
}

OpenDisk::OpenDisk(const std::string &path) : status_(ostra_open_file(path.c_str(), &handle_)) {}

OpenDisk::~OpenDisk()
{
    // A handle from a failed open is never closed.
    if (ok()) {
        ostra_close_file(handle_);
    }
}

std::string ataString(const DeviceBuffer &identify, size_t firstWord, size_t words)
{
    std::string text;
    for (size_t w = firstWord; w < firstWord + words; ++w) {
        const uint16_t value = identify.word(w);
        // ATA strings hold the first character in the high byte: word 5145h gives "QE".
        text += static_cast<char>(value >> 8);
        text += static_cast<char>(value & 0xFF);
    }
    return trim(text);
}

std::string nvmeString(const DeviceBuffer &identify, size_t offset, size_t length)
{
    return trim(std::string(reinterpret_cast<const char *>(identify.data()) + offset, length));
}

std::string ataWwn(const DeviceBuffer &identify)
{
    return format("%04X%04X%04X%04X", identify.word(108), identify.word(109), identify.word(110), identify.word(111));
}

uint64_t littleEndian(const uint8_t *bytes, size_t length)
{
    uint64_t value = 0;
    // Starts at the last byte, so 34h 12h gives 1234h.
    for (size_t i = length; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}

void fillPattern(uint8_t *buf, size_t len, uint64_t firstSector, uint8_t diskTag)
{
    for (size_t offset = 0; offset + 8 <= len; offset += 8) {
        const uint64_t sector = firstSector + offset / 512;
        const uint64_t slot = (offset % 512) / 8;
        // Tag C1h, sector 16384, slot 1 gives the bytes C1 00 00 00 40 00 01 FE, so misplaced data
        // is recognisable.
        const uint64_t value = static_cast<uint64_t>(diskTag) << 56 | (sector & 0xFFFFFFFFFFull) << 16 | slot << 8 |
                               static_cast<uint8_t>(~slot);
        for (size_t i = 0; i < 8; ++i) {
            buf[offset + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
        }
    }
}

} // namespace qemuguest
