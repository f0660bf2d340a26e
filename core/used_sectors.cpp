// SPDX-License-Identifier: GPL-3.0-or-later
#include "used_sectors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "used_sectors_reader.h"

namespace core::migration {

namespace {

// Finds the sectors in use on a partition and returns them as sorted ranges. usedSectors wraps the
// disk in a PartitionReader and calls usedSectorsOf, which probes the first 4 KiB and passes
// control to extUse, fatUse, ntfsUse or swapUse. The chosen function fills an FsUse with ranges in
// no promised order and the file system's size, or returns false with a reason. usedSectorsOf then
// adds the boot area and the tail, merges the ranges, and takes the whole partition when a step
// failed. Sector numbers count from the partition's start until usedSectors shifts them to the
// disk's.
constexpr size_t kBounceBytes = 1u << 20;
// aligned_alloc wants a size that is a multiple of the alignment: kBounceBytes is 256 times 4096.
// Keep that when changing either.
constexpr size_t kBounceAlignment = 4096;
constexpr size_t kProbeBytes = 4096;
constexpr uint64_t kSwapPageSectors = 4096 / kSectorBytes;
constexpr uint64_t kFatWindowEntries = 1u << 18; // FAT32 tables are read 1 MiB at a time
// Sectors 0 and 1 of every partition: a boot loader's place before a file system that leaves it.
constexpr uint64_t kBootAreaSectors = 2;

// Subtracting 1 flips the lowest set bit and the zeros below it, so 512 & 511 is 0 while 768 & 767
// is 512. Zero would pass the bit test and is ruled out first.
bool isPowerOfTwo(uint64_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

uint32_t badCluster(FsKind kind)
{
    return kind == FsKind::Fat12 ? 0xFF7 : kind == FsKind::Fat16 ? 0xFFF7 : 0x0FFFFFF7;
}

bool fatUse(SectorSource &reader, const FatLayout &fat, FsUse &use, std::string &why)
{
    // The FAT counts in its own sectors, the ranges in 512-byte ones: with 4096 bytes per sector
    // the ratio is 8.
    const uint64_t ratio = fat.bytesPerSector / kSectorBytes;
    // A mounted FAT's table in memory may be ahead of the one on disk, and the table also records
    // an unclean end (the top bits of entry 1).
    const uint32_t cleanBits = fat.kind == FsKind::Fat16 ? 0x8000 : fat.kind == FsKind::Fat32 ? 0x08000000 : 0;
    // Eight bytes hold entry 1 at every width; for FAT32 it is bytes 4 to 7.
    std::vector<uint8_t> head(8);
    if (!reader.read(fat.fatStart * fat.bytesPerSector, head.data(), head.size())) {
        why = "the allocation table cannot be read";
        return false;
    }
    // The clean bits are set on a clean volume, so a missing one means in use. FAT12 has none: its
    // mask is 0 and only the boot sector's state byte decides.
    if (fat.dirty || (fatEntry(fat.kind, head.data(), 1) & cleanBits) != cleanBits) {
        why = "the FAT file system is marked in use (mounted, or not unmounted cleanly)";
        return false;
    }
    if (fat.totalSectors * ratio > reader.sectors()) {
        why = "the FAT file system is larger than its partition";
        return false;
    }
    use.fsSectors = fat.totalSectors * ratio;
    // Boot sector, reserved sectors, every FAT copy and a FAT12/16 root directory.
    use.used.push_back({0, fat.dataStart * ratio - 1});
    const uint64_t entries = fat.clusters + 2;
    // FAT12 and FAT16 tables are small enough for one window. Splitting is left to FAT32, whose
    // entries are whole bytes, so fatEntry can count from 0 again in each window.
    const uint64_t window = fat.kind == FsKind::Fat32 ? kFatWindowEntries : entries;
    const uint64_t entryBits = fat.kind == FsKind::Fat12 ? 12 : fat.kind == FsKind::Fat16 ? 16 : 32;
    std::vector<uint8_t> table(static_cast<size_t>((window * entryBits + 7) / 8 + 1));
    const uint64_t clusterSectors = uint64_t{fat.sectorsPerCluster} * ratio;
    for (uint64_t first = 0; first < entries; first += window) {
        const uint64_t count = std::min(window, entries - first);
        const size_t len = static_cast<size_t>((count * entryBits + 7) / 8);
        if (!reader.read(fat.fatStart * fat.bytesPerSector + first * entryBits / 8, table.data(), len)) {
            why = "the allocation table cannot be read";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t n = first + i;
            const uint32_t entry = fatEntry(fat.kind, table.data(), i);
            if (n == 0) {
                if ((entry & 0xFF) != fat.media) {
                    why = "the allocation table does not start with the media byte";
                    return false;
                }
                continue;
            }
            if (n == 1 || entry == 0 || entry == badCluster(fat.kind)) {
                continue;
            }
            // With 5000 clusters on FAT16, entries is 5002: links 2 to 5001 are good, 1 and 5002
            // to 0xFFF6 are refused, and values above 0xFFF7 end a chain. One bad link makes the
            // whole table count as unsound.
            if (entry < 2 || (entry > entries - 1 && entry < badCluster(fat.kind))) {
                why = "the allocation table links cluster " + std::to_string(n) + " to no cluster of the volume";
                return false;
            }
            // Cluster numbers begin at 2. With dataStart 100, 8 sectors per cluster and ratio 1,
            // cluster 5 gives sectors 124 to 131.
            const uint64_t start = (fat.dataStart + (n - 2) * fat.sectorsPerCluster) * ratio;
            use.used.push_back({start, start + clusterSectors - 1});
        }
    }
    return true;
}

// A swap area uses its header page only; a hibernation image has replaced its signature.
bool swapUse(SectorSource &reader, const uint8_t *head, FsUse &use, std::string &why)
{
    uint32_t version = 0;
    std::memcpy(&version, head + 1024, sizeof(version));
    if (version != 1 || reader.sectors() < kSwapPageSectors) {
        why = "the swap header is not of version 1";
        return false;
    }
    use.used.push_back({0, kSwapPageSectors - 1});
    use.fsSectors = reader.sectors();
    return true;
}

} // namespace

// The reader owns one bounce buffer that each read overwrites, so two threads must not read
// through the same object at once.
PartitionReader::PartitionReader(DEVICE_HANDLE disk, const Range &partition) : disk_(disk), partition_(partition)
{
    bounce_ = static_cast<uint8_t *>(std::aligned_alloc(kBounceAlignment, kBounceBytes));
    if (bounce_ == nullptr) {
        throw std::bad_alloc();
    }
}

PartitionReader::~PartitionReader()
{
    std::free(bounce_);
}

// Takes any offset and length: whole sectors go into the bounce buffer and the wanted bytes are
// copied out. Offset 1000 with length 100 gives sector 1, skip 488 and 2 sectors to read. On
// failure dst may already be partly filled.
bool PartitionReader::read(uint64_t offset, void *dst, size_t len)
{
    // Comparing len with the bytes left, rather than adding it to offset, cannot wrap around.
    if (offset > bytes() || len > bytes() - offset) {
        return false;
    }
    auto *out = static_cast<uint8_t *>(dst);
    while (len > 0) {
        const uint64_t sector = offset / kSectorBytes;
        const size_t skip = static_cast<size_t>(offset % kSectorBytes);
        const size_t want = std::min(len, kBounceBytes - skip);
        const auto sectors = static_cast<uint32_t>((skip + want + kSectorBytes - 1) / kSectorBytes);
        uint32_t got = 0;
        if (ostra_opsata_read_phydiskfile(disk_, bounce_, sectors * kSectorBytes, partition_.start + sector, 0, nullptr,
                                          &got) != ST_OK ||
            got != sectors * kSectorBytes) {
            return false;
        }
        std::memcpy(out, bounce_ + skip, want);
        out += want;
        offset += want;
        len -= want;
    }
    return true;
}

const char *fsKindName(FsKind kind)
{
    switch (kind) {
    case FsKind::Ext:
        return "ext";
    case FsKind::Fat12:
    case FsKind::Fat16:
    case FsKind::Fat32:
        return "vfat";
    case FsKind::Ntfs:
        return "ntfs";
    case FsKind::Swap:
        return "swap";
    case FsKind::Unknown:
        break;
    }
    return "unknown";
}

// Sorting by start means each range can only touch or overlap the last one put out. {0,3} and
// {4,7} become {0,7}; taking the larger end keeps {0,9} whole when {2,4} follows it.
std::vector<Range> mergedRanges(std::vector<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    std::vector<Range> out;
    for (const Range &r : ranges) {
        if (!out.empty() && r.start <= out.back().end + 1) {
            out.back().end = std::max(out.back().end, r.end);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

// Walks both lists once, relying on their order. Taking {3,4} from {0,9} gives {0,2} and {5,9}.
std::vector<Range> subtractRanges(const std::vector<Range> &within, const std::vector<Range> &minus)
{
    std::vector<Range> out;
    size_t m = 0;
    for (const Range &w : within) {
        uint64_t next = w.start;
        bool open = true; // next..w.end is still to be given out
        while (m < minus.size() && minus[m].end < next) {
            ++m;
        }
        // k runs ahead while m stays, because a range of minus that reaches past w.end may also
        // cover part of the next range of within.
        for (size_t k = m; k < minus.size() && minus[k].start <= w.end; ++k) {
            if (minus[k].start > next) {
                out.push_back({next, minus[k].start - 1});
            }
            if (minus[k].end >= w.end) {
                open = false;
                break;
            }
            next = std::max(next, minus[k].end + 1);
        }
        if (open) {
            out.push_back({next, w.end});
        }
    }
    return out;
}

// {0,9} and {14,20} have a gap of 4 sectors and become {0,20} when maxGap is 4 or more. The input
// must be sorted and apart: an overlap would make the unsigned gap wrap to a huge number.
std::vector<Range> coalescedRanges(const std::vector<Range> &ranges, uint64_t maxGap)
{
    std::vector<Range> out;
    for (const Range &r : ranges) {
        if (!out.empty() && r.start - out.back().end - 1 <= maxGap) {
            out.back().end = r.end;
        } else {
            out.push_back(r);
        }
    }
    return out;
}

uint64_t rangeSectors(const std::vector<Range> &ranges)
{
    uint64_t n = 0;
    for (const Range &r : ranges) {
        n += r.end - r.start + 1;
    }
    return n;
}

// boot must hold at least 512 bytes. An early return can leave some fields filled in, kind among
// them, so callers must look at ok before using the rest.
FatLayout parseFatBoot(const uint8_t *boot)
{
    FatLayout fat;
    const bool jump = (boot[0] == 0xEB && boot[2] == 0x90) || boot[0] == 0xE9;
    if (!jump || boot[510] != 0x55 || boot[511] != 0xAA) {
        return fat;
    }
    fat.bytesPerSector = static_cast<uint32_t>(getLe(boot + 11, 2));
    fat.sectorsPerCluster = boot[13];
    const uint64_t reserved = getLe(boot + 14, 2);
    const uint64_t fats = boot[16];
    const uint64_t rootEntries = getLe(boot + 17, 2);
    const uint64_t total16 = getLe(boot + 19, 2);
    fat.media = boot[21];
    const uint64_t fatSize16 = getLe(boot + 22, 2);
    // The 16-bit size fields are zero when the value stands in a 32-bit field instead.
    fat.totalSectors = total16 != 0 ? total16 : getLe(boot + 32, 4);
    fat.fatSectors = fatSize16 != 0 ? fatSize16 : getLe(boot + 36, 4);
    if (!isPowerOfTwo(fat.bytesPerSector) || fat.bytesPerSector < 512 || fat.bytesPerSector > 4096 ||
        !isPowerOfTwo(fat.sectorsPerCluster) || reserved == 0 || fats == 0 || fat.fatSectors == 0 || fat.media < 0xF0) {
        return fat;
    }
    // Root directory entries take 32 bytes each, rounded up to whole sectors: 512 entries in
    // 512-byte sectors take 32. FAT32 has no fixed root directory and gets 0.
    const uint64_t rootSectors = (rootEntries * 32 + fat.bytesPerSector - 1) / fat.bytesPerSector;
    fat.fatStart = reserved;
    fat.dataStart = reserved + fats * fat.fatSectors + rootSectors;
    if (fat.dataStart >= fat.totalSectors) {
        return fat;
    }
    fat.clusters = (fat.totalSectors - fat.dataStart) / fat.sectorsPerCluster;
    // The cluster count alone decides the FAT width; the checks below then test that the boot
    // sector's fields agree with it.
    fat.kind = fat.clusters < 4085 ? FsKind::Fat12 : fat.clusters < 65525 ? FsKind::Fat16 : FsKind::Fat32;
    const bool fat32 = fat.kind == FsKind::Fat32;
    if (fat32 != (fatSize16 == 0) || fat32 != (rootEntries == 0)) {
        return fat;
    }
    // The state byte of the extended boot record (its signature 29h before the serial number).
    const size_t ebr = fat32 ? 64 : 36;
    fat.dirty = (boot[ebr + 2] == 0x29 || boot[ebr + 2] == 0x28) && (boot[ebr + 1] & 0x01) != 0;
    const uint64_t entryBits = fat.kind == FsKind::Fat12 ? 12 : fat.kind == FsKind::Fat16 ? 16 : 32;
    // The table must have room for every cluster plus the two leading entries, or fatUse would
    // read past it. One 512-byte sector holds 341 FAT12 entries, enough for 339 clusters.
    fat.ok = fat.fatSectors * fat.bytesPerSector * 8 / entryBits >= fat.clusters + 2;
    return fat;
}

// Two FAT12 entries share three bytes. Entry 3 starts at byte 4 and takes the upper 12 bits of the
// pair read there; an even entry takes the lower 12. FAT32 entries lose their top four bits, which
// are not part of the cluster number.
uint32_t fatEntry(FsKind kind, const uint8_t *table, uint64_t n)
{
    switch (kind) {
    case FsKind::Fat12: {
        const auto pair = static_cast<uint32_t>(getLe(table + n * 3 / 2, 2));
        return (n & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    case FsKind::Fat16:
        return static_cast<uint32_t>(getLe(table + n * 2, 2));
    default:
        return static_cast<uint32_t>(getLe(table + n * 4, 4)) & 0x0FFFFFFF;
    }
}

// FAT is tried last because it is judged by plausible fields, not by one distinct signature. An
// ext superblock starts at byte 1024, so an old FAT boot sector may still stand before it.
FsKind probeFsKind(const uint8_t *head, size_t len)
{
    if (len >= 1082 && getLe(head + 1080, 2) == 0xEF53) {
        return FsKind::Ext;
    }
    if (len >= 512 && std::memcmp(head + 3, "NTFS    ", 8) == 0) {
        return FsKind::Ntfs;
    }
    if (len >= kProbeBytes && std::memcmp(head + kProbeBytes - 10, "SWAPSPACE2", 10) == 0) {
        return FsKind::Swap;
    }
    if (len >= 512) {
        const FatLayout fat = parseFatBoot(head);
        if (fat.ok) {
            return fat.kind;
        }
    }
    return FsKind::Unknown;
}

UsedSectors usedSectorsOf(SectorSource &reader)
{
    UsedSectors result;
    if (reader.sectors() == 0) {
        return result;
    }
    const Range whole{0, reader.sectors() - 1};
    std::vector<uint8_t> head(kProbeBytes);
    // A partition shorter than 4 KiB is read only to its end, and the length passed on keeps the
    // probe from testing signatures beyond it.
    const size_t probed = static_cast<size_t>(std::min<uint64_t>(kProbeBytes, reader.bytes()));
    FsUse use;
    bool ok = false;
    if (!reader.read(0, head.data(), probed)) {
        result.why = "the partition's first sectors cannot be read";
    } else {
        result.kind = probeFsKind(head.data(), probed);
        switch (result.kind) {
        case FsKind::Ext:
            ok = extUse(reader, use, result.why);
            break;
        case FsKind::Fat12:
        case FsKind::Fat16:
        case FsKind::Fat32:
            ok = fatUse(reader, parseFatBoot(head.data()), use, result.why);
            break;
        case FsKind::Ntfs:
            ok = ntfsUse(reader, use, result.why);
            break;
        case FsKind::Swap:
            ok = swapUse(reader, head.data(), use, result.why);
            break;
        case FsKind::Unknown:
            break;
        }
    }
    std::vector<Range> used;
    if (ok && use.fsSectors <= reader.sectors()) {
        used = std::move(use.used);
        // The smaller of the two counts keeps this range inside a partition of a single sector.
        used.push_back({0, std::min(kBootAreaSectors, reader.sectors()) - 1});
        if (use.fsSectors < reader.sectors()) {
            used.push_back({use.fsSectors, whole.end}); // whatever lies past the file system
        }
        used = mergedRanges(std::move(used));
        // The ranges are sorted by now, so the last one has the highest end. A file system of
        // fitting size can still list blocks past it.
        if (!used.empty() && used.back().end > whole.end) {
            ok = false;
            result.why = "the file system's blocks reach past its partition";
        }
    } else if (ok) {
        ok = false;
        result.why = "the file system is larger than its partition";
    }
    // Every failure ends here with all sectors used, so doubt costs extra sectors and loses none.
    // fellBack stays false for an unknown kind, which includes a failed first read, though why is
    // then set.
    if (!ok) {
        result.fellBack = result.kind != FsKind::Unknown;
        used = {whole};
    }
    result.used = std::move(used);
    return result;
}

UsedSectors usedSectors(DEVICE_HANDLE disk, const Range &partition)
{
    PartitionReader reader(disk, partition);
    UsedSectors result = usedSectorsOf(reader);
    for (Range &r : result.used) {
        r.start += partition.start;
        r.end += partition.start;
    }
    return result;
}

} // namespace core::migration
