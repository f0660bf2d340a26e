// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's own logs decoded from their bytes: what a statistic without its valid bit reads as,
// the summary error log's ring, the extended log's 48-bit registers and ring over its pages.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "drive_logs.h"

namespace {

void putQword(uint8_t *p, uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A summary log entry: the failing command in the fifth command data structure, the error data
// structure after the five.
void summaryEntry(std::vector<uint8_t> &log, int slot, uint8_t command, uint32_t lba28, uint16_t hours)
{
    uint8_t *e = log.data() + 2 + 90 * slot;
    e[48 + 7] = command;
    uint8_t *error = e + 60;
    error[1] = 0x40;
    error[3] = static_cast<uint8_t>(lba28);
    error[4] = static_cast<uint8_t>(lba28 >> 8);
    error[5] = static_cast<uint8_t>(lba28 >> 16);
    error[6] = static_cast<uint8_t>(0xE0 | ((lba28 >> 24) & 0x0F));
    error[7] = 0x51;
    error[28] = static_cast<uint8_t>(hours);
    error[29] = static_cast<uint8_t>(hours >> 8);
}

} // namespace

TEST(DriveLogs, AStatisticCountsOnlyWhenSupportedAndValid)
{
    std::vector<uint8_t> page(512, 0);
    putQword(page.data(), 0x0001 | (0x07ULL << 16));
    struct Case {
        uint64_t qword;
        bool known;
        int64_t value;
        bool conditionMet;
    };
    const Case cases[] = {
        {(3ULL << 62) | 104, true, 104, false},               // past 100: the rated life is used up
        {(1ULL << 63) | 12, false, 0, false},                 // supported, not valid
        {(1ULL << 62) | 12, false, 0, false},                 // valid without supported: not a statistic
        {(3ULL << 62) | (1ULL << 59) | 100, true, 100, true}, // the drive's monitored condition met
    };
    for (const Case &c : cases) {
        putQword(page.data() + 8, c.qword);
        core::DeviceStatistics stats;
        ASSERT_TRUE(core::takeDeviceStatisticsPage(page.data(), stats));
        EXPECT_EQ(stats.percentageUsed.known, c.known);
        EXPECT_EQ(stats.percentageUsed.value, c.value);
        EXPECT_EQ(stats.percentageUsed.conditionMet, c.conditionMet);
    }
    // A page of another log (a wrong revision) is not taken, and a temperature is signed.
    putQword(page.data(), 0x0002 | (0x07ULL << 16));
    core::DeviceStatistics stats;
    EXPECT_FALSE(core::takeDeviceStatisticsPage(page.data(), stats));
    putQword(page.data(), 0x0001 | (0x05ULL << 16));
    putQword(page.data() + 8, (3ULL << 62) | 0xF6);
    ASSERT_TRUE(core::takeDeviceStatisticsPage(page.data(), stats));
    EXPECT_EQ(stats.currentTemperature.value, -10);
}

TEST(DriveLogs, TheSummaryErrorLogIsARingOfFiveNewestFirst)
{
    std::vector<uint8_t> log(512, 0);
    log[0] = 0x01;
    // Seven errors so far: the ring has wrapped, the newest is in slot 2 (index 2).
    log[1] = 2;
    log[452] = 7;
    const uint8_t commands[] = {0xC8, 0x25, 0x61, 0x60, 0xCA};
    for (int slot = 0; slot < 5; ++slot) {
        summaryEntry(log, slot, commands[slot], 0x0ABCDEF0 + slot, static_cast<uint16_t>(100 + slot));
    }
    core::AtaErrorLog out;
    ASSERT_TRUE(core::parseSummaryErrorLog(log.data(), out));
    EXPECT_FALSE(out.extended);
    EXPECT_EQ(out.errorCount, 7u);
    ASSERT_EQ(out.newest.size(), 5u);
    const int order[] = {1, 0, 4, 3, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.newest[i].command, commands[order[i]]);
        EXPECT_EQ(out.newest[i].lba, 0x0ABCDEF0u + order[i]);
        EXPECT_EQ(out.newest[i].powerOnHours, 100u + order[i]);
        EXPECT_EQ(out.newest[i].status, 0x51);
    }

    // Two errors: only the two entries written count, and no index means none.
    log[1] = 2;
    log[452] = 2;
    ASSERT_TRUE(core::parseSummaryErrorLog(log.data(), out));
    EXPECT_EQ(out.newest.size(), 2u);
    log[1] = 0;
    ASSERT_TRUE(core::parseSummaryErrorLog(log.data(), out));
    EXPECT_TRUE(out.newest.empty());
    log[0] = 0x02;
    EXPECT_FALSE(core::parseSummaryErrorLog(log.data(), out));
}

TEST(DriveLogs, TheExtendedErrorLogRunsOverItsPages)
{
    // Two pages, eight entries; the newest is entry 2 of the second page (index 6), 9 errors.
    std::vector<uint8_t> pages(1024, 0);
    pages[0] = 0x01;
    pages[2] = 6;
    pages[500] = 9;
    for (int n = 0; n < 8; ++n) {
        uint8_t *e = pages.data() + (n / 4) * 512 + 4 + (n % 4) * 124;
        e[72 + 12] = static_cast<uint8_t>(0x60 + n);
        e[90 + 1] = 0x40;
        e[90 + 4] = static_cast<uint8_t>(n); // LBA 7:0
        e[90 + 9] = 0x01;                    // LBA 47:40
    }
    core::AtaErrorLog out;
    ASSERT_TRUE(core::parseExtendedErrorLog(pages.data(), 2, out));
    EXPECT_TRUE(out.extended);
    EXPECT_EQ(out.errorCount, 9u);
    ASSERT_EQ(out.newest.size(), core::kErrorEntriesKept);
    const int order[] = {5, 4, 3, 2, 1, 0, 7, 6};
    for (std::size_t i = 0; i < out.newest.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.newest[i].command, 0x60 + order[i]);
        EXPECT_EQ(out.newest[i].lba, (1ULL << 40) | static_cast<uint64_t>(order[i]));
    }
    // An index past the pages read is no entry.
    pages[2] = 9;
    ASSERT_TRUE(core::parseExtendedErrorLog(pages.data(), 2, out));
    EXPECT_TRUE(out.newest.empty());
}
