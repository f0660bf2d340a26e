/* SPDX-License-Identifier: GPL-3.0-or-later */
// The sectors of a partition that its file system uses, read through the library's raw sector
// reads (so that a lab drive answers as a disk does): ext2/3/4 through libext2fs, FAT12/16/32 from
// the allocation table, NTFS through the ntfs-3g library, swap by its header; anything else, and a
// file system that cannot be read as sound, uses every sector. The file system's own metadata
// (superblocks, descriptors, bitmaps, inode tables, journal, boot sectors, allocation tables,
// $MFT...) counts as used, and so does whatever of the partition lies past the file system's end.
//
// All ranges are inclusive and in 512-byte sectors of the disk (not of the partition).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostraAPI.h"
#include "clone_layout.h"

namespace core::migration {

enum class FsKind { Unknown, Ext, Fat12, Fat16, Fat32, Ntfs, Swap };

// The file system's name as its own tools call it ("ext4", "vfat" ...): "ext" for any ext2/3/4.
const char *fsKindName(FsKind kind);

struct UsedSectors {
    FsKind kind = FsKind::Unknown;
    // Sorted, apart, inside the partition.
    std::vector<Range> used;
    // The file system was recognised but could not be read as sound: every sector is used. why
    // says what was wrong.
    bool fellBack = false;
    std::string why;
};

// The used sectors of the partition over the disk's sectors partition.start..partition.end.
UsedSectors usedSectors(DEVICE_HANDLE disk, const Range &partition);

// What the file system readers read: a partition's bytes, from wherever they come.
class SectorSource {
public:
    virtual ~SectorSource() = default;
    virtual uint64_t bytes() const = 0;
    uint64_t sectors() const { return bytes() / kSectorBytes; }
    // len bytes at offset; false when they lie past the end or cannot be read.
    virtual bool read(uint64_t offset, void *dst, size_t len) = 0;
};

// The same over any source, with the partition's own sector numbers (from 0).
UsedSectors usedSectorsOf(SectorSource &partition);

// --- Range arithmetic over sorted, apart, inclusive ranges ---

// The sectors of all ranges given, in any order and overlapping, as sorted ranges apart from one
// another (touching ranges are merged).
std::vector<Range> mergedRanges(std::vector<Range> ranges);
// The sectors of within that none of minus covers (both sorted and apart).
std::vector<Range> subtractRanges(const std::vector<Range> &within, const std::vector<Range> &minus);
uint64_t rangeSectors(const std::vector<Range> &ranges);
// Sorted, apart ranges with the gaps of at most maxGap sectors between them filled in: fewer,
// longer transfers for a few sectors more.
std::vector<Range> coalescedRanges(const std::vector<Range> &ranges, uint64_t maxGap);

// --- Pieces that read no disk, for the tests ---

// The kind a partition's first 4 KiB (at least) announce, from the signatures alone.
FsKind probeFsKind(const uint8_t *head, size_t len);

// A FAT file system's layout from its boot sector; ok false when the boot sector is no sound FAT
// one. Sectors here are the file system's own (bytesPerSector).
struct FatLayout {
    bool ok = false;
    FsKind kind = FsKind::Unknown;
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint64_t fatStart = 0;   // the first FAT's first sector
    uint64_t fatSectors = 0; // one FAT's size
    uint64_t dataStart = 0;  // the first sector of cluster 2
    uint64_t clusters = 0;   // clusters 2 .. clusters + 1
    uint64_t totalSectors = 0;
    uint8_t media = 0;
    // Marked in use (mounted, or not unmounted cleanly) in the boot sector's state byte.
    bool dirty = false;
};
FatLayout parseFatBoot(const uint8_t *boot);

// A FAT's entry for cluster n (12, 16 or 28 bits), from the table's bytes; the table must hold it.
uint32_t fatEntry(FsKind kind, const uint8_t *table, uint64_t n);

} // namespace core::migration
