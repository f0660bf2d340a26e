// SPDX-License-Identifier: GPL-3.0-or-later
// The clone as one flow on lab drives, without Qt: the checks before it, the copy on the calling
// thread, and a stop through the abort flag at any point leaving either the old target, a target
// without a layout, or the finished clone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "clone.h"
#include "lab/lab_drives.h"
#include "partition_fixture.h"
#include "platform/sim/lab.h"

using namespace ostra::testing;
namespace migration = core::migration;

namespace {

constexpr uint64_t kSectors = kLabDriveBytes / 512; // 8192

class CoreClone : public LabTest {
protected:
    void SetUp() override
    {
        LabTest::SetUp();
        source = open(kCopySource);
        target = open(kCopyTargetA);
        // An MBR source with one partition over sectors 2048 to 6143, full of recognisable bytes.
        ASSERT_EQ(writeRaw(source, 0, tarnwelltest::mbrSector({{2048, 6143}})), ST_OK);
        ASSERT_EQ(writeRaw(source, 2048, pattern(4096 * 512, 0x31)), ST_OK);
        // The target's old layout, which a finished clone replaces and an early end removes.
        ASSERT_EQ(writeRaw(target, 0, tarnwelltest::mbrSector({{100, 200}})), ST_OK);
    }

    static core::Disk disk(int number)
    {
        core::Disk d;
        d.number = number;
        d.path = path(number);
        d.size = kLabDriveBytes;
        return d;
    }

    migration::CloneRequest request(int from = kCopySource, int to = kCopyTargetA) const
    {
        migration::CloneRequest r;
        r.mode = migration::Mode::WholeDisk;
        r.source = disk(from);
        r.target = disk(to);
        r.systemDiskNumber = kSystemSata;
        return r;
    }

    migration::ClonePlan planned(const migration::CloneRequest &r)
    {
        migration::ClonePlan plan;
        std::string detail;
        EXPECT_EQ(migration::planClone(r, plan, &detail), migration::Refusal::None) << detail;
        return plan;
    }

    std::vector<uint8_t> targetHead() { return readRaw(target, 0, 512); }

    // What reached the target's medium since the last call, one word each: "W<first>+<sectors>"
    // for a write, "F" for a flush, "R" for a partition-table reload.
    static std::string targetEvents(int number = kCopyTargetA)
    {
        std::vector<ostra::lab::MediaEvent> events;
        EXPECT_TRUE(ostra::lab::takeMediaEvents(number, events));
        std::string text;
        for (const auto &e : events) {
            text += text.empty() ? "" : " ";
            switch (e.kind) {
            case ostra::lab::MediaEvent::Write:
                text += "W" + std::to_string(e.firstSector) + "+" + std::to_string(e.sectors);
                break;
            case ostra::lab::MediaEvent::Flush:
                text += "F";
                break;
            case ostra::lab::MediaEvent::Reload:
                text += "R";
                break;
            case ostra::lab::MediaEvent::Discard:
                text += "D" + std::to_string(e.firstSector) + "+" + std::to_string(e.sectors);
                break;
            }
        }
        return text;
    }

    DEVICE_HANDLE source = OSTRA_INVALID_HANDLE;
    DEVICE_HANDLE target = OSTRA_INVALID_HANDLE;
};

} // namespace

TEST_F(CoreClone, aWholeDiskCloneCopiesTheRangeAndTheTableWithVerify)
{
    migration::CloneRequest r = request();
    r.verify = true;
    const migration::ClonePlan plan = planned(r);
    EXPECT_EQ(plan.style, migration::Style::Mbr);
    EXPECT_EQ(plan.targetSectors, kSectors);
    std::vector<float> copied;
    std::vector<float> verified;
    migration::CloneProgress progress;
    progress.copied = [&](float p) { copied.push_back(p); };
    progress.verified = [&](float p) { verified.push_back(p); };
    core::AbortFlag abort;
    std::atomic<bool> touched{false};
    const migration::CloneResult result = migration::runClone(r, plan, progress, abort, &touched);
    ASSERT_EQ(result.outcome, migration::CloneOutcome::Cloned) << migration::outcomeText(result);
    EXPECT_TRUE(result.targetTouched);
    EXPECT_TRUE(touched.load());
    EXPECT_EQ(readRaw(target, 2048, 4096 * 512), pattern(4096 * 512, 0x31));
    EXPECT_EQ(targetHead(), readRaw(source, 0, 512));
    ASSERT_FALSE(copied.empty());
    EXPECT_TRUE(std::is_sorted(copied.begin(), copied.end()));
    EXPECT_EQ(copied.back(), 100.0f);
    ASSERT_FALSE(verified.empty());
    EXPECT_EQ(verified.back(), 100.0f);
    EXPECT_EQ(migration::outcomeText(result), migration::kCloneSucceededText);
}

// The tables go last, over flushed data: a GPT's backup first and flushed, then the head that makes
// the layout, then a flush before the clone counts as done. A crash at any point leaves either no
// layout or one whose every sector is on the medium.
TEST_F(CoreClone, theTablesGoLastBackupFirstEachFlushed)
{
    const struct {
        const char *name;
        std::vector<uint8_t> sourceTable;
        bool verify;
        const char *tail; // the target's last events: data flush, tables, their flushes, the reload
    } cases[] = {
        {"MBR", tarnwelltest::mbrSector({{2048, 6143}}), false, "F W0+1 F R"},
        {"MBR with verify", tarnwelltest::mbrSector({{2048, 6143}}), true, "F W0+1 F R"},
        {"GPT", tarnwelltest::gptHead(kSectors, {{2048, 6143}}), false, "F W8159+33 F W0+34 F R"},
        {"GPT with verify", tarnwelltest::gptHead(kSectors, {{2048, 6143}}), true, "F W8159+33 F W0+34 F R"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(writeRaw(source, 0, c.sourceTable), ST_OK);
        migration::CloneRequest r = request();
        r.verify = c.verify;
        const migration::ClonePlan plan = planned(r);
        targetEvents();
        core::AbortFlag abort;
        const migration::CloneResult result = migration::runClone(r, plan, {}, abort);
        ASSERT_EQ(result.outcome, migration::CloneOutcome::Cloned) << migration::outcomeText(result);
        const std::string events = targetEvents();
        const std::string tail = c.tail;
        ASSERT_GE(events.size(), tail.size()) << events;
        EXPECT_EQ(events.substr(events.size() - tail.size()), tail) << events;
        // Just before the tables, the copied data: the flush that opens the tail follows the range.
        const std::string before = events.substr(0, events.size() - tail.size() - 1);
        const std::string lastData = before.substr(before.rfind(' ') + 1);
        EXPECT_EQ(lastData.rfind("W", 0), 0u) << events;
        EXPECT_EQ(lastData.rfind("W0+", 0), std::string::npos) << events;
        EXPECT_EQ(readRaw(target, 0, static_cast<uint32_t>(c.sourceTable.size())), c.sourceTable);
    }
}

// The checks refuse before anything is written, with texts that say why.
TEST_F(CoreClone, refusalsWriteNothing)
{
    const struct {
        const char *name;
        migration::CloneRequest request;
        migration::Refusal refusal;
        const char *text;
    } cases[] = {
        {"same drive", request(kCopySource, kCopySource), migration::Refusal::SameDisk, "different disks"},
        {"system disk as target", request(kCopySource, kSystemSata), migration::Refusal::TargetIsSystem,
         "system disk cannot be the target"},
        {"4 KiB sectors", request(kCopySource, kSata4k), migration::Refusal::TargetSectorSize, "not 512 bytes"},
        {"source without a table", request(kCopyTargetB, kCopyTargetA), migration::Refusal::SourceInfo,
         "could not be read"},
    };
    const std::vector<uint8_t> before = targetHead();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        migration::ClonePlan plan;
        std::string detail;
        const migration::Refusal refusal = migration::planClone(c.request, plan, &detail);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_NE(migration::refusalText(refusal, detail).find(c.text), std::string::npos)
            << migration::refusalText(refusal, detail);
    }
    EXPECT_EQ(targetHead(), before);
    EXPECT_NE(migration::refusalText(migration::Refusal::SourceBeyondEnd, "9").find("physical disk 9"),
              std::string::npos);
}

using CoreCloneStop = CoreClone;

// An abort before the start leaves the target as it was; one during the copy leaves it without a
// layout (its old table gone, the new one never written) and says the target was touched; the
// abort comes from another thread, as a stop signal's does.
TEST_F(CoreCloneStop, anAbortLeavesTheOldTargetOrNoLayout)
{
    const migration::CloneRequest r = request();
    const migration::ClonePlan plan = planned(r);
    const std::vector<uint8_t> before = targetHead();
    {
        core::AbortFlag abort;
        abort.request();
        const migration::CloneResult result = migration::runClone(r, plan, {}, abort);
        EXPECT_EQ(result.outcome, migration::CloneOutcome::Stopped);
        EXPECT_FALSE(result.targetTouched);
        EXPECT_EQ(targetHead(), before);
    }
    {
        core::AbortFlag abort;
        std::thread stopper;
        migration::CloneProgress progress;
        progress.copied = [&](float p) {
            if (p > 0 && !stopper.joinable()) {
                stopper = std::thread([&abort] { abort.request(); });
                stopper.join();
            }
        };
        const migration::CloneResult result = migration::runClone(r, plan, progress, abort);
        EXPECT_EQ(result.outcome, migration::CloneOutcome::Stopped);
        EXPECT_TRUE(result.targetTouched);
        EXPECT_TRUE(allZero(targetHead())) << "a stopped clone left a partition table";
        EXPECT_EQ(migration::outcomeText(result), "");
    }
}

using CoreCloneSource = CoreClone;

// The target gets the tables the plan was made from, over the sectors that were copied: a source
// whose table changed after planning is refused before the target is touched, and one whose table
// or data is written during the copy fails before the tables go down (the target keeps no layout).
TEST_F(CoreCloneSource, aSourceChangedAfterPlanningIsNeverCloned)
{
    const std::vector<uint8_t> grown = tarnwelltest::mbrSector({{2048, 8191}});
    const struct {
        const char *name;
        bool duringCopy;
        uint64_t sector;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"table grown between plan and copy", false, 0, grown},
        {"table grown during the copy", true, 0, grown},
        {"a copied sector written during the copy", true, 3000, pattern(512, 0x77)},
        {"a sector outside the range written during the copy", true, 7000, pattern(512, 0x78)},
    };
    const std::vector<uint8_t> original = readRaw(source, 0, 512);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(writeRaw(source, 0, original), ST_OK);
        ASSERT_EQ(writeRaw(target, 0, tarnwelltest::mbrSector({{100, 200}})), ST_OK);
        const std::vector<uint8_t> before = targetHead();
        const migration::CloneRequest r = request();
        const migration::ClonePlan plan = planned(r);
        migration::CloneProgress progress;
        bool written = false;
        if (c.duringCopy) {
            progress.copied = [&](float p) {
                if (p > 0 && !written) {
                    written = writeRaw(source, c.sector, c.bytes) == ST_OK;
                }
            };
        } else {
            ASSERT_EQ(writeRaw(source, c.sector, c.bytes), ST_OK);
        }
        core::AbortFlag abort;
        const migration::CloneResult result = migration::runClone(r, plan, progress, abort);
        EXPECT_EQ(result.outcome, migration::CloneOutcome::SourceChanged) << migration::outcomeText(result);
        EXPECT_NE(migration::outcomeText(result).find("the source disk changed"), std::string::npos);
        EXPECT_EQ(written, c.duringCopy);
        if (c.duringCopy) {
            EXPECT_TRUE(result.targetTouched);
            EXPECT_TRUE(allZero(targetHead())) << "a clone of a changing source left a partition table";
        } else {
            EXPECT_FALSE(result.targetTouched);
            EXPECT_EQ(targetHead(), before);
        }
    }
}

// A running clone holds its source against every writer that takes the disk lock: a second clone
// onto that source is refused (planned before or after the first began), and so is a clone from
// the first one's target; the first clone ends as it would have alone.
TEST_F(CoreCloneSource, aRunningCloneHoldsItsSourceAgainstASecondClone)
{
    const migration::CloneRequest first = request(kCopySource, kCopyTargetA);
    const migration::CloneRequest onto = request(kCopyTargetB, kCopySource);
    DEVICE_HANDLE other = open(kCopyTargetB);
    ASSERT_EQ(writeRaw(other, 0, tarnwelltest::mbrSector({{2048, 4095}})), ST_OK);
    const migration::ClonePlan plannedFirst = planned(first);
    const migration::ClonePlan plannedOnto = planned(onto); // before the first clone holds its source
    const std::vector<uint8_t> sourceBefore = readRaw(source, 0, 8192 * 512);

    bool asked = false;
    migration::ClonePlan plan;
    std::string detail;
    migration::Refusal ontoRefusal = migration::Refusal::None;
    migration::Refusal fromTargetRefusal = migration::Refusal::None;
    migration::CloneResult ontoResult;
    migration::CloneProgress progress;
    progress.copied = [&](float p) {
        if (p > 0 && !asked) {
            asked = true;
            ontoRefusal = migration::planClone(onto, plan, &detail);
            fromTargetRefusal = migration::planClone(request(kCopyTargetA, kCopyTargetB), plan, &detail);
            core::AbortFlag abort;
            ontoResult = migration::runClone(onto, plannedOnto, {}, abort);
        }
    };
    core::AbortFlag abort;
    const migration::CloneResult result = migration::runClone(first, plannedFirst, progress, abort);
    ASSERT_TRUE(asked);
    EXPECT_EQ(ontoRefusal, migration::Refusal::TargetBusy);
    EXPECT_EQ(fromTargetRefusal, migration::Refusal::SourceBusy);
    EXPECT_NE(migration::refusalText(fromTargetRefusal).find("held by another writer"), std::string::npos);
    EXPECT_EQ(ontoResult.outcome, migration::CloneOutcome::TargetBusy) << migration::outcomeText(ontoResult);
    EXPECT_FALSE(ontoResult.targetTouched);
    EXPECT_EQ(result.outcome, migration::CloneOutcome::Cloned) << migration::outcomeText(result);
    EXPECT_EQ(readRaw(source, 0, 8192 * 512), sourceBefore);
    EXPECT_EQ(readRaw(target, 2048, 4096 * 512), pattern(4096 * 512, 0x31));
    // Once the clone has ended its source is free again.
    EXPECT_EQ(migration::planClone(onto, plan, &detail), migration::Refusal::None);
}
