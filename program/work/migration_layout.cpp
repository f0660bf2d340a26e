/*
 * Works out which sectors of a source disk a clone copies and builds the partition tables the
 * target gets, purely on memory buffers, with no disk access. planSource() recognises the table
 * style, then planMbr() or planGpt() validates the table and reduces its used entries to one
 * inclusive sector range. sectorsToWrite() and rangeFitsTarget() measure that range, and
 * mbrTargetSector() and gptTargetArea() derive the target's tables from the source's bytes.
 * Planning has to come first: the GPT builder relies on the header size that planGpt() has
 * bounded. Multi-byte fields go through getLe() and putLe(), so neither alignment nor host byte
 * order matters.
 */
#include "work/migration_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <zlib.h>

namespace migration {

namespace {

// MBR: four 16-byte entries from byte 446, boot signature at 510.
constexpr size_t kMbrTable = 446;
constexpr size_t kMbrEntryBytes = 16;
constexpr size_t kMbrEntryType = 4;
constexpr size_t kMbrEntryStart = 8;
constexpr size_t kMbrEntryCount = 12;
constexpr size_t kMbrSignature = 510;
// An entry of this type in the MBR announces a GPT behind it; detectStyle() then demands the GPT
// signature too.
constexpr uint8_t kProtectiveType = 0xEE;

// GPT header fields (byte offsets in the header sector).
constexpr size_t kHdrSize = 12;
constexpr size_t kHdrCrc = 16;
constexpr size_t kHdrMyLba = 24;
constexpr size_t kHdrAlternateLba = 32;
constexpr size_t kHdrLastUsable = 48;
constexpr size_t kHdrEntryLba = 72;
constexpr size_t kHdrEntryCount = 80;
constexpr size_t kHdrEntrySize = 84;
constexpr size_t kHdrArrayCrc = 88;
constexpr uint32_t kHdrMinSize = 92;
// Eight characters without a terminating zero, so sizeof gives exactly the length memcmp has to
// compare.
const char kGptSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

// GPT entry fields.
constexpr size_t kEntryStartLba = 32;
constexpr size_t kEntryEndLba = 40;

constexpr int kMaxKeptMbrEntries = 4;

const uint8_t *mbrEntry(const uint8_t *sector0, uint32_t i)
{
    return sector0 + kMbrTable + i * kMbrEntryBytes;
}

// head is the start of the disk, not of the table: the entry array follows the MBR and the GPT
// header, hence the two sectors skipped.
const uint8_t *gptEntry(const uint8_t *head, uint32_t i)
{
    return head + 2 * kSectorBytes + i * kGptEntryBytes;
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

// The checksum covers the header including its own field, which counts as zero, so the field is
// cleared before summing. The length comes from the header itself; it must already be known to lie
// within the buffer. Any later change to a header field needs a new seal.
void sealHeader(uint8_t *header)
{
    putLe(header + kHdrCrc, 0, 4);
    putLe(header + kHdrCrc, crc32(header, headerSize(header)), 4);
}

} // namespace

// Starts at the highest byte and shifts down to the lowest: the bytes 00 08 00 00 give 0x0800,
// which is 2048.
uint64_t getLe(const uint8_t *p, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// Writes just the low bytes of value; higher bits are dropped without notice, so callers must cap
// what may not fit.
void putLe(uint8_t *p, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t crc32(const uint8_t *bytes, size_t len)
{
    return static_cast<uint32_t>(::crc32_z(::crc32_z(0, nullptr, 0), bytes, len));
}

// A protective entry in any of the MBR slots rules out Style::Mbr. If the GPT signature is then
// absent, or the buffer too short to hold it, the answer is None, so that the protective entry is
// not taken for a real partition.
Style detectStyle(const uint8_t *head, size_t len)
{
    if (len < kSectorBytes || head[kMbrSignature] != 0x55 || head[kMbrSignature + 1] != 0xAA) {
        return Style::None;
    }
    bool protective = false;
    for (uint32_t i = 0; i < kMbrEntries; ++i) {
        protective = protective || mbrEntry(head, i)[kMbrEntryType] == kProtectiveType;
    }
    if (!protective) {
        return Style::Mbr;
    }
    const bool signed1 =
        len >= 2 * kSectorBytes && std::memcmp(head + kSectorBytes, kGptSignature, sizeof(kGptSignature)) == 0;
    return signed1 ? Style::Gpt : Style::None;
}

PlanError planMbr(const uint8_t *sector0, Mode mode, int sysPartition, Range &range)
{
    // In System mode the span runs from the first entry through the system partition, so
    // partitions listed before it are copied as well. With sysPartition 2, slots 0 and 1 are
    // looked at.
    uint32_t kept = kMbrEntries;
    if (mode == Mode::System) {
        if (sysPartition < 1 || sysPartition > static_cast<int>(kMbrEntries)) {
            return PlanError::SystemPartitionOutside;
        }
        kept = static_cast<uint32_t>(sysPartition);
        // An entry without sectors, or one starting at sector 0 (over the MBR itself), is no
        // partition: the copy range leaves it out, so it cannot be the one to copy.
        const uint8_t *sys = mbrEntry(sector0, kept - 1);
        if (getLe(sys + kMbrEntryCount, 4) == 0 || getLe(sys + kMbrEntryStart, 4) == 0) {
            return PlanError::SystemPartitionOutside;
        }
    }
    const bool any = spanOf(
        0, kept,
        [&](uint32_t i, uint64_t &start, uint64_t &end) {
            const uint8_t *e = mbrEntry(sector0, i);
            const uint64_t count = getLe(e + kMbrEntryCount, 4);
            start = getLe(e + kMbrEntryStart, 4);
            // Inclusive end: start 2048 with 4096 sectors ends at 6143. Both fields are 32 bits
            // wide, so the 64-bit sum cannot overflow; the wrap for 0 + 0 - 1 is harmless because
            // such an entry is rejected below.
            end = start + count - 1;
            return count != 0 && start != 0;
        },
        range);
    return any ? PlanError::None : PlanError::NoPartitions;
}

// head must hold the MBR, the header and the full entry array; planSource() checks the length
// before calling. Only the standard layout passes: header in sector 1, array from sector 2, with
// the expected entry count and size.
PlanError planGpt(const uint8_t *head, Mode mode, int sysPartition, Range &range)
{
    const uint8_t *header = head + kSectorBytes;
    const uint32_t size = headerSize(header);
    // The size limits have to be tested before sealHeader() runs below, because it sums as many
    // bytes as the header claims and the copy is one sector long.
    if (std::memcmp(header, kGptSignature, sizeof(kGptSignature)) != 0 || size < kHdrMinSize || size > kSectorBytes ||
        getLe(header + kHdrMyLba, 8) != 1 || getLe(header + kHdrEntryLba, 8) != 2 ||
        getLe(header + kHdrEntryCount, 4) != kGptEntries || getLe(header + kHdrEntrySize, 4) != kGptEntryBytes) {
        return PlanError::BadTable;
    }
    // The checksum is recomputed on a copy, since sealing overwrites the stored value it must be
    // compared with and head is read-only.
    std::array<uint8_t, kSectorBytes> sealed{};
    std::memcpy(sealed.data(), header, kSectorBytes);
    sealHeader(sealed.data());
    if (getLe(sealed.data() + kHdrCrc, 4) != getLe(header + kHdrCrc, 4) ||
        crc32(head + 2 * kSectorBytes, kGptEntries * kGptEntryBytes) != getLe(header + kHdrArrayCrc, 4)) {
        return PlanError::BadTable;
    }
    uint32_t kept = kGptEntries;
    if (mode == Mode::System) {
        if (sysPartition < 1 || sysPartition > static_cast<int>(kGptEntries)) {
            return PlanError::SystemPartitionOutside;
        }
        kept = static_cast<uint32_t>(sysPartition);
        if (getLe(gptEntry(head, kept - 1) + kEntryStartLba, 8) == 0) {
            return PlanError::SystemPartitionOutside;
        }
    }
    // Collected across the kept entries and judged after the scan. An entry from 2048 to 2047
    // makes the table bad, as the inclusive length end - start + 1 would be 0 or wrap. By then
    // range may already be filled, so it counts only when the error is None.
    bool inverted = false;
    const bool any = spanOf(
        0, kept,
        [&](uint32_t i, uint64_t &start, uint64_t &end) {
            start = getLe(gptEntry(head, i) + kEntryStartLba, 8);
            end = getLe(gptEntry(head, i) + kEntryEndLba, 8);
            inverted = inverted || (start != 0 && end < start);
            return start != 0;
        },
        range);
    if (inverted) {
        return PlanError::BadTable;
    }
    return any ? PlanError::None : PlanError::NoPartitions;
}

// Without a recognised style, or with a GPT whose head is not fully in the buffer, neither planner
// runs and plan.error and plan.range keep their initial values.
SourcePlan planSource(const uint8_t *head, size_t len, Mode mode, int sysPartition)
{
    SourcePlan plan;
    plan.style = detectStyle(head, len);
    if (plan.style == Style::Gpt && len >= kGptHeadBytes) {
        plan.error = planGpt(head, mode, sysPartition, plan.range);
    } else if (plan.style == Style::Mbr) {
        plan.error = planMbr(head, mode, sysPartition, plan.range);
    }
    return plan;
}

// Both ends of the range are copied, hence the + 1. For an MBR disk and the range 2048 to 6143
// that is 4096 sectors plus one for the table, 4097. A GPT counts the tables at both ends of the
// disk.
uint64_t sectorsToWrite(Style style, const Range &range)
{
    const uint64_t tables = style == Style::Gpt ? kGptHeadSectors + kGptBackupSectors : 1;
    return range.end - range.start + 1 + tables;
}

bool rangeFitsTarget(Style style, const Range &range, uint64_t targetSectors)
{
    const uint64_t reserved = style == Style::Gpt ? kGptBackupSectors + 1 : 0;
    // The size is compared with reserved first so that the unsigned subtraction cannot wrap on a
    // tiny target. On an MBR target of 6144 sectors a range ending at 6143 just fits. For GPT the
    // range must also start behind the primary tables, or the copy and the tables would overlap.
    return targetSectors > reserved && range.end < targetSectors - reserved &&
           (style != Style::Gpt || range.start >= kGptHeadSectors);
}

std::vector<uint8_t> mbrTargetSector(const uint8_t *sector0, Mode mode, int keepPartitions)
{
    std::vector<uint8_t> sector(sector0, sector0 + kSectorBytes);
    if (mode == Mode::System) {
        // Anything outside 2 to 4 means keeping the first entry alone. With keep 2, bytes 478 to
        // 509 are cleared; boot code, the first two entries and the signature stay as in the
        // source.
        const int keep = keepPartitions >= 2 && keepPartitions <= kMaxKeptMbrEntries ? keepPartitions : 1;
        std::fill(sector.begin() + kMbrTable + keep * kMbrEntryBytes,
                  sector.begin() + kMbrTable + kMbrEntries * kMbrEntryBytes, 0);
    }
    return sector;
}

// Expects a head that planGpt() accepted and a target that rangeFitsTarget() accepted: the sizes
// below are subtracted from t unchecked.
GptTargetArea gptTargetArea(const uint8_t *head, uint64_t targetSectors, Mode mode, int keepPartitions)
{
    GptTargetArea area;
    area.head.assign(head, head + kGptHeadBytes);
    uint8_t *mbr = area.head.data();
    uint8_t *header = mbr + kSectorBytes;
    uint8_t *entries = header + kSectorBytes;
    const uint64_t t = targetSectors;

    for (uint32_t i = 0; i < kMbrEntries; ++i) {
        uint8_t *e = mbr + kMbrTable + i * kMbrEntryBytes;
        if (e[kMbrEntryType] == kProtectiveType) {
            putLe(e + kMbrEntryStart, 1, 4);
            // The protective entry covers the disk from sector 1 on, so a target of 1000 sectors
            // gets 999. The field has 32 bits; larger disks get its maximum rather than a
            // truncated count.
            putLe(e + kMbrEntryCount, std::min<uint64_t>(t - 1, 0xFFFFFFFFu), 4);
        }
    }
    putLe(header + kHdrLastUsable, t - kGptHeadSectors, 8);
    putLe(header + kHdrAlternateLba, t - 1, 8);
    // Entries from index keepPartitions on are cleared, so 0 clears them all, while a value
    // outside the range leaves the table whole. This must precede the checksums, which cover the
    // cleared array.
    if (mode == Mode::System && keepPartitions >= 0 && keepPartitions < static_cast<int>(kGptEntries)) {
        std::fill(entries + static_cast<size_t>(keepPartitions) * kGptEntryBytes,
                  entries + kGptEntries * kGptEntryBytes, 0);
    }
    const size_t arrayBytes = kGptEntries * kGptEntryBytes;
    putLe(header + kHdrArrayCrc, crc32(entries, arrayBytes), 4);
    sealHeader(header);

    area.backupStart = t - kGptBackupSectors;
    area.backup.assign(entries, entries + arrayBytes);
    area.backup.insert(area.backup.end(), header, header + kSectorBytes);
    // Taken only after the insert, which may move the vector's storage. The backup holds the array
    // first and its header last, so the header lands in the target's final sector.
    uint8_t *backupHeader = area.backup.data() + arrayBytes;
    // The backup header swaps its own and the alternate position and points to its own array. The
    // array checksum stays valid because the entries are identical, but the header needs a new
    // seal.
    putLe(backupHeader + kHdrMyLba, t - 1, 8);
    putLe(backupHeader + kHdrAlternateLba, 1, 8);
    putLe(backupHeader + kHdrEntryLba, area.backupStart, 8);
    sealHeader(backupHeader);
    return area;
}

} // namespace migration
