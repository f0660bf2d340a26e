// SPDX-License-Identifier: GPL-3.0-or-later
// The core's drive read on the standard lab, as the program's registry and tarnwell-cli use it.
#include <cstring>

#include <gtest/gtest.h>

#include "drive.h"
#include "read_listed_drive.h"
#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra::testing;

namespace {

class CoreDriveRead : public LabTest {
protected:
    core::DriveRead read(int number, bool withSmart = true)
    {
        core::ReadOptions options;
        options.withSmart = withSmart;
        return coretest::readListedDrive(number, options);
    }
};

} // namespace

TEST_F(CoreDriveRead, EveryBusThatAnswersGivesItsIdentityDetailsAndRating)
{
    struct Case {
        int number;
        int bus;
    };
    const Case cases[] = {
        {kSystemSata, BUS_SATA}, {kNvme, BUS_NVME}, {kUsbSata, BUS_USB2SATA}, {kUsbNvme, BUS_USB2NVME}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const core::DriveRead r = read(c.number);
        EXPECT_TRUE(r.identityKnown);
        EXPECT_TRUE(r.detailsKnown);
        EXPECT_EQ(r.ssd.busType, c.bus);
        EXPECT_TRUE(r.smartKnown);
        // A successful S.M.A.R.T. read is not enough: the health must also have been rated, from
        // at least one attribute.
        EXPECT_NE(r.smart.healthState, HEALTH_UNKNOWN);
        EXPECT_GT(r.smart.attrCount, 0);
        EXPECT_EQ(r.healthUnknown, core::HealthUnknown::None);
        EXPECT_EQ(r.healthUnknownText, "");
        EXPECT_FALSE(r.failure.failed()) << r.failure.step << " " << r.failure.status;
        EXPECT_TRUE(r.note.empty()) << r.note;
        // A bridged drive gets the features of the command set behind the bridge.
        if (core::protocolOf(c.bus) == BUS_SATA) {
            EXPECT_NE(r.ssd.featureInfo & FEATURE_SMART, 0);
        }
        // The record is built from the read, so these checks cover what is handed on to callers,
        // not just the raw read.
        const core::Disk disk = r.record();
        EXPECT_EQ(disk.number, c.number);
        EXPECT_EQ(disk.path, path(c.number));
        EXPECT_EQ(disk.size, kLabDriveBytes);
        EXPECT_FALSE(disk.model.empty());
        // Identify strings are padded with spaces to a fixed width; a space at the end would mean
        // that the padding was carried over.
        EXPECT_EQ(disk.model.back() == ' ', false);
    }
}

// A bridged drive is rated exactly as the same drive on its own bus: same attributes, same rating.
TEST_F(CoreDriveRead, BridgedDrivesRateAsTheirDirectCounterparts)
{
    // The bridged drive comes first in each pair and its direct counterpart second.
    const std::pair<int, int> pairs[] = {{kUsbSata, kSystemSata}, {kUsbNvme, kNvme}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.first);
        const core::DriveRead bridged = read(p.first);
        const core::DriveRead direct = read(p.second);
        // Stop here if either read failed: two results without S.M.A.R.T. data could compare equal
        // and pass for nothing.
        ASSERT_TRUE(bridged.smartKnown);
        ASSERT_TRUE(direct.smartKnown);
        EXPECT_EQ(bridged.smart.healthState, direct.smart.healthState);
        EXPECT_EQ(bridged.smart.remainLife, direct.smart.remainLife);
        EXPECT_EQ(bridged.smart.attrCount, direct.smart.attrCount);
        // Comparing the raw bytes also shows a difference that leaves the rating and the attribute
        // count unchanged.
        EXPECT_EQ(std::memcmp(bridged.smartData, direct.smartData, sizeof bridged.smartData), 0);
    }
}

// A drive whose S.M.A.R.T. read fails keeps what was read, with the health unknown and why.
TEST_F(CoreDriveRead, FailingSmartReadKeepsTheIdentityAndSaysWhy)
{
    // The casts make this a list of int, the type that read() takes.
    for (const int number : {static_cast<int>(kFrozenSata), static_cast<int>(kFaultyNvme)}) {
        SCOPED_TRACE(number);
        const core::DriveRead r = read(number);
        EXPECT_TRUE(r.identityKnown);
        EXPECT_TRUE(r.detailsKnown);
        EXPECT_FALSE(r.smartKnown);
        EXPECT_EQ(r.failure.step, "S.M.A.R.T. read");
        EXPECT_EQ(r.healthUnknown, core::HealthUnknown::SmartReadFailed);
        EXPECT_EQ(r.healthUnknownText, "the drive did not answer the S.M.A.R.T. read");
    }
}

TEST_F(CoreDriveRead, WithoutSmartStopsAfterTheIdentity)
{
    // A read that was not asked for is no failure: the step stays clear and the reason is
    // NotAsked, which keeps it apart from SmartReadFailed.
    const core::DriveRead r = read(kSystemSata, false);
    EXPECT_TRUE(r.identityKnown);
    EXPECT_FALSE(r.smartKnown);
    EXPECT_FALSE(r.failure.failed());
    EXPECT_EQ(r.healthUnknown, core::HealthUnknown::NotAsked);
}

// The read opens its drive once, without write access, and nothing else: the listing sends no
// command, and another drive that fails every command sees neither an open nor a command.
class CoreDriveReadAlone : public ::testing::Test {
protected:
    // Drives 1 and 2 are healthy, drive 0 fails all commands, and drive 3 is a USB bridge that
    // fails the two SCSI commands named in its faults. The backend is made anew for each test.
    void SetUp() override
    {
        // The sizes come from the same constant that the tests later expect in disk.size.
        const std::string size = std::to_string(kLabDriveBytes);
        const std::string file =
            lab.write("lab.json", "{\"drives\":["
                                  "{\"number\":0,\"bus\":\"sata\",\"image\":\"d0.img\",\"sizeBytes\":" +
                                      size +
                                      ",\"faults\":{\"failAllCommands\":true}},"
                                      "{\"number\":1,\"bus\":\"sata\",\"image\":\"d1.img\",\"sizeBytes\":" +
                                      size +
                                      "},"
                                      "{\"number\":2,\"bus\":\"nvme\",\"image\":\"d2.img\",\"sizeBytes\":" +
                                      size +
                                      "},"
                                      "{\"number\":3,\"bus\":\"usb-sata\",\"image\":\"d3.img\",\"sizeBytes\":" +
                                      size + ",\"faults\":{\"failCommands\":[\"scsi:A1\",\"scsi:85\"]}}]}");
        ostra::setBackendForTesting(ostra::makeLabBackend(file.c_str()));
    }
    // Clearing the backend keeps this lab from staying installed for whichever test runs next.
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    static ostra::lab::DriveActivity activity(int number)
    {
        ostra::lab::DriveActivity a;
        EXPECT_TRUE(ostra::lab::driveActivity(number, a)) << number;
        return a;
    }

    core::DriveRead read(int number) { return coretest::readListedDrive(number); }

    // As a member it is destroyed after TearDown, so the lab's files outlast the installed
    // backend.
    TempLab lab;
};

TEST_F(CoreDriveReadAlone, ReadingOneDriveTouchesNoOtherAndOpensReadOnly)
{
    for (const int number : {1, 2}) {
        SCOPED_TRACE(number);
        const core::DriveRead r = read(number);
        EXPECT_TRUE(r.smartKnown) << r.failure.step << " " << r.failure.status;
        const ostra::lab::DriveActivity own = activity(number);
        EXPECT_EQ(own.readOnlyOpens, 1u);
        EXPECT_EQ(own.writableOpens, 0u);
        // Identify and the S.M.A.R.T. read (the bus is known from the system, no probe); for a
        // SATA drive READ THRESHOLDS, RETURN STATUS, the two log directories and, as there is no
        // directory but the data says the drive logs errors, the summary error log; for an NVMe
        // drive its error information log and, as it offers self-tests, its self-test log.
        EXPECT_EQ(own.commands, r.ssd.busType == BUS_SATA ? 7u : 4u);
    }
    for (const int other : {0, 3}) {
        const ostra::lab::DriveActivity a = activity(other);
        EXPECT_EQ(a.readOnlyOpens + a.writableOpens, 0u) << other;
        EXPECT_EQ(a.commands, 0u) << other;
    }
}

TEST_F(CoreDriveReadAlone, ABridgeThatAnswersNeitherProbeGivesAnUnknownDriveWithTheReason)
{
    const core::DriveRead r = read(3);
    // The bus behind a bridge has to be found by probing, so with both probes failing it stays
    // unknown and nothing after it can be read.
    EXPECT_FALSE(r.busKnown);
    EXPECT_FALSE(r.identityKnown);
    EXPECT_FALSE(r.smartKnown);
    EXPECT_EQ(r.failure.status, ERR_BUS_UNKNOWN);
    EXPECT_EQ(r.healthUnknown, core::HealthUnknown::BridgeSilent);
    // The wording is left open here; there just has to be a reason to show.
    EXPECT_FALSE(r.healthUnknownText.empty());
    // What could be read stays: the listed number, path and size.
    const core::Disk disk = r.record();
    EXPECT_EQ(disk.number, 3);
    EXPECT_EQ(disk.size, kLabDriveBytes);
}

TEST_F(CoreDriveReadAlone, ADriveFailingEveryCommandIsListedUnknown)
{
    const core::DriveRead r = read(0);
    // Unlike the silent bridge, a plain SATA drive has its bus reported by the system, so it is
    // known even though no command succeeds.
    EXPECT_TRUE(r.busKnown);
    EXPECT_FALSE(r.identityKnown);
    EXPECT_EQ(r.healthUnknown, core::HealthUnknown::IdentifyFailed);
    EXPECT_EQ(activity(0).commands, 1u); // identify failed; nothing more was sent
}

TEST(CoreDisk, TrimmedFieldsAndTheSameDrive)
{
    // The array has no terminating null, so its length has to bound the read. One leading and
    // three trailing spaces go, while the inner one stays: eight characters become the four of "AB
    // C".
    const char field[8] = {' ', 'A', 'B', ' ', 'C', ' ', ' ', ' '};
    EXPECT_EQ(core::trimmedField(field), "AB C");
    core::Disk a;
    a.number = 1;
    a.path = "/dev/sdb";
    a.size = 512;
    a.model = "M";
    a.serial = "S";
    core::Disk b = a;
    EXPECT_TRUE(a.sameDrive(b));
    // Number, path, size and model still match; a different serial alone must make it another
    // drive, because a device path can pass from one drive to the next.
    b.serial = "T";
    EXPECT_FALSE(a.sameDrive(b));
}
