// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <zlib.h>

namespace core::migration {

namespace {

// MBR: four 16-byte entries from byte 446, boot signature at 510.
constexpr size_t kMbrTable = 446;
constexpr size_t kMbrEntryBytes = 16;
constexpr size_t kMbrEntryType = 4;
constexpr size_t kMbrEntryStart = 8;
constexpr size_t kMbrEntryCount = 12;
constexpr size_t kMbrSignature = 510;
constexpr uint8_t kProtectiveType = 0xEE;

// GPT header fields (byte offsets in the header sector).
constexpr size_t kHdrSize = 12;
constexpr size_t kHdrCrc = 16;
constexpr size_t kHdrMyLba = 24;
constexpr size_t kHdrAlternateLba = 32;
constexpr size_t kHdrFirstUsable = 40;
constexpr size_t kHdrLastUsable = 48;
constexpr size_t kHdrEntryLba = 72;
constexpr size_t kHdrEntryCount = 80;
constexpr size_t kHdrEntrySize = 84;
constexpr size_t kHdrArrayCrc = 88;
// Offset 88 plus the four bytes of the array checksum. A shorter header would leave fields read
// here outside the part its own checksum covers.
constexpr uint32_t kHdrMinSize = 92;
const char kGptSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

// GPT entry fields.
constexpr size_t kEntryTypeGuid = 0;
constexpr size_t kEntryTypeGuidBytes = 16;
constexpr size_t kEntryStartLba = 32;
constexpr size_t kEntryEndLba = 40;

constexpr int kMaxKeptMbrEntries = 4;

// i counts from 0 while partition numbers count from 1: partition 2 is entry 1, at byte 446 + 16 =
// 462.
const uint8_t *mbrEntry(const uint8_t *sector0, uint32_t i)
{
    return sector0 + kMbrTable + i * kMbrEntryBytes;
}

// Takes the entry array to start at sector 2 with entries of kGptEntryBytes; planGpt refuses a
// header that says otherwise before it reads an entry through here.
const uint8_t *gptEntry(const uint8_t *head, uint32_t i)
{
    return head + 2 * kSectorBytes + i * kGptEntryBytes;
}

// The GPT's rule: an entry is used when its type GUID is not all zeros.
bool gptEntryUsed(const uint8_t *entry)
{
    return std::any_of(entry + kEntryTypeGuid, entry + kEntryTypeGuid + kEntryTypeGuidBytes,
                       [](uint8_t b) { return b != 0; });
}

bool mbrEntryUsed(const uint8_t *entry)
{
    return entry[kMbrEntryType] != 0 && getLe(entry + kMbrEntryCount, 4) != 0;
}

// The used GPT entries lie inside the header's usable sectors, each ends after it starts, and no two
// share a sector.
bool gptEntriesSound(const uint8_t *head)
{
    const uint8_t *header = head + kSectorBytes;
    const uint64_t firstUsable = getLe(header + kHdrFirstUsable, 8);
    const uint64_t lastUsable = getLe(header + kHdrLastUsable, 8);
    // The usable area must begin behind the MBR, header and entry array, or a partition could lie
    // over the tables themselves.
    if (firstUsable < kGptHeadSectors || lastUsable < firstUsable) {
        return false;
    }
    std::vector<Range> used;
    for (uint32_t i = 0; i < kGptEntries; ++i) {
        const uint8_t *e = gptEntry(head, i);
        if (!gptEntryUsed(e)) {
            continue;
        }
        const Range r{getLe(e + kEntryStartLba, 8), getLe(e + kEntryEndLba, 8)};
        if (r.end < r.start || r.start < firstUsable || r.end > lastUsable) {
            return false;
        }
        used.push_back(r);
    }
    // Once sorted by start, comparing neighbours is enough: each range ends no earlier than it
    // starts, so if none reaches the next one, none reaches a later one. Ends are inclusive, so
    // {34, 100} and {100, 200} share sector 100 and are refused, while {34, 100} and {101, 200}
    // pass.
    std::sort(used.begin(), used.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (size_t i = 1; i < used.size(); ++i) {
        if (used[i].start <= used[i - 1].end) {
            return false;
        }
    }
    return true;
}

// Lowest start and highest end over the selected entries; false when none is used.
template <typename Entry> bool spanOf(uint32_t first, uint32_t last, Entry entry, Range &range)
{
    bool any = false;
    for (uint32_t i = first; i < last; ++i) {
        uint64_t start = 0;
        uint64_t end = 0;
        if (!entry(i, start, end)) {
            continue;
        }
        // The first used entry replaces whatever range held; later ones only widen it. {200, 299}
        // and then {50, 99} give {50, 299}, so sectors between partitions are part of the span.
        // With no used entry range is left untouched.
        range.start = any ? std::min(range.start, start) : start;
        range.end = any ? std::max(range.end, end) : end;
        any = true;
    }
    return any;
}

uint32_t headerSize(const uint8_t *header)
{
    return static_cast<uint32_t>(getLe(header + kHdrSize, 4));
}

// The header's checksum is computed with its own field set to zero, so the field is cleared first.
// It covers as many bytes as the header's size field says, which must therefore lie within the
// buffer, and any later change to a covered field needs a new seal.
void sealHeader(uint8_t *header)
{
    putLe(header + kHdrCrc, 0, 4);
    putLe(header + kHdrCrc, crc32(header, headerSize(header)), 4);
}

// Whether an MBR entry's sectors lie inside one of the used GPT entries.
bool insideGptPartition(const uint8_t *mbrEntryBytes, const uint8_t *entries)
{
    const uint64_t start = getLe(mbrEntryBytes + kMbrEntryStart, 4);
    // The count must not be zero here, or the inclusive end would fall before the start;
    // fitMbrToTarget skips such entries before it asks.
    const uint64_t end = start + getLe(mbrEntryBytes + kMbrEntryCount, 4) - 1;
    for (uint32_t i = 0; i < kGptEntries; ++i) {
        const uint8_t *e = entries + i * kGptEntryBytes;
        if (gptEntryUsed(e) && start >= getLe(e + kEntryStartLba, 8) && end <= getLe(e + kEntryEndLba, 8)) {
            return true;
        }
    }
    return false;
}

// The MBR in front of the target's GPT. A protective entry that spans the source (from sector 1 to
// its last sector, or to the 32-bit limit) is made to span the target. A hybrid MBR's other entries
// name GPT partitions for older systems: those of partitions the target keeps stay, the others would
// point at sectors that were not copied and go; its EEh entry, which covers only part of the disk,
// stays as it is.
void fitMbrToTarget(uint8_t *mbr, const uint8_t *entries, uint64_t sourceLastSector, uint64_t targetSectors)
{
    for (uint32_t i = 0; i < kMbrEntries; ++i) {
        uint8_t *e = mbr + kMbrTable + i * kMbrEntryBytes;
        if (!mbrEntryUsed(e)) {
            continue;
        }
        if (e[kMbrEntryType] == kProtectiveType) {
            // The source's last sector is also the sector count from sector 1 on: with last sector
            // 999, an entry starting at 1 with 999 sectors spans the disk. Larger disks are
            // compared against the largest count a 32-bit field can hold.
            const bool spansSource = getLe(e + kMbrEntryStart, 4) == 1 &&
                                     getLe(e + kMbrEntryCount, 4) >= std::min<uint64_t>(sourceLastSector, 0xFFFFFFFFu);
            if (spansSource) {
                // Sector 0 is not covered, so a target of 2000 sectors gets 1999. The cap matters
                // because putLe would otherwise keep only the low 32 bits of a larger count.
                putLe(e + kMbrEntryCount, std::min<uint64_t>(targetSectors - 1, 0xFFFFFFFFu), 4);
            }
        } else if (!insideGptPartition(e, entries)) {
            std::fill(e, e + kMbrEntryBytes, 0);
        }
    }
}

} // namespace

uint64_t getLe(const uint8_t *p, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        // Runs from the highest byte down, so each step shifts the earlier ones up: the bytes 34
        // 12 (hex) give 0x12, then 0x1234. Works the same whatever the machine's byte order or the
        // field's alignment.
        value = (value << 8) | p[i];
    }
    return value;
}

// Only the low bytes of value are stored and anything above is dropped without notice, so callers
// limit a value that may not fit its field.
void putLe(uint8_t *p, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t crc32(const uint8_t *bytes, size_t len)
{
    // The inner call with a null buffer yields zlib's starting value. The _z variant takes a
    // size_t length, and the leading :: reaches zlib's function from inside this namespace.
    return static_cast<uint32_t>(::crc32_z(::crc32_z(0, nullptr, 0), bytes, len));
}

Style detectStyle(const uint8_t *head, size_t len)
{
    if (len < kSectorBytes || head[kMbrSignature] != 0x55 || head[kMbrSignature + 1] != 0xAA) {
        return Style::None;
    }
    bool protective = false;
    for (uint32_t i = 0; i < kMbrEntries; ++i) {
        // One EEh entry in any of the four slots is enough, which also catches hybrid MBRs whose
        // protective entry is not the first.
        protective = protective || mbrEntry(head, i)[kMbrEntryType] == kProtectiveType;
    }
    if (!protective) {
        return Style::Mbr;
    }
    // An EEh entry without a GPT header behind it gives None rather than Mbr, so the protective
    // entry is never planned as if it were a real partition.
    const bool signed1 =
        len >= 2 * kSectorBytes && std::memcmp(head + kSectorBytes, kGptSignature, sizeof(kGptSignature)) == 0;
    return signed1 ? Style::Gpt : Style::None;
}

PlanError planMbr(const uint8_t *sector0, Mode mode, int sysPartition, Range &range, Range *bootGap)
{
    uint32_t kept = kMbrEntries;
    if (mode == Mode::System) {
        if (sysPartition < 1 || sysPartition > static_cast<int>(kMbrEntries)) {
            return PlanError::SystemPartitionOutside;
        }
        // System mode keeps every entry from the first up to this one, not this one alone:
        // sysPartition 3 spans entries 0 to 2.
        kept = static_cast<uint32_t>(sysPartition);
        // An entry without sectors, or one starting at sector 0 (over the MBR itself), is no
        // partition: the copy range leaves it out, so it cannot be the one to copy.
        const uint8_t *sys = mbrEntry(sector0, kept - 1);
        if (getLe(sys + kMbrEntryCount, 4) == 0 || getLe(sys + kMbrEntryStart, 4) == 0) {
            return PlanError::SystemPartitionOutside;
        }
    }
    auto entrySpan = [&](uint32_t i, uint64_t &start, uint64_t &end) {
        const uint8_t *e = mbrEntry(sector0, i);
        const uint64_t count = getLe(e + kMbrEntryCount, 4);
        start = getLe(e + kMbrEntryStart, 4);
        end = start + count - 1;
        return count != 0 && start != 0;
    };
    if (!spanOf(0, kept, entrySpan, range)) {
        return PlanError::NoPartitions;
    }
    // The boot gap ends before the first partition of the whole table, copied or not.
    Range all;
    // This cannot come back empty, since the kept entries that just gave a span are among these.
    // all.start is therefore at least 1 and the subtraction below cannot wrap.
    spanOf(0, kMbrEntries, entrySpan, all);
    const uint64_t gapEnd = std::min(all.start, kBootGapLimit) - 1;
    Range gap;
    // With the first partition at sector 63 (and the limit not below that), gapEnd is 62; a range
    // starting at 63 then simply begins at 1 and needs no separate gap. The gap stays apart when
    // the copied range starts later, because an earlier partition is not copied or the limit cut
    // the gap short.
    if (gapEnd >= 1 && range.start == gapEnd + 1) {
        range.start = 1; // the gap runs into the range
    } else if (gapEnd >= 1) {
        gap = Range{1, gapEnd};
    }
    if (bootGap != nullptr) {
        *bootGap = gap;
    }
    return PlanError::None;
}

PlanError planGpt(const uint8_t *head, Mode mode, int sysPartition, Range &range)
{
    const uint8_t *header = head + kSectorBytes;
    const uint32_t size = headerSize(header);
    // The size is bounded before anything is sealed, because the checksum reads that many bytes
    // from a single sector. The position, count and entry size checks hold the table to the fixed
    // layout that gptEntry and gptTargetArea rely on.
    if (std::memcmp(header, kGptSignature, sizeof(kGptSignature)) != 0 || size < kHdrMinSize || size > kSectorBytes ||
        getLe(header + kHdrMyLba, 8) != 1 || getLe(header + kHdrEntryLba, 8) != 2 ||
        getLe(header + kHdrEntryCount, 4) != kGptEntries || getLe(header + kHdrEntrySize, 4) != kGptEntryBytes) {
        return PlanError::BadTable;
    }
    // The checksum is recomputed on a copy, since sealing overwrites the stored value it has to be
    // compared with and head is the caller's.
    std::array<uint8_t, kSectorBytes> sealed{};
    std::memcpy(sealed.data(), header, kSectorBytes);
    sealHeader(sealed.data());
    if (getLe(sealed.data() + kHdrCrc, 4) != getLe(header + kHdrCrc, 4) ||
        crc32(head + 2 * kSectorBytes, kGptEntries * kGptEntryBytes) != getLe(header + kHdrArrayCrc, 4)) {
        return PlanError::BadTable;
    }
    // Matching checksums only show that the table is as it was written; its partitions can still
    // overlap or leave the usable area.
    if (!gptEntriesSound(head)) {
        return PlanError::Damaged;
    }
    uint32_t kept = kGptEntries;
    if (mode == Mode::System) {
        if (sysPartition < 1 || sysPartition > static_cast<int>(kGptEntries)) {
            return PlanError::SystemPartitionOutside;
        }
        kept = static_cast<uint32_t>(sysPartition);
        if (!gptEntryUsed(gptEntry(head, kept - 1))) {
            return PlanError::SystemPartitionOutside;
        }
    }
    const bool any = spanOf(
        0, kept,
        [&](uint32_t i, uint64_t &start, uint64_t &end) {
            start = getLe(gptEntry(head, i) + kEntryStartLba, 8);
            end = getLe(gptEntry(head, i) + kEntryEndLba, 8);
            return gptEntryUsed(gptEntry(head, i));
        },
        range);
    return any ? PlanError::None : PlanError::NoPartitions;
}

SourcePlan planSource(const uint8_t *head, size_t len, Mode mode, int sysPartition)
{
    SourcePlan plan;
    plan.style = detectStyle(head, len);
    if (plan.style == Style::Gpt && len >= kGptHeadBytes) {
        plan.error = planGpt(head, mode, sysPartition, plan.range);
    } else if (plan.style == Style::Mbr) {
        plan.error = planMbr(head, mode, sysPartition, plan.range, &plan.bootGap);
    }
    return plan;
}

std::vector<TablePartition> keptPartitions(const uint8_t *head, size_t len, Style style, Mode mode, int sysPartition)
{
    std::vector<TablePartition> out;
    if (style == Style::Gpt && len >= kGptHeadBytes) {
        // The partition number is clamped before the cast: a negative one keeps nothing instead of
        // turning into a huge unsigned count, and one past the table keeps all entries.
        const uint32_t kept = mode == Mode::System
                                  ? std::min<uint32_t>(static_cast<uint32_t>(std::max(sysPartition, 0)), kGptEntries)
                                  : kGptEntries;
        for (uint32_t i = 0; i < kept; ++i) {
            const uint8_t *e = gptEntry(head, i);
            if (gptEntryUsed(e)) {
                // The number is the slot in the table, not a running count: with slots 1 and 3
                // used, the result holds numbers 1 and 3.
                out.push_back({static_cast<int>(i) + 1, {getLe(e + kEntryStartLba, 8), getLe(e + kEntryEndLba, 8)}});
            }
        }
    } else if (style == Style::Mbr && len >= kSectorBytes) {
        const uint32_t kept = mode == Mode::System
                                  ? std::min<uint32_t>(static_cast<uint32_t>(std::max(sysPartition, 0)), kMbrEntries)
                                  : kMbrEntries;
        for (uint32_t i = 0; i < kept; ++i) {
            const uint8_t *e = mbrEntry(head, i);
            const uint64_t start = getLe(e + kMbrEntryStart, 4);
            if (mbrEntryUsed(e) && start != 0) {
                out.push_back({static_cast<int>(i) + 1, {start, start + getLe(e + kMbrEntryCount, 4) - 1}});
            }
        }
    }
    return out;
}

// Counts both ends of each range. An MBR range {2048, 4095} with gap {1, 62} gives 2048 + 1 + 62 =
// 2111. A gap that planMbr merged into the range is reported as none and so is not counted twice.
uint64_t sectorsToWrite(Style style, const Range &range, const Range &bootGap)
{
    const uint64_t tables = style == Style::Gpt ? kGptHeadSectors + kGptBackupSectors : 1;
    const uint64_t gap = bootGap.end != 0 ? bootGap.end - bootGap.start + 1 : 0;
    return range.end - range.start + 1 + tables + gap;
}

bool rangeFitsTarget(Style style, const Range &range, uint64_t targetSectors)
{
    // The last usable sector of a GPT target is T - 34: the backup entry array starts at T - 33.
    const uint64_t reserved = style == Style::Gpt ? kGptBackupSectors : 0;
    // The size is compared with the reserve first, so the subtraction cannot wrap on a tiny
    // target. For a GPT target of 1000 sectors the highest end accepted is 966. The lower bound
    // keeps copied data off the primary tables.
    return targetSectors > reserved && range.end < targetSectors - reserved &&
           (style != Style::Gpt || range.start >= kGptHeadSectors);
}

bool rangeOnSource(const Range &range, uint64_t sourceSectors)
{
    return range.end < sourceSectors;
}

std::vector<uint8_t> mbrTargetSector(const uint8_t *sector0, Mode mode, int keepPartitions)
{
    std::vector<uint8_t> sector(sector0, sector0 + kSectorBytes);
    if (mode == Mode::System) {
        // A count outside 2 to 4 keeps the first entry alone. Keeping 2 clears bytes 478 to 509,
        // so boot code and signature stay as they were.
        const int keep = keepPartitions >= 2 && keepPartitions <= kMaxKeptMbrEntries ? keepPartitions : 1;
        std::fill(sector.begin() + kMbrTable + keep * kMbrEntryBytes,
                  sector.begin() + kMbrTable + kMbrEntries * kMbrEntryBytes, 0);
    }
    return sector;
}

// Builds both tables from the source's head without checking it again: the head must be
// kGptHeadBytes long with a header planGpt accepts, and the target large enough for
// rangeFitsTarget. The steps depend on each other: entries are final before the MBR is fitted and
// the array checksummed, and the header is sealed after that checksum is stored in it.
GptTargetArea gptTargetArea(const uint8_t *head, uint64_t targetSectors, Mode mode, int keepPartitions)
{
    GptTargetArea area;
    area.head.assign(head, head + kGptHeadBytes);
    uint8_t *mbr = area.head.data();
    uint8_t *header = mbr + kSectorBytes;
    uint8_t *entries = header + kSectorBytes;
    const uint64_t t = targetSectors;

    // For a target of 1000 sectors the last usable sector is 966 and the backup header sits at
    // 999, with the backup array in 967 to 998 between them.
    putLe(header + kHdrLastUsable, t - kGptHeadSectors, 8);
    putLe(header + kHdrAlternateLba, t - 1, 8);
    // A count that is negative or not below the table's size clears nothing. Zeroed entries count
    // as unused because their type GUID is zero.
    if (mode == Mode::System && keepPartitions >= 0 && keepPartitions < static_cast<int>(kGptEntries)) {
        std::fill(entries + static_cast<size_t>(keepPartitions) * kGptEntryBytes,
                  entries + kGptEntries * kGptEntryBytes, 0);
    }
    // The source's last sector comes from the untouched head, as the copy's alternate position
    // already names the target's.
    fitMbrToTarget(mbr, entries, getLe(head + kSectorBytes + kHdrAlternateLba, 8), t);
    const size_t arrayBytes = kGptEntries * kGptEntryBytes;
    putLe(header + kHdrArrayCrc, crc32(entries, arrayBytes), 4);
    sealHeader(header);

    area.backupStart = t - kGptBackupSectors;
    area.backup.assign(entries, entries + arrayBytes);
    // The backup is laid out as on disk, array first and header last, so it can be written in one
    // piece from backupStart.
    area.backup.insert(area.backup.end(), header, header + kSectorBytes);
    uint8_t *backupHeader = area.backup.data() + arrayBytes;
    // The two headers point at each other, and the backup names its own array. These fields are
    // under the checksum, so the seal copied from the primary no longer holds and is made anew.
    putLe(backupHeader + kHdrMyLba, t - 1, 8);
    putLe(backupHeader + kHdrAlternateLba, 1, 8);
    putLe(backupHeader + kHdrEntryLba, area.backupStart, 8);
    sealHeader(backupHeader);
    return area;
}

// number counts from 1 and span is inclusive. Use span only when the result is true: a GPT entry
// that ends before it starts fills it in and still returns false.
bool partitionSpan(const uint8_t *head, size_t len, Style style, int number, Range &span)
{
    if (number < 1) {
        return false;
    }
    if (style == Style::Mbr && number <= static_cast<int>(kMbrEntries) && len >= kSectorBytes) {
        const uint8_t *entry = head + 446 + 16 * (number - 1);
        const uint64_t first = getLe(entry + 8, 4);
        const uint64_t count = getLe(entry + 12, 4);
        if (count == 0) {
            return false;
        }
        span = {first, first + count - 1};
        return true;
    }
    if (style == Style::Gpt && number <= static_cast<int>(kGptEntries) && len >= kGptHeadBytes) {
        const uint8_t *entry = head + 2 * kSectorBytes + kGptEntryBytes * (number - 1);
        if (std::all_of(entry, entry + 16, [](uint8_t b) { return b == 0; })) {
            return false;
        }
        span = {getLe(entry + 32, 8), getLe(entry + 40, 8)};
        return span.end >= span.start;
    }
    return false;
}

} // namespace core::migration
