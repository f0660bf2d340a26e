// SPDX-License-Identifier: GPL-3.0-or-later
// The self-test logs decoded from their bytes: the ATA logs as rings whose newest entry may sit
// anywhere, an entry of a test in progress, failing LBAs a drive does not give; the NVMe log's result
// codes; and the status fields of ATA S.M.A.R.T. data.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drive_logs.h"
#include "selftest.h"

using core::SelfTestKind;
using core::SelfTestResult;

namespace {

struct AtaEntry {
    uint8_t test;
    uint8_t status;
    uint16_t hours;
    uint64_t lba;
};

// A SMART self-test log (06h) with the entries at their slots and the newest one's index.
std::vector<uint8_t> ataLog(const std::vector<std::pair<int, AtaEntry>> &slots, uint8_t newest)
{
    std::vector<uint8_t> log(512, 0);
    log[0] = 0x01;
    for (const auto &[slot, e] : slots) {
        uint8_t *p = log.data() + 2 + 24 * slot;
        p[0] = e.test;
        p[1] = e.status;
        p[2] = static_cast<uint8_t>(e.hours);
        p[3] = static_cast<uint8_t>(e.hours >> 8);
        for (int b = 0; b < 4; ++b) {
            p[5 + b] = static_cast<uint8_t>(e.lba >> (8 * b));
        }
    }
    log[508] = newest;
    return log;
}

} // namespace

TEST(SelfTestLog, TheAtaLogIsARingReadNewestFirst)
{
    // The ring has wrapped: slot 1 is the newest, then slot 0, then slot 20 back to slot 19.
    const auto log = ataLog({{19, {0x01, 0x00, 90, 0}},
                             {20, {0x02, 0x70, 95, 0x00ABCDEF}},
                             {0, {0x82, 0x10, 99, 0}},
                             {1, {0x03, 0x40, 100, 0xFFFFFFFF}}},
                            2);
    core::SelfTestLog out;
    ASSERT_TRUE(core::parseAtaSelfTestLog(log.data(), out));
    struct Expected {
        SelfTestKind kind;
        SelfTestResult result;
        uint64_t hours;
        bool lbaKnown;
        uint64_t lba;
    };
    const Expected expected[] = {
        {SelfTestKind::Conveyance, SelfTestResult::Failed, 100, false, 0}, // unknown failure, no LBA given
        {SelfTestKind::Extended, SelfTestResult::Aborted, 99, false, 0},   // captive, aborted by the host
        {SelfTestKind::Extended, SelfTestResult::Failed, 95, true, 0x00ABCDEF},
        {SelfTestKind::Short, SelfTestResult::Passed, 90, false, 0},
    };
    ASSERT_EQ(out.newest.size(), 4u) << "the walk stops at the first empty slot";
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.newest[i].kind, expected[i].kind);
        EXPECT_EQ(out.newest[i].result, expected[i].result);
        EXPECT_EQ(out.newest[i].powerOnHours, expected[i].hours);
        EXPECT_EQ(out.newest[i].lbaKnown, expected[i].lbaKnown);
        EXPECT_EQ(out.newest[i].failingLba, expected[i].lba);
    }
    EXPECT_FALSE(out.running);

    // A test in progress logged as the newest entry tells the running test, and is no result.
    const auto running = ataLog({{0, {0x01, 0x00, 10, 0}}, {1, {0x02, 0xF6, 11, 0}}}, 2);
    ASSERT_TRUE(core::parseAtaSelfTestLog(running.data(), out));
    EXPECT_TRUE(out.running);
    EXPECT_EQ(out.runningKind, SelfTestKind::Extended);
    EXPECT_EQ(out.percentDone, 40);
    ASSERT_EQ(out.newest.size(), 1u);
    EXPECT_EQ(out.newest[0].kind, SelfTestKind::Short);

    const auto empty = ataLog({}, 0);
    ASSERT_TRUE(core::parseAtaSelfTestLog(empty.data(), out));
    EXPECT_TRUE(out.newest.empty());
    auto wrongRevision = empty;
    wrongRevision[0] = 0x02;
    EXPECT_FALSE(core::parseAtaSelfTestLog(wrongRevision.data(), out));
}

TEST(SelfTestLog, TheExtendedLogRunsOverItsPages)
{
    // Two pages of 19 entries: the newest, entry 21, is on the second page.
    std::vector<uint8_t> pages(1024, 0);
    pages[0] = 0x01;
    pages[2] = 21;
    const auto put = [&](int index, uint8_t test, uint8_t status, uint64_t lba) {
        uint8_t *p = pages.data() + (index / 19) * 512 + 4 + (index % 19) * 26;
        p[0] = test;
        p[1] = status;
        for (int b = 0; b < 6; ++b) {
            p[5 + b] = static_cast<uint8_t>(lba >> (8 * b));
        }
    };
    put(19, 0x01, 0x00, 0);
    put(20, 0x02, 0x70, 0x123456789AULL); // a 48-bit LBA
    core::SelfTestLog out;
    ASSERT_TRUE(core::parseAtaExtSelfTestLog(pages.data(), 2, out));
    ASSERT_EQ(out.newest.size(), 2u);
    EXPECT_EQ(out.newest[0].failingLba, 0x123456789AULL);
    EXPECT_EQ(out.newest[1].kind, SelfTestKind::Short);
}

TEST(SelfTestLog, NvmeResultCodes)
{
    struct {
        uint8_t code;
        SelfTestResult result;
    } cases[] = {
        {0x0, SelfTestResult::Passed},      {0x1, SelfTestResult::Aborted},     {0x2, SelfTestResult::Interrupted},
        {0x3, SelfTestResult::Interrupted}, {0x4, SelfTestResult::Interrupted}, {0x5, SelfTestResult::Failed},
        {0x6, SelfTestResult::Failed},      {0x7, SelfTestResult::Failed},      {0x8, SelfTestResult::Aborted},
    };
    std::vector<uint8_t> log(core::kNvmeSelfTestLogSize, 0);
    log[0] = 0x02; // an extended test runs
    log[1] = 0x37;
    std::size_t i = 0;
    for (const auto &c : cases) {
        uint8_t *r = log.data() + 4 + 28 * i++;
        r[0] = static_cast<uint8_t>(0x10 | c.code);
        r[1] = 3;    // segment
        r[2] = 0x02; // the failing LBA is valid
        r[16] = 0x2A;
    }
    log[4 + 28 * i] = 0x0F; // unused: the end
    core::SelfTestLog out;
    core::parseNvmeSelfTestLog(log.data(), log.size(), out);
    EXPECT_TRUE(out.running);
    EXPECT_EQ(out.runningKind, SelfTestKind::Extended);
    EXPECT_EQ(out.percentDone, 0x37);
    ASSERT_EQ(out.newest.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out.newest[k].result, cases[k].result);
        EXPECT_EQ(out.newest[k].lbaKnown, cases[k].result == SelfTestResult::Failed);
        EXPECT_EQ(out.newest[k].segment, cases[k].code == 0x7 ? 3 : -1);
    }
    // Through a bridge only the first 536 bytes are read: 19 results.
    std::vector<uint8_t> full(core::kNvmeSelfTestLogSize, 0);
    for (std::size_t k = 0; k < 20; ++k) {
        full[4 + 28 * k] = 0x10;
    }
    core::parseNvmeSelfTestLog(full.data(), core::kNvmeSelfTestLogBridgeSize, out);
    EXPECT_EQ(out.newest.size(), 19u);
}

TEST(SelfTestLog, AtaStatusAndPollingTimes)
{
    std::vector<uint8_t> data(512, 0);
    data[363] = 0xF3; // running, 30 % left
    data[367] = 0x30; // self-tests and conveyance
    data[372] = 2;
    data[373] = 0xFF; // the word at 375
    data[375] = 0x2C;
    data[376] = 0x01; // 300 minutes
    data[374] = 5;
    core::SelfTestStatus status;
    core::takeAtaSelfTestStatus(data.data(), status);
    ASSERT_EQ(status.offers.size(), 3u);
    EXPECT_EQ(status.offer(SelfTestKind::Short)->minutes, 2);
    EXPECT_EQ(status.offer(SelfTestKind::Extended)->minutes, 300);
    EXPECT_EQ(status.offer(SelfTestKind::Conveyance)->minutes, 5);
    EXPECT_TRUE(status.running);
    EXPECT_EQ(status.percentDone, 70);

    data[367] = 0x10;
    data[363] = 0x70;
    core::takeAtaSelfTestStatus(data.data(), status);
    EXPECT_EQ(status.offer(SelfTestKind::Conveyance), nullptr);
    EXPECT_FALSE(status.running);
}
