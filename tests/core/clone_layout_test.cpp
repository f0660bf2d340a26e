// SPDX-License-Identifier: GPL-3.0-or-later
// Planning a clone from the source's partition table, and the table area the target receives.
#include <gtest/gtest.h>

#include <cstring>

#include "partition_fixture.h"
#include "clone_layout.h"

using namespace core::migration;
using tarnwelltest::gptHead;
using tarnwelltest::mbrSector;
using tarnwelltest::PartitionSpan;

namespace {

// Checks the clone planning on byte buffers in memory: gptHead and mbrSector build partition
// tables, the planners read them, and the results are compared with sector numbers worked out by
// hand. The tests go from recognising a table, through choosing the range to copy and checking
// that it fits, to the table bytes meant for the target. In the GPT buffers the MBR is at byte 0,
// the header at 512 and the array of 128 entries of 128 bytes at 1024, which is where the raw
// offsets come from. A test that edits a GPT entry and wants it judged on its content has to call
// reseal first, because planGpt rejects a table whose CRCs do not match. The tests share no
// changing state and can run in any order.
uint64_t le(const std::vector<uint8_t> &bytes, size_t at, int n)
{
    return getLe(bytes.data() + at, n);
}

// A header's CRC over its HeaderSize bytes with the CRC field zeroed.
bool headerCrcHolds(const uint8_t *header)
{
    std::vector<uint8_t> copy(header, header + 92);
    // The CRC field sits at bytes 16 to 19 of the header it covers, so it has to count as zero or
    // the sum would depend on itself. The copy keeps the caller's header intact for the comparison
    // below.
    std::memset(copy.data() + 16, 0, 4);
    return crc32(copy.data(), copy.size()) == getLe(header + 16, 4);
}

} // namespace

TEST(MigrationLayout, crcIsTheGptOne)
{
    const char *text = "123456789";
    // This is the published check value of the common CRC-32 for these nine digits; a variant such
    // as CRC-32C gives another number. The length 9 leaves out the string's terminating zero.
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t *>(text), 9), 0xCBF43926u);
}

TEST(MigrationLayout, styleDetection)
{
    const auto gpt = gptHead(1 << 20, {{2048, 4095}});
    EXPECT_EQ(detectStyle(gpt.data(), gpt.size()), Style::Gpt);
    const auto mbr = mbrSector({{2048, 4095}});
    EXPECT_EQ(detectStyle(mbr.data(), mbr.size()), Style::Mbr);
    auto blank = mbr;
    // Byte 511 is the second half of the 55h AAh boot signature. The partition entry is still
    // there, yet without the signature the sector counts as having no table at all.
    blank[511] = 0;
    EXPECT_EQ(detectStyle(blank.data(), blank.size()), Style::None);
    auto protectiveOnly = gpt;
    std::memset(protectiveOnly.data() + 512, 0, 8); // no header signature behind the EEh entry
    // The result is None and not Mbr: an EEh entry without a GPT behind it describes no partition
    // that could be copied as an MBR disk.
    EXPECT_EQ(detectStyle(protectiveOnly.data(), protectiveOnly.size()), Style::None);
}

// One row for mbrPlans or gptPlans. Spans include both end sectors, and {} stands for an empty
// entry. sysPartition counts from 1 and is 0 in the whole disk rows. start, end and gapEnd are
// compared only when error is None.
struct PlanCase {
    const char *name;
    std::vector<PartitionSpan> entries;
    Mode mode;
    int sysPartition;
    PlanError error;
    uint64_t start, end;
    uint64_t gapEnd = 0; // MBR: the boot gap copied apart, sectors 1 to gapEnd
};

// The entry array's and the header's CRCs made valid again after a change.
void reseal(std::vector<uint8_t> &head)
{
    // The order matters: the array's CRC is stored inside the header at offset 88, so it has to be
    // in place before the header's own CRC is taken. The other way round the header CRC would be
    // stale at once.
    putLe(&head[512 + 88], crc32(&head[1024], 128 * 128), 4);
    putLe(&head[512 + 16], 0, 4);
    putLe(&head[512 + 16], crc32(&head[512], 92), 4);
}

TEST(MigrationLayout, mbrPlans)
{
    // The row using this starts at big - 10 and has 100 sectors, so it ends at big + 89. In 32-bit
    // arithmetic that end would wrap round to sector 88, below the first partition.
    const uint64_t big = 0xFFFFFFFFull; // start + count beyond 32 bits
    // The range starts at sector 1 when the first partition starts within 1 MiB: a BIOS boot loader
    // keeps its core image in that gap. Further out only the first 1 MiB is copied, apart.
    const PlanCase cases[] = {
        {"whole disk: entries 0 and 1",
         {{2048, 206847}, {206848, 1000000}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         1,
         1000000},
        {"whole disk: a gap in the table",
         {{2048, 4095}, {}, {8192, 9999}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         1,
         9999},
        {"whole disk: entries out of order",
         {{50000, 59999}, {2048, 4095}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         1,
         59999},
        {"whole disk: end beyond 32 bits",
         {{2048, 4095}, {big - 10, big - 10 + 99}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         1,
         big + 89},
        {"whole disk: first partition at sector 63", {{63, 4095}}, Mode::WholeDisk, 0, PlanError::None, 1, 4095},
        {"whole disk: first partition at 1 GiB",
         {{2097152, 2200000}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2097152,
         2200000,
         2047},
        {"whole disk: first partition at 1 MiB + 1 sector",
         {{2049, 4095}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2049,
         4095,
         2047},
        {"system: second partition",
         {{2048, 4095}, {4096, 8191}, {8192, 9999}},
         Mode::System,
         2,
         PlanError::None,
         1,
         8191},
        {"system: a partition not copied lies first",
         {{8192, 9999}, {4096, 8191}, {1024, 2047}},
         Mode::System,
         2,
         PlanError::None,
         4096,
         9999,
         1023},
        {"system: partition 5 is a logical one",
         {{2048, 4095}},
         Mode::System,
         5,
         PlanError::SystemPartitionOutside,
         0,
         0},
        {"system: partition entry empty", {{2048, 4095}}, Mode::System, 2, PlanError::SystemPartitionOutside, 0, 0},
        {"system: partition entry starts at sector 0",
         {{2048, 4095}, {0, 99}},
         Mode::System,
         2,
         PlanError::SystemPartitionOutside,
         0,
         0},
        {"no partitions", {}, Mode::WholeDisk, 0, PlanError::NoPartitions, 0, 0},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto sector = mbrSector(c.entries);
        Range range;
        // Filled with 99 so that a planner which leaves the gap untouched is noticed: a plan
        // without a gap has to set it to 0 and 0.
        Range gap{99, 99};
        // A mismatch here ends the whole test, so the rows after it do not run; the range below is
        // read only once the error code is known to be right.
        ASSERT_EQ(planMbr(sector.data(), c.mode, c.sysPartition, range, &gap), c.error);
        if (c.error == PlanError::None) {
            EXPECT_EQ(range.start, c.start);
            EXPECT_EQ(range.end, c.end);
            EXPECT_EQ(gap.start, c.gapEnd != 0 ? 1u : 0u);
            // The gap stops before the first partition on the disk even if that one is not copied.
            // With partition 3 at sector 1024 and system partition 2, the range starts at 4096 but
            // the gap ends at 1023, not 2047.
            EXPECT_EQ(gap.end, c.gapEnd);
            // The range has end - start + 1 sectors, the MBR adds one and the gap its own length.
            // For the partition at 1 GiB that is 102849 + 1 + 2047 = 104897.
            EXPECT_EQ(sectorsToWrite(Style::Mbr, range, gap), c.end - c.start + 2 + c.gapEnd);
            // planSource gets the same sector and has to report the same gap, so the two ways to a
            // plan cannot drift apart. One sector is enough input for an MBR source.
            const SourcePlan plan = planSource(sector.data(), sector.size(), c.mode, c.sysPartition);
            EXPECT_EQ(plan.bootGap.end, c.gapEnd);
        }
    }
}

TEST(MigrationLayout, gptPlans)
{
    // These rows are laid on a disk of 2000000 sectors, where 34 to 1999966 are usable. System
    // mode copies from the lowest start among entries 1 to sysPartition, so asking for entry 3
    // ends the range at 900000 and leaves entry 4 out. Damage is looked for in the whole array,
    // including entries that would not be copied.
    const PlanCase cases[] = {
        {"system partition is entry 3",
         {{2048, 206847}, {206848, 239615}, {239616, 900000}, {900001, 999999}},
         Mode::System,
         3,
         PlanError::None,
         2048,
         900000},
        {"whole disk",
         {{2048, 206847}, {206848, 239615}, {239616, 900000}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         900000},
        {"whole disk: an empty entry between used ones",
         {{2048, 4095}, {}, {8192, 9999}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         9999},
        {"whole disk: first entry empty", {{}, {2048, 4095}}, Mode::WholeDisk, 0, PlanError::None, 2048, 4095},
        {"no partitions", {}, Mode::WholeDisk, 0, PlanError::NoPartitions, 0, 0},
        {"system partition beyond the array",
         {{2048, 4095}},
         Mode::System,
         129,
         PlanError::SystemPartitionOutside,
         0,
         0},
        {"system partition entry empty", {{2048, 4095}}, Mode::System, 2, PlanError::SystemPartitionOutside, 0, 0},
        {"entry ending before it starts", {{4096, 2048}}, Mode::WholeDisk, 0, PlanError::Damaged, 0, 0},
        {"overlapping entries", {{2048, 8191}, {8000, 9999}}, Mode::WholeDisk, 0, PlanError::Damaged, 0, 0},
        {"overlapping entries, system mode before them",
         {{2048, 4095}, {4096, 8191}, {8000, 9999}},
         Mode::System,
         1,
         PlanError::Damaged,
         0,
         0},
        {"an entry in the primary GPT's area", {{20, 4095}}, Mode::WholeDisk, 0, PlanError::Damaged, 0, 0},
        {"an entry in the backup GPT's area", {{2048, 1999990}}, Mode::WholeDisk, 0, PlanError::Damaged, 0, 0},
        {"the last usable sector is usable", {{2048, 1999966}}, Mode::WholeDisk, 0, PlanError::None, 2048, 1999966},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto head = gptHead(2000000, c.entries);
        Range range;
        ASSERT_EQ(planGpt(head.data(), c.mode, c.sysPartition, range), c.error);
        if (c.error == PlanError::None) {
            EXPECT_EQ(range.start, c.start);
            EXPECT_EQ(range.end, c.end);
            // The range is end - start + 1 sectors, the primary area 34 and the backup 33, hence
            // 68. For sectors 2048 to 4095 that makes 2048 + 67 = 2115.
            EXPECT_EQ(sectorsToWrite(Style::Gpt, range), c.end - c.start + 68);
        }
    }
}

TEST(MigrationLayout, gptEntriesAreUsedByTheirTypeGuid)
{
    // An entry with sectors but a zero type GUID is unused (it may be left over); one with a type
    // GUID is used wherever it starts, and one at sector 0 lies in the GPT's own area.
    auto leftover = gptHead(2000000, {{2048, 4095}, {4096, 8191}, {900000, 999999}});
    // Clears the type GUID, the first 16 bytes of the third entry, and leaves its sectors 900000
    // to 999999 in place.
    std::memset(&leftover[1024 + 2 * 128], 0, 16);
    // Without this the stale array CRC would give BadTable and the unused entry would never be
    // judged.
    reseal(leftover);
    Range range;
    ASSERT_EQ(planGpt(leftover.data(), Mode::WholeDisk, 0, range), PlanError::None);
    EXPECT_EQ(range.end, 8191u);
    // An unused entry cannot be picked by its number either, although it still holds a plausible
    // span.
    EXPECT_EQ(planGpt(leftover.data(), Mode::System, 3, range), PlanError::SystemPartitionOutside);

    auto atZero = gptHead(2000000, {{2048, 4095}});
    // Gives the second entry a nonzero type GUID, which makes it used. Its start field at offset
    // 32 stays 0, so a test for a nonzero start would wrongly skip it.
    for (int k = 0; k < 16; ++k) {
        atZero[1024 + 128 + k] = static_cast<uint8_t>(0x10 + k);
    }
    putLe(&atZero[1024 + 128 + 40], 99, 8); // sectors 0 to 99
    reseal(atZero);
    EXPECT_EQ(planGpt(atZero.data(), Mode::WholeDisk, 0, range), PlanError::Damaged);
}

TEST(MigrationLayout, gptHeadersThatAreNotTheStandardOnesAreRefused)
{
    const auto good = gptHead(2000000, {{2048, 4095}});
    struct Damage {
        const char *name;
        size_t at;
        uint8_t value;
    };
    const Damage damages[] = {
        {"header CRC", 512 + 16, 0x5A},    {"entry array CRC", 512 + 88, 0x5A}, {"entry array elsewhere", 512 + 72, 3},
        {"256-byte entries", 512 + 85, 1}, {"an entry changed", 1024 + 40, 7},
    };
    // The tables are deliberately not resealed. A change within the header breaks the header CRC,
    // and the changed entry breaks the array CRC. The answer is therefore BadTable, whereas a
    // table with matching CRCs but impossible entries gives Damaged.
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        auto head = good;
        // XOR with a nonzero value is certain to change the byte, whatever it held before.
        head[d.at] ^= d.value;
        Range range;
        EXPECT_EQ(planGpt(head.data(), Mode::WholeDisk, 0, range), PlanError::BadTable);
    }
}

TEST(MigrationLayout, capacityCountsThePositionsNotTheLength)
{
    // The range is written at the same sectors on the target: its end must lie on the target,
    // before the backup GPT for GPT.
    const Range range{2048, 999999};
    EXPECT_TRUE(rangeFitsTarget(Style::Mbr, range, 1000000));
    // The range has just 997952 sectors, fewer than the target's 999999, but its end at 999999
    // lies one past the target's last sector, 999998.
    EXPECT_FALSE(rangeFitsTarget(Style::Mbr, range, 999999));
    // The last usable sector of a GPT disk of T sectors is T - 34 (its header's LastUsableLBA):
    // a source whose last partition fills it fits a target of the same size.
    EXPECT_TRUE(rangeFitsTarget(Style::Gpt, range, 1000000 + 33));
    // With 1000032 sectors the last usable one is 999998, one short of the range's end; one sector
    // more, as above, is enough.
    EXPECT_FALSE(rangeFitsTarget(Style::Gpt, range, 1000000 + 32));
    const auto filled = gptHead(1000033, {{2048, 999999}});
    Range filledRange;
    ASSERT_EQ(planGpt(filled.data(), Mode::WholeDisk, 0, filledRange), PlanError::None);
    EXPECT_TRUE(rangeFitsTarget(Style::Gpt, filledRange, 1000033));
    EXPECT_TRUE(rangeOnSource(filledRange, 1000033));
    // A disk of 1000033 sectors ends at sector 1000032, so this end is the first one that lies off
    // the source.
    EXPECT_FALSE(rangeOnSource(Range{2048, 1000033}, 1000033));
    EXPECT_FALSE(rangeFitsTarget(Style::Gpt, Range{20, 100}, 1000000)); // would overwrite the entry array
}

TEST(MigrationLayout, mbrTargetKeepsTheEntriesUpToTheSystemPartition)
{
    const auto source = mbrSector({{2048, 4095}, {4096, 8191}, {8192, 9999}, {10000, 19999}});
    struct Row {
        Mode mode;
        int keep;
        int keptEntries;
    };
    // In system mode keep is the number of the last entry to retain. Values outside 1 to 4, here 0
    // and 9, fall back to keeping the first entry alone. Whole disk mode ignores keep, so 1 still
    // retains all four.
    const Row rows[] = {{Mode::System, 1, 1}, {Mode::System, 2, 2}, {Mode::System, 4, 4},
                        {Mode::System, 0, 1}, {Mode::System, 9, 1}, {Mode::WholeDisk, 1, 4}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keep);
        const auto target = mbrTargetSector(source.data(), r.mode, r.keep);
        ASSERT_EQ(target.size(), 512u);
        for (int i = 0; i < 4; ++i) {
            const bool kept = i < r.keptEntries;
            // Compares both ways: a kept entry has to match the source byte for byte, and a
            // dropped one has to differ from it.
            EXPECT_EQ(std::memcmp(&target[446 + 16 * i], &source[446 + 16 * i], 16) == 0, kept) << i;
            if (!kept) {
                EXPECT_EQ(le(target, 446 + 16 * i + 12, 4), 0u);
            }
        }
        EXPECT_EQ(std::memcmp(target.data(), source.data(), 446), 0); // boot code, disk signature
        EXPECT_EQ(target[510], 0x55);
        EXPECT_EQ(target[511], 0xAA);
    }
}

TEST(MigrationLayout, gptTargetAreaIsAValidPrimaryAndBackup)
{
    const uint64_t sourceSectors = 2000000;
    const auto head = gptHead(sourceSectors, {{2048, 206847}, {206848, 239615}, {239616, 900000}, {900001, 999999}});
    // A larger target beyond 2 TiB, a smaller one, and system mode with partition 3.
    struct Row {
        uint64_t t;
        Mode mode;
        int keep;
        int usedEntries;
    };
    // The first target has 10737418240 sectors, more than an MBR's 32-bit count can hold. The
    // second is smaller than the source's 2000000 but still holds the last partition, which ends
    // at 999999. The third drops the fourth entry.
    const Row rows[] = {
        {(5ull << 40) / 512, Mode::WholeDisk, 0, 4}, {1200000, Mode::WholeDisk, 0, 4}, {1200000, Mode::System, 3, 3}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.t);
        const GptTargetArea area = gptTargetArea(head.data(), r.t, r.mode, r.keep);
        // The head is the MBR, the header and 32 sectors of entries; the backup is the same
        // without the MBR.
        ASSERT_EQ(area.head.size(), 34u * 512);
        ASSERT_EQ(area.backup.size(), 33u * 512);
        EXPECT_EQ(area.backupStart, r.t - 33);

        // Protective MBR over the target.
        EXPECT_EQ(area.head[446 + 4], 0xEE);
        EXPECT_EQ(le(area.head, 446 + 8, 4), 1u);
        // The entry starts at sector 1, so its count is one less than the disk's. On the largest
        // target that does not fit into 32 bits and the count stays at the maximum.
        EXPECT_EQ(le(area.head, 446 + 12, 4), std::min<uint64_t>(r.t - 1, 0xFFFFFFFFu));

        const uint8_t *primary = area.head.data() + 512;
        EXPECT_TRUE(headerCrcHolds(primary));
        EXPECT_EQ(getLe(primary + 24, 8), 1u);
        // Each header names its own sector at offset 24 and the other header's at offset 32. Both
        // have to follow the target's size, since the source's backup position would be wrong on a
        // disk of another length.
        EXPECT_EQ(getLe(primary + 32, 8), r.t - 1);
        EXPECT_EQ(getLe(primary + 40, 8), 34u);
        EXPECT_EQ(getLe(primary + 48, 8), r.t - 34);
        EXPECT_EQ(getLe(primary + 72, 8), 2u);
        EXPECT_EQ(crc32(area.head.data() + 1024, 16384), getLe(primary + 88, 4));

        // In the backup area the entries come first and the header takes the last sector, the
        // reverse of the primary's order. So the header lies 16384 bytes in, and its array starts
        // at sector t - 33.
        const uint8_t *backup = area.backup.data() + 16384;
        EXPECT_TRUE(headerCrcHolds(backup));
        EXPECT_EQ(getLe(backup + 24, 8), r.t - 1);
        EXPECT_EQ(getLe(backup + 32, 8), 1u);
        EXPECT_EQ(getLe(backup + 72, 8), r.t - 33);
        EXPECT_EQ(getLe(backup + 48, 8), r.t - 34);
        EXPECT_EQ(getLe(backup + 88, 4), getLe(primary + 88, 4));
        EXPECT_EQ(std::memcmp(backup + 56, primary + 56, 16), 0); // same disk GUID
        EXPECT_EQ(std::memcmp(area.backup.data(), area.head.data() + 1024, 16384), 0);

        for (int i = 0; i < 128; ++i) {
            // Here a nonzero start sector is enough to tell a used entry, because the partitions
            // in this table all start at 2048 or later.
            const bool used = getLe(area.head.data() + 1024 + 128 * i + 32, 8) != 0;
            EXPECT_EQ(used, i < r.usedEntries) << i;
            if (i < r.usedEntries) {
                // Kept entries are unchanged, sector numbers included, because the partitions are
                // written at the same positions on the target.
                EXPECT_EQ(std::memcmp(area.head.data() + 1024 + 128 * i, head.data() + 1024 + 128 * i, 128), 0);
            }
        }
    }
}

TEST(MigrationLayout, protectiveAndHybridMbrsOnTheTarget)
{
    // GPT partitions 1 to 3; the hybrid MBRs name partitions 2 and 3 for older systems and cover
    // the rest with an EEh entry that does not span the disk, as gdisk makes them.
    const uint64_t sourceSectors = 2000000;
    const uint64_t t = 3000000;
    const auto gpt = gptHead(sourceSectors, {{2048, 4095}, {4096, 8191}, {8192, 9999}});
    struct MbrEntry {
        uint8_t type;
        uint64_t start, count;
    };
    // Puts the given entries into the MBR of a copy of the GPT head. It clears all four slots
    // first so that the protective entry from gptHead does not linger. No reseal is needed, as the
    // GPT's CRCs do not cover the MBR.
    auto withMbr = [&](const std::vector<MbrEntry> &entries) {
        auto head = gpt;
        std::memset(&head[446], 0, 64);
        for (size_t i = 0; i < entries.size(); ++i) {
            head[446 + 16 * i + 4] = entries[i].type;
            putLe(&head[446 + 16 * i + 8], entries[i].start, 4);
            putLe(&head[446 + 16 * i + 12], entries[i].count, 4);
        }
        return head;
    };
    // Covers sectors 1 to 4095 and ends right before partition 2. The two entries below match
    // partitions 2 and 3 exactly: 4096 + 4096 - 1 = 8191 and 8192 + 1808 - 1 = 9999.
    const MbrEntry gapEe{0xEE, 1, 4095};
    const MbrEntry second{0x83, 4096, 4096};
    const MbrEntry third{0x07, 8192, 1808};
    struct Row {
        const char *name;
        std::vector<MbrEntry> source;
        Mode mode;
        int keep;
        std::vector<MbrEntry> target;
    };
    // A lone protective entry is resized to the target, here 2999999 sectors, whether it spanned
    // the source or held the 32-bit maximum. In a hybrid MBR the EEh entry keeps its size, and an
    // entry survives only if its partition is copied. The last row's entry covers sectors 4000 to
    // 4199, which match no partition, so it is cleared.
    const Row rows[] = {
        {"protective over the source", {{0xEE, 1, sourceSectors - 1}}, Mode::WholeDisk, 0, {{0xEE, 1, t - 1}}},
        {"protective at the 32-bit limit", {{0xEE, 1, 0xFFFFFFFF}}, Mode::WholeDisk, 0, {{0xEE, 1, t - 1}}},
        {"hybrid, whole disk", {gapEe, second, third}, Mode::WholeDisk, 0, {gapEe, second, third}},
        {"hybrid, system partition 2", {gapEe, second, third}, Mode::System, 2, {gapEe, second, {0, 0, 0}}},
        {"hybrid, system partition 1", {second, third, gapEe}, Mode::System, 1, {{0, 0, 0}, {0, 0, 0}, gapEe}},
        {"hybrid entry that names no partition", {gapEe, {0x83, 4000, 200}}, Mode::WholeDisk, 0, {gapEe, {0, 0, 0}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const auto head = withMbr(r.source);
        const GptTargetArea area = gptTargetArea(head.data(), t, r.mode, r.keep);
        // Compared slot by slot, so a cleared entry has to leave a zeroed hole and the later ones
        // may not move up: with system partition 1 the EEh entry stays in the third slot.
        for (size_t i = 0; i < r.target.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(area.head[446 + 16 * i + 4], r.target[i].type);
            EXPECT_EQ(le(area.head, 446 + 16 * i + 8, 4), r.target[i].start);
            EXPECT_EQ(le(area.head, 446 + 16 * i + 12, 4), r.target[i].count);
        }
    }
}
