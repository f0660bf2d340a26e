/* SPDX-License-Identifier: GPL-3.0-or-later */
// The partition-table side of a disk clone: which sectors of the source are copied, and the
// partition-table area the target receives. Pure functions over the source's first sectors.
//
// Sectors are 512 bytes. A GPT source is read as the protective MBR (sector 0), the header
// (sector 1) and an entry array of 128 entries of 128 bytes from sector 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core::migration {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kGptEntries = 128;
constexpr uint32_t kGptEntryBytes = 128;
constexpr uint32_t kGptArraySectors = kGptEntries * kGptEntryBytes / kSectorBytes; // 32
constexpr uint32_t kGptHeadSectors = 2 + kGptArraySectors;                         // 34: MBR, header, array
constexpr uint32_t kGptBackupSectors = kGptArraySectors + 1;                       // 33: array, header
constexpr uint32_t kGptHeadBytes = kGptHeadSectors * kSectorBytes;                 // 17 408
constexpr uint32_t kMbrEntries = 4;

enum class Mode { System = 0, WholeDisk = 1 };
enum class Style { None = 0, Mbr = 1, Gpt = 2 };

// The GPT CRC-32 (reflected 04C11DB7h, initial value and final XOR all ones).
uint32_t crc32(const uint8_t *bytes, size_t len);

// The layout of the source from its first 34 sectors (fewer are enough for an MBR): GPT when the
// MBR holds a protective entry (type EEh) and sector 1 carries the header signature, MBR when the
// boot signature 55AAh is there, else None.
Style detectStyle(const uint8_t *head, size_t len);

// The source sectors to copy, both inclusive, and the entries the target keeps.
struct Range {
    uint64_t start = 0;
    uint64_t end = 0;
};

// Why a source cannot be planned: no partition to copy, a table that is not a valid one, a table
// whose partitions overlap or lie in the GPT's own areas, or a system partition that the table
// cannot locate.
enum class PlanError { None, NoPartitions, BadTable, Damaged, SystemPartitionOutside };

// The most sectors after sector 0 an MBR source's boot gap may hold: the usual 1 MiB alignment gap.
constexpr uint64_t kBootGapLimit = 2048;

// An MBR source: in whole-disk mode every used entry, in system mode the first sysPartition
// entries. The range runs from the lowest start to the highest end of those entries, in 64 bits.
// A BIOS boot loader keeps its core in the gap between sector 0 and the first partition: the range
// then starts at sector 1 when that partition starts within kBootGapLimit sectors; otherwise the gap's
// first kBootGapLimit - 1 sectors are bootGap (end 0 when there is none to copy apart).
PlanError planMbr(const uint8_t *sector0, Mode mode, int sysPartition, Range &range, Range *bootGap = nullptr);

// A GPT source from its first 34 sectors: the header must be a valid primary header with the
// standard entry array at sector 2. An entry is used when its type GUID is not zero; used entries
// that overlap, end before they start, or leave the header's usable sectors are Damaged. Otherwise
// as planMbr over the 128 entries.
PlanError planGpt(const uint8_t *head, Mode mode, int sysPartition, Range &range);

// The source's layout as detectStyle finds it in head (len bytes) and its plan: planGpt for a GPT
// source (which needs all kGptHeadBytes), planMbr for an MBR one; BadTable for neither.
struct SourcePlan {
    Style style = Style::None;
    Range range;
    Range bootGap; // MBR: the boot gap copied apart from the range (end 0: none)
    PlanError error = PlanError::BadTable;
};
SourcePlan planSource(const uint8_t *head, size_t len, Mode mode, int sysPartition);

// The partitions of the entries the target keeps (every used one in whole-disk mode, the first
// sysPartition in system mode), in table order, from a source that planSource accepted.
struct TablePartition {
    int number = 0; // 1-based entry
    Range sectors;
};
std::vector<TablePartition> keptPartitions(const uint8_t *head, size_t len, Style style, Mode mode, int sysPartition);

// The number of sectors the migration writes: the partition-table areas, the boot gap and the range.
uint64_t sectorsToWrite(Style style, const Range &range, const Range &bootGap = Range{});

// Whether the range lands on a target of targetSectors sectors: up to its last sector for MBR, up to
// its last usable sector (T - 34, before the backup GPT) for GPT.
bool rangeFitsTarget(Style style, const Range &range, uint64_t targetSectors);

// Whether the range lies on a source of sourceSectors sectors.
bool rangeOnSource(const Range &range, uint64_t sourceSectors);

// Sector 0 for the target of an MBR source: in system mode the entries after the first
// keepPartitions (1 to 4; other values keep 1) are zeroed.
std::vector<uint8_t> mbrTargetSector(const uint8_t *sector0, Mode mode, int keepPartitions);

// The GPT areas of the target: head (34 sectors at sector 0) and backup (33 sectors at T - 33:
// the entry array, then the backup header).
struct GptTargetArea {
    std::vector<uint8_t> head;
    std::vector<uint8_t> backup;
    uint64_t backupStart = 0;
};

// A protective MBR (an EEh entry from sector 1 over the whole source) describes the target (from
// sector 1 over min(T - 1, FFFFFFFFh) sectors). A hybrid MBR (an EEh entry that does not span the
// disk, beside entries for some GPT partitions) keeps its EEh entry and the entries that lie inside
// a partition the target keeps; the others are dropped. The primary header's LastUsableLBA is
// T - 34 and AlternateLBA T - 1; in system mode the entries from keepPartitions on are zeroed; the
// backup header has MyLBA T - 1, AlternateLBA 1, PartitionEntryLBA T - 33 and its own CRC. head is
// the source's first 34 sectors (planGpt accepted them); targetSectors is at least 68.
GptTargetArea gptTargetArea(const uint8_t *head, uint64_t targetSectors, Mode mode, int keepPartitions);

// The sectors of partition number (1-based) in the source's table area head, inclusive; false when
// the table holds no such partition.
bool partitionSpan(const uint8_t *head, size_t len, Style style, int number, Range &span);

// Little-endian fields of the on-disk structures.
uint64_t getLe(const uint8_t *p, int bytes);
void putLe(uint8_t *p, uint64_t value, int bytes);

} // namespace core::migration
