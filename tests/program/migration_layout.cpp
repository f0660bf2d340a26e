// Planning a clone from the source's partition table, and the table area the target receives.
#include <gtest/gtest.h>

#include <cstring>

#include "partition_fixture.h"
#include "work/migration_layout.h"

using namespace migration;
using tarnwelltest::gptHead;
using tarnwelltest::mbrSector;
using tarnwelltest::PartitionSpan;

namespace {

// Builds partition tables in memory and checks the way from reading one to laying out the clone:
// recognising the style, turning the table into one range of sectors or a refusal, and producing
// the table bytes for the target. Positions count 512-byte sectors, and both ends of a range are
// included. A GPT head is sector 0, the header in sector 1 (byte 512) and 128 entries of 128 bytes
// from byte 1024; the fixed offsets in the tests rest on this layout.
uint64_t le(const std::vector<uint8_t> &bytes, size_t at, int n)
{
    return getLe(bytes.data() + at, n);
}

// A header's CRC over its HeaderSize bytes with the CRC field zeroed.
bool headerCrcHolds(const uint8_t *header)
{
    std::vector<uint8_t> copy(header, header + 92);
    std::memset(copy.data() + 16, 0, 4);
    return crc32(copy.data(), copy.size()) == getLe(header + 16, 4);
}

} // namespace

TEST(MigrationLayout, crcIsTheGptOne)
{
    const char *text = "123456789";
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t *>(text), 9), 0xCBF43926u);
}

TEST(MigrationLayout, styleDetection)
{
    const auto gpt = gptHead(1 << 20, {{2048, 4095}});
    EXPECT_EQ(detectStyle(gpt.data(), gpt.size()), Style::Gpt);
    const auto mbr = mbrSector({{2048, 4095}});
    EXPECT_EQ(detectStyle(mbr.data(), mbr.size()), Style::Mbr);
    auto blank = mbr;
    // Byte 511 is the second half of the 55h AAh signature, without which the sector is no MBR,
    // whatever its entries say.
    blank[511] = 0;
    EXPECT_EQ(detectStyle(blank.data(), blank.size()), Style::None);
    auto protectiveOnly = gpt;
    std::memset(protectiveOnly.data() + 512, 0, 8); // no header signature behind the EEh entry
    // The answer must not be Mbr: a GPT disk with a lost header would then be planned by its EEh
    // entry, which only stands for the whole disk.
    EXPECT_EQ(detectStyle(protectiveOnly.data(), protectiveOnly.size()), Style::None);
}

// sysPartition counts from 1 and is 0 in the whole-disk rows. An empty span is an unused table
// entry; start and end are compared only when error is None.
struct PlanCase {
    const char *name;
    std::vector<PartitionSpan> entries;
    Mode mode;
    int sysPartition;
    PlanError error;
    uint64_t start, end;
};

TEST(MigrationLayout, mbrPlans)
{
    // Start and count each fit 32 bits, their sum does not: the entry starts at 4294967285 with
    // 100 sectors and ends at 4294967384, where 32-bit arithmetic would wrap to 88.
    const uint64_t big = 0xFFFFFFFFull; // start + count beyond 32 bits
    // Whole-disk mode spans from the lowest start to the highest end, whatever the order of the
    // entries. System mode ends with the chosen partition: partition 2 gives 2048 to 8191 and
    // leaves the third out. An MBR sector holds four entries, so partition 5 cannot be found
    // there.
    const PlanCase cases[] = {
        {"whole disk: entries 0 and 1",
         {{2048, 206847}, {206848, 1000000}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         1000000},
        {"whole disk: a gap in the table",
         {{2048, 4095}, {}, {8192, 9999}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         9999},
        {"whole disk: entries out of order",
         {{50000, 59999}, {2048, 4095}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         59999},
        {"whole disk: end beyond 32 bits",
         {{2048, 4095}, {big - 10, big - 10 + 99}},
         Mode::WholeDisk,
         0,
         PlanError::None,
         2048,
         big + 89},
        {"system: second partition",
         {{2048, 4095}, {4096, 8191}, {8192, 9999}},
         Mode::System,
         2,
         PlanError::None,
         2048,
         8191},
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
        ASSERT_EQ(planMbr(sector.data(), c.mode, c.sysPartition, range), c.error);
        if (c.error == PlanError::None) {
            EXPECT_EQ(range.start, c.start);
            EXPECT_EQ(range.end, c.end);
            // The range has end - start + 1 sectors, and the MBR adds one: 2048 to 8191 is 6144 +
            // 1 = 6145.
            EXPECT_EQ(sectorsToWrite(Style::Mbr, range), c.end - c.start + 2);
        }
    }
}

TEST(MigrationLayout, gptPlans)
{
    // Partition numbers count from 1 here too, so 128 is the last entry of the array and 129 would
    // lie behind it.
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
        {"entry ending before it starts", {{4096, 2048}}, Mode::WholeDisk, 0, PlanError::BadTable, 0, 0},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto head = gptHead(2000000, c.entries);
        Range range;
        ASSERT_EQ(planGpt(head.data(), c.mode, c.sysPartition, range), c.error);
        if (c.error == PlanError::None) {
            EXPECT_EQ(range.start, c.start);
            EXPECT_EQ(range.end, c.end);
            // Adds 67 sectors of tables to the range: 34 at the front (MBR, header, 32 of entries)
            // and 33 at the back. 2048 to 4095 gives 2048 + 67 = 2115.
            EXPECT_EQ(sectorsToWrite(Style::Gpt, range), c.end - c.start + 68);
        }
    }
}

TEST(MigrationLayout, gptHeadersThatAreNotTheStandardOnesAreRefused)
{
    const auto good = gptHead(2000000, {{2048, 4095}});
    struct Damage {
        const char *name;
        size_t at;
        uint8_t value;
    };
    // Offsets are into the whole head. The last row turns the low byte of the first entry's end
    // from FFh to F8h, so 4095 becomes 4088: still a plausible range, which only the CRC of the
    // array gives away.
    const Damage damages[] = {
        {"header CRC", 512 + 16, 0x5A},    {"entry array CRC", 512 + 88, 0x5A}, {"entry array elsewhere", 512 + 72, 3},
        {"256-byte entries", 512 + 85, 1}, {"an entry changed", 1024 + 40, 7},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        auto head = good;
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
    // Sectors count from 0, so a range ending at 999999 needs a target of 1000000, although it is
    // only 997952 long.
    EXPECT_TRUE(rangeFitsTarget(Style::Mbr, range, 1000000));
    EXPECT_FALSE(rangeFitsTarget(Style::Mbr, range, 999999));
    EXPECT_TRUE(rangeFitsTarget(Style::Gpt, range, 1000000 + 34));
    EXPECT_FALSE(rangeFitsTarget(Style::Gpt, range, 1000000 + 33));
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
    // System mode keeps the first keep entries; 0 and 9 name none of the four and leave just the
    // first. Whole-disk mode ignores keep and copies all four.
    const Row rows[] = {{Mode::System, 1, 1}, {Mode::System, 2, 2}, {Mode::System, 4, 4},
                        {Mode::System, 0, 1}, {Mode::System, 9, 1}, {Mode::WholeDisk, 1, 4}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keep);
        const auto target = mbrTargetSector(source.data(), r.mode, r.keep);
        ASSERT_EQ(target.size(), 512u);
        for (int i = 0; i < 4; ++i) {
            const bool kept = i < r.keptEntries;
            EXPECT_EQ(std::memcmp(&target[446 + 16 * i], &source[446 + 16 * i], 16) == 0, kept) << i;
            if (!kept) {
                // Bytes 12 to 15 of an entry hold its sector count, and zero marks it unused. For
                // the third entry that is offset 446 + 32 + 12 = 490.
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
    // 5 TiB is 10737418240 sectors, more than 32 bits hold. The 1200000-sector target is smaller
    // than the source, yet the last partition ends at 999999 and still fits.
    const Row rows[] = {
        {(5ull << 40) / 512, Mode::WholeDisk, 0, 4}, {1200000, Mode::WholeDisk, 0, 4}, {1200000, Mode::System, 3, 3}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.t);
        const GptTargetArea area = gptTargetArea(head.data(), r.t, r.mode, r.keep);
        ASSERT_EQ(area.head.size(), 34u * 512);
        // The backup is laid out the other way round: 32 sectors of entries first, then the
        // header, which has to be the disk's last sector. For 1200000 sectors the area starts at
        // 1199967 and the header lands on 1199999.
        ASSERT_EQ(area.backup.size(), 33u * 512);
        EXPECT_EQ(area.backupStart, r.t - 33);

        // Protective MBR over the target.
        EXPECT_EQ(area.head[446 + 4], 0xEE);
        EXPECT_EQ(le(area.head, 446 + 8, 4), 1u);
        // The protective entry's 32-bit count covers the sectors after the MBR: 1199999 for the
        // small target, and FFFFFFFFh at most, as for the 5 TiB one.
        EXPECT_EQ(le(area.head, 446 + 12, 4), std::min<uint64_t>(r.t - 1, 0xFFFFFFFFu));

        const uint8_t *primary = area.head.data() + 512;
        EXPECT_TRUE(headerCrcHolds(primary));
        EXPECT_EQ(getLe(primary + 24, 8), 1u);
        EXPECT_EQ(getLe(primary + 32, 8), r.t - 1);
        EXPECT_EQ(getLe(primary + 40, 8), 34u);
        EXPECT_EQ(getLe(primary + 48, 8), r.t - 34);
        EXPECT_EQ(getLe(primary + 72, 8), 2u);
        EXPECT_EQ(crc32(area.head.data() + 1024, 16384), getLe(primary + 88, 4));

        const uint8_t *backup = area.backup.data() + 16384;
        EXPECT_TRUE(headerCrcHolds(backup));
        // A header's own position and that of the other copy are swapped against the primary, so
        // each header needs a CRC of its own, while the entries and their CRC are the same.
        EXPECT_EQ(getLe(backup + 24, 8), r.t - 1);
        EXPECT_EQ(getLe(backup + 32, 8), 1u);
        EXPECT_EQ(getLe(backup + 72, 8), r.t - 33);
        EXPECT_EQ(getLe(backup + 48, 8), r.t - 34);
        EXPECT_EQ(getLe(backup + 88, 4), getLe(primary + 88, 4));
        EXPECT_EQ(std::memcmp(backup + 56, primary + 56, 16), 0); // same disk GUID
        EXPECT_EQ(std::memcmp(area.backup.data(), area.head.data() + 1024, 16384), 0);

        for (int i = 0; i < 128; ++i) {
            const bool used = getLe(area.head.data() + 1024 + 128 * i + 32, 8) != 0;
            EXPECT_EQ(used, i < r.usedEntries) << i;
            if (i < r.usedEntries) {
                EXPECT_EQ(std::memcmp(area.head.data() + 1024 + 128 * i, head.data() + 1024 + 128 * i, 128), 0);
            }
        }
    }
}
