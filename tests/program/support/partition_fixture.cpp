// SPDX-License-Identifier: GPL-3.0-or-later
#include "partition_fixture.h"

#include <cstring>

#include "clone_layout.h"

namespace migration = core::migration;

namespace tarnwelltest {

using migration::putLe;

// Writes partition tables field by field into zeroed buffers, so whatever is not set stays zero.
// Both builders place a span at its own index and skip one whose first sector is 0, which leaves a
// gap in the table. gptHead fills the entry array before the checksums, because these cover the
// finished bytes.
std::vector<uint8_t> mbrSector(const std::vector<PartitionSpan> &entries)
{
    std::vector<uint8_t> s(512, 0);
    putLe(&s[440], 0x12345678u, 4); // disk signature
    for (size_t i = 0; i < entries.size() && i < 4; ++i) {
        uint8_t *e = &s[446 + 16 * i];
        if (entries[i].first == 0) {
            continue;
        }
        e[4] = 0x83;
        putLe(e + 8, entries[i].first, 4);
        // The last sector is inclusive: 2048 to 4095 gives a count of 2048.
        putLe(e + 12, entries[i].last - entries[i].first + 1, 4);
    }
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

std::vector<uint8_t> gptHead(uint64_t diskSectors, const std::vector<PartitionSpan> &entries)
{
    std::vector<uint8_t> h(migration::kGptHeadBytes, 0);
    uint8_t *mbr = h.data();
    mbr[446 + 4] = 0xEE;
    putLe(mbr + 446 + 8, 1, 4);
    // The MBR count has only 32 bits, so a larger disk gets the maximum; 131072 sectors give
    // 131071.
    putLe(mbr + 446 + 12, diskSectors - 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : diskSectors - 1, 4);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    uint8_t *hdr = mbr + 512;
    std::memcpy(hdr, "EFI PART", 8);
    putLe(hdr + 8, 0x00010000, 4);
    putLe(hdr + 12, 92, 4);
    putLe(hdr + 24, 1, 8);
    putLe(hdr + 32, diskSectors - 1, 8);
    putLe(hdr + 40, 34, 8);
    // The last usable sector leaves 33 behind it for the backup array and header: 131038 on a disk
    // of 131072 sectors.
    putLe(hdr + 48, diskSectors - 34, 8);
    for (int i = 0; i < 16; ++i) {
        hdr[56 + i] = static_cast<uint8_t>(0xA0 + i); // disk GUID
    }
    putLe(hdr + 72, 2, 8);
    putLe(hdr + 80, 128, 4);
    putLe(hdr + 84, 128, 4);
    uint8_t *array = hdr + 512;
    for (size_t i = 0; i < entries.size() && i < 128; ++i) {
        if (entries[i].first == 0) {
            continue;
        }
        uint8_t *e = array + 128 * i;
        for (int k = 0; k < 16; ++k) {
            e[k] = static_cast<uint8_t>(0x10 + k);      // type GUID
            e[16 + k] = static_cast<uint8_t>(0x40 + k); // unique GUID, told apart by its last byte
        }
        // Must follow the loop, which gives byte 31 the same value in every entry.
        e[31] = static_cast<uint8_t>(i);
        putLe(e + 32, entries[i].first, 8);
        putLe(e + 40, entries[i].last, 8);
    }
    putLe(hdr + 88, migration::crc32(array, 128 * 128), 4);
    // Comes last because the header's CRC covers the array CRC stored just before. Its own field
    // at offset 16 is still zero here, as the GPT format demands for the calculation.
    putLe(hdr + 16, migration::crc32(hdr, 92), 4);
    return h;
}

} // namespace tarnwelltest
