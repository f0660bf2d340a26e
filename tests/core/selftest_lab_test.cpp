// SPDX-License-Identifier: GPL-3.0-or-later
// Self-tests on lab drives from end to end: started, followed, aborted, interrupted and refused by
// the core as the program and tarnwell-cli run them, the drives answering through ATA pass-through,
// SAT and the NVMe tunnel, and the rating of a drive whose last test failed.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive_handle.h"
#include "health.h"
#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "read_listed_drive.h"
#include "selftest.h"

using namespace ostra::testing;
using core::SelfTestKind;
using core::SelfTestOutcome;
using core::SelfTestResult;

namespace {

// Each value is a drive's "number" in lab.json, the n of its image name and the diskNumber that
// disk() searches for, so a new value also needs an entry in SetUp.
enum Drive {
    kSata = 0,         // short and conveyance over at once (conveyance fails), extended runs 30 s
    kSataNone = 1,     // offers no self-test
    kSataNoConvey = 2, // short and extended only
    kUsbSataShut = 3,  // a USB-SATA bridge that keeps the command to itself
    kNvme = 4,         // the extended test fails
    kNvmeNone = 5,     // OACS bit 4 clear
    kUsbNvmeShut = 6,  // a USB-NVMe bridge that keeps the command to itself
    kUsbNvme = 7,
    kOther = 8,
    kSataTimed = 9, // a short test of one second
};

// gtest builds a new fixture for each test, so tests share no drive state; within one test the
// drives keep their logs from request to request, which the first two tests rely on.
class SelfTestLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text in more is pasted straight after the last field, so it is empty or starts with
        // a comma: kUsbNvme becomes
        // {"number":7,"bus":"usb-nvme","image":"d7.img","sizeBytes":1048576}.
        const auto drive = [](int n, const char *bus, const std::string &more) {
            return R"({"number":)" + std::to_string(n) + R"(,"bus":")" + bus + R"(","image":"d)" + std::to_string(n) +
                   R"(.img","sizeBytes":1048576)" + more + "}";
        };
        // Without a selfTest object the bus decides: the steps below expect kSataNone to offer no
        // test and kUsbNvme to run and pass one. "fails" names the one kind that fails, at
        // failLba; the other kinds on that drive still pass.
        labFile = lab.write(
            "lab.json",
            R"({"drives":[)" +
                drive(
                    kSata, "sata",
                    R"(,"selfTest":{"extendedSeconds":30,"conveyanceSeconds":0,"fails":"conveyance","failLba":1234})") +
                "," + drive(kSataNone, "sata", "") + "," +
                drive(kSataNoConvey, "sata", R"(,"selfTest":{"shortSeconds":0})") + "," +
                drive(kUsbSataShut, "usb-sata", R"(,"selfTest":{"bridgePasses":false})") + "," +
                drive(kNvme, "nvme", R"(,"selfTest":{"extendedSeconds":0,"fails":"extended","failLba":777})") + "," +
                drive(kNvmeNone, "nvme", R"(,"selfTest":{"offered":false})") + "," +
                drive(kUsbNvmeShut, "usb-nvme", R"(,"selfTest":{"bridgePasses":false})") + "," +
                drive(kUsbNvme, "usb-nvme", "") + "," + drive(kOther, "other", "") + "," +
                drive(kSataTimed, "sata", R"(,"selfTest":{"shortSeconds":1})") + "]}");
        startLab();
    }
    // gtest calls this also after a fatal assertion has ended the test body, and before the
    // members are destroyed, so the backend is replaced while the lab's TempLab still exists.
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    // Can be called again within a test: a second backend built from the same lab file plays the
    // part of a new process. Output on stderr while the backend is made counts as a failure to
    // start. gtest allows one stderr capture at a time, so a caller must have ended its own first.
    void startLab()
    {
        ::testing::internal::CaptureStderr();
        ostra::setBackendForTesting(ostra::makeLabBackend(labFile.c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }

    // Lists the drives afresh on each call. An unknown number is recorded as a failure and gives
    // an empty DiskInfo, so the test goes on rather than stopping here.
    static DiskInfo disk(int number)
    {
        std::vector<DiskInfo> disks;
        int status = ST_OK;
        EXPECT_TRUE(core::listDrives(disks, &status));
        for (const auto &d : disks) {
            if (d.diskNumber == number) {
                return d;
            }
        }
        ADD_FAILURE() << "no drive " << number;
        return {};
    }

    TempLab lab;
    std::string labFile;
};

// Only Start and Abort bring a reply from the core; Reset and RestartLab act on the device or the
// backend.
enum class Action { Start, Abort, Reset, RestartLab };

struct Step {
    const char *name;
    int drive;
    Action action;
    SelfTestKind kind;
    // Reset and RestartLab rows must say Started here, the value the loop presets when there is no
    // reply to compare.
    SelfTestOutcome outcome;
    // Afterwards: a test running (its kind), else the newest log entry's result.
    SelfTestKind running;
    // When false, last and failingLba are not looked at; the rows fill them with Passed and -1.
    bool logged; // the log holds a finished test, the newest:
    SelfTestResult last;
    int64_t failingLba; // -1: none given
};

// The steps run in order on the same drives: each starts from the state the one before left.
TEST_F(SelfTestLab, TheOutcomesOfEachRequestAndWhatTheLogThenHolds)
{
    using K = SelfTestKind;
    using O = SelfTestOutcome;
    using R = SelfTestResult;
    // A running test does not count as a result: while the extended test runs, the newest entry is
    // still the conveyance failure at 1234, and only the abort puts Aborted in its place. A
    // refused request leaves the log as it was, so the NVMe conveyance row still expects the
    // failure at 777. The 30 s of the extended test must outlast the steps up to its abort or
    // reset.
    const Step steps[] = {
        {"short passes", kSata, Action::Start, K::Short, O::Started, K::Unknown, true, R::Passed, -1},
        {"conveyance fails at its LBA", kSata, Action::Start, K::Conveyance, O::Started, K::Unknown, true, R::Failed,
         1234},
        {"extended starts and runs", kSata, Action::Start, K::Extended, O::Started, K::Extended, true, R::Failed, 1234},
        {"a second test is refused, naming the running one", kSata, Action::Start, K::Short, O::AlreadyRunning,
         K::Extended, true, R::Failed, 1234},
        {"the test goes on in the next process", kSata, Action::RestartLab, K::Unknown, O::Started, K::Extended, true,
         R::Failed, 1234},
        {"abort", kSata, Action::Abort, K::Unknown, O::AbortSent, K::Unknown, true, R::Aborted, -1},
        {"abort with nothing running", kSata, Action::Abort, K::Unknown, O::NothingRunning, K::Unknown, true,
         R::Aborted, -1},
        {"extended again", kSata, Action::Start, K::Extended, O::Started, K::Extended, true, R::Aborted, -1},
        {"a device reset interrupts it", kSata, Action::Reset, K::Unknown, O::Started, K::Unknown, true, R::Interrupted,
         -1},
        {"no self-tests at all", kSataNone, Action::Start, K::Short, O::NotOffered, K::Unknown, false, R::Passed, -1},
        {"no conveyance test", kSataNoConvey, Action::Start, K::Conveyance, O::NotOffered, K::Unknown, false, R::Passed,
         -1},
        {"USB-SATA bridge keeps the command", kUsbSataShut, Action::Start, K::Short, O::BridgeRefuses, K::Unknown,
         false, R::Passed, -1},
        {"NVMe short passes", kNvme, Action::Start, K::Short, O::Started, K::Unknown, true, R::Passed, -1},
        {"NVMe extended fails at its LBA", kNvme, Action::Start, K::Extended, O::Started, K::Unknown, true, R::Failed,
         777},
        {"NVMe has no conveyance test", kNvme, Action::Start, K::Conveyance, O::NotOffered, K::Unknown, true, R::Failed,
         777},
        {"NVMe without Device Self-test", kNvmeNone, Action::Start, K::Short, O::NotOffered, K::Unknown, false,
         R::Passed, -1},
        {"USB-NVMe bridge keeps the command", kUsbNvmeShut, Action::Start, K::Short, O::BridgeRefuses, K::Unknown,
         false, R::Passed, -1},
        {"USB-NVMe bridge passes it", kUsbNvme, Action::Start, K::Extended, O::Started, K::Unknown, true, R::Passed,
         -1},
        {"a bus without self-tests", kOther, Action::Start, K::Short, O::NoRoute, K::Unknown, false, R::Passed, -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const DiskInfo d = disk(s.drive);
        core::SelfTestReply reply;
        reply.outcome = SelfTestOutcome::Started;
        ::testing::internal::CaptureStderr(); // the library's line about a bus it cannot tell
        switch (s.action) {
        case Action::Start:
            reply = core::startSelfTest(d, s.kind);
            break;
        case Action::Abort:
            reply = core::abortSelfTest(d);
            break;
        // The braces give the handle its own scope: it is destroyed before the status is read, and
        // the later case label does not jump over its initialization.
        case Action::Reset: {
            core::DriveHandle h;
            ASSERT_EQ(h.open(d.diskPath), ST_OK);
            ASSERT_EQ(ostra_opsata_ata_device_reset(h.get(), nullptr, 0), ST_OK);
            break;
        }
        case Action::RestartLab:
            ::testing::internal::GetCapturedStderr();
            // startLab captures stderr itself, so the step's capture is ended before this call and
            // begun again after it.
            startLab();
            ::testing::internal::CaptureStderr();
            break;
        }
        EXPECT_EQ(reply.outcome, s.outcome) << core::selfTestEnglish(core::replyMessage(reply));
        // The reply names the test in progress, not the one asked for: Short was requested,
        // Extended comes back. The percentage depends on the time elapsed, so the expected text
        // takes it from the reply.
        if (s.outcome == SelfTestOutcome::AlreadyRunning) {
            EXPECT_EQ(reply.kind, s.running);
            EXPECT_EQ(core::selfTestEnglish(core::replyMessage(reply)),
                      "a self-test is already running (extended, " + std::to_string(reply.percentDone) + "% done)");
        }
        // Read after every action, refused ones included, so each row also checks that a refusal
        // started nothing and logged nothing.
        const core::SelfTestStatus status = core::readSelfTestStatus(d);
        ::testing::internal::GetCapturedStderr();
        // With no route to the drive there is no status either, so the remaining fields have
        // nothing to be compared with.
        if (s.outcome == SelfTestOutcome::NoRoute) {
            EXPECT_FALSE(status.known);
            continue;
        }
        ASSERT_TRUE(status.known);
        EXPECT_EQ(status.running, s.running != SelfTestKind::Unknown);
        if (status.running) {
            EXPECT_EQ(status.runningKind, s.running);
            EXPECT_GE(status.percentDone, 0);
            EXPECT_LT(status.percentDone, 100);
            EXPECT_GT(status.secondsLeft, 0);
        }
        // A null pointer means that no finished test is logged. The assertion ends the test on a
        // mismatch, so last is dereferenced only where the row expects an entry.
        const core::SelfTestEntry *last = status.last();
        ASSERT_EQ(last != nullptr, s.logged);
        if (last == nullptr) {
            continue;
        }
        EXPECT_EQ(last->result, s.last);
        EXPECT_EQ(last->lbaKnown, s.failingLba >= 0);
        if (s.failingLba >= 0) {
            EXPECT_EQ(static_cast<int64_t>(last->failingLba), s.failingLba);
        }
    }
}

// The order of the cases matters: the short test passes on the drive whose conveyance test has
// just failed, and the reason must then be gone although the older failure came first in the same
// log.
TEST_F(SelfTestLab, AFailedLastTestRatesTheDriveWarningUntilATestPasses)
{
    struct Case {
        int drive;
        SelfTestKind kind;
        bool failed;
        const char *text;
    };
    const Case cases[] = {
        {kSata, SelfTestKind::Conveyance, true, "the last conveyance self-test failed at LBA 1234"},
        {kSata, SelfTestKind::Short, false, ""},
        {kNvme, SelfTestKind::Extended, true, "the last extended self-test failed at LBA 777"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // These three tests take no time, so the result is already in the log when the drive is
        // read on the next line.
        ASSERT_EQ(core::startSelfTest(disk(c.drive), c.kind).outcome, SelfTestOutcome::Started);
        const core::DriveRead r = coretest::readListedDrive(c.drive);
        ASSERT_EQ(r.selfTestLog.state, core::LogState::Read);
        const core::HealthView view = core::healthOf(r);
        // Reasons of other kinds are ignored. Comparing the whole list demands exactly one
        // self-test reason with this text, or none after a pass.
        std::vector<std::string> failed;
        for (const auto &reason : view.reasons) {
            if (reason.code == core::HealthReasonCode::SelfTestFailed) {
                failed.push_back(core::healthReasonText(reason));
            }
        }
        EXPECT_EQ(failed, c.failed ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        if (c.failed) {
            EXPECT_EQ(view.health, core::Health::Warning);
        }
    }
}

TEST_F(SelfTestLab, AFollowedTestReportsItsProgressUntilItsResult)
{
    const DiskInfo d = disk(kSataTimed);
    ASSERT_EQ(core::startSelfTest(d, SelfTestKind::Short).outcome, SelfTestOutcome::Started);
    std::vector<int> percents;
    // Blocks until the test is over, handing the statuses it polls to the callback; the last
    // argument is the polling interval in milliseconds. The status returned must already hold the
    // result.
    const core::SelfTestStatus end = core::followSelfTest(
        d,
        [&](const core::SelfTestStatus &s) {
            // A status without a running test carries no progress and would spoil the order
            // checked below.
            if (s.running) {
                percents.push_back(s.percentDone);
            }
        },
        100);
    ASSERT_TRUE(end.known);
    EXPECT_FALSE(end.running);
    ASSERT_NE(end.last(), nullptr);
    EXPECT_EQ(end.last()->result, SelfTestResult::Passed);
    EXPECT_EQ(end.last()->kind, SelfTestKind::Short);
    // About ten polls fit into the second; asking for two leaves room for a slow machine. Equal
    // neighbours still count as sorted, so progress may stand still between polls but not go back.
    ASSERT_GE(percents.size(), 2u) << "a one-second test polled every 0.1 s";
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

} // namespace
