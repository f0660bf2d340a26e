// SPDX-License-Identifier: GPL-3.0-or-later
// The rating's reasons: S.M.A.R.T. data as drives send it, analysed with the program's own
// configuration files (the tests run from bin/, where they are), then explained.
#include <gtest/gtest.h>

#include <cstring>

#include "health.h"
#include "lab/smart_bytes.h"

using core::HealthReason;
using core::HealthReasonCode;
using namespace ostra::testing;

namespace {

// What the drive read gives for a drive of this bus that sent this S.M.A.R.T. data.
core::DriveRead analysed(int bus, const std::vector<uint8_t> &raw)
{
    // Stands in for a real drive read: the raw bytes go in unchanged and the analysis result
    // beside them, which is the state healthOf expects of a drive that answered.
    core::DriveRead r;
    r.identityKnown = true;
    r.busKnown = true;
    r.ssd.busType = bus;
    // Copies the size of the destination whatever the length of raw, so raw must hold at least
    // that many bytes.
    std::memcpy(r.smartData, raw.data(), sizeof r.smartData);
    // The analysis takes a pointer to writable data, while raw is const; it gets a copy of its
    // own.
    std::vector<uint8_t> buffer = raw;
    // The result is used unchecked, so bus must be one that has a family.
    const core::SmartFamily *family = core::smartFamilyFor(bus);
    const std::string config = std::string("./") + family->file;
    ::testing::internal::CaptureStdout();
    // Output of the call is captured to keep it out of the test log. The capture ends before the
    // status is checked, so that a failure message is not swallowed.
    const int status =
        ostra_analyse_smart_data_withdescribe(bus, buffer.data(), &r.smart, config.c_str(), family->family);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, ST_OK);
    r.smartKnown = status == ST_OK;
    return r;
}

} // namespace

TEST(CoreHealth, ReasonsWorstFirst)
{
    // A reason is a code, the measured value and the limit it was held against: {LifeLow, 30, 60}
    // is 30 % life with 60 as the limit. Reasons without a measurement carry 0 and 0.
    struct Case {
        const char *name;
        core::DriveRead read;
        core::Health health;
        int life;
        int temperature;
        std::vector<HealthReason> reasons;
    };
    // The six fields are the warning bits, temperature, spare, spare threshold, percentage used
    // and media errors. Remaining life is 100 minus the used part, so 3 used gives 97 and 55 used
    // gives 45.
    const auto nvme = [](NvmeHealthFields f) { return analysed(BUS_NVME, nvmeHealthLog(f)); };
    // The limit reported for low life depends on the rating: 70 % is Normal against 80, while 45 %
    // and 30 % are Warning against 60. In the row with 0x1F, the five warning bits come out by
    // severity and not by bit position: read-only (0x08) leads and the temperature bit (0x02)
    // comes fifth, ahead of the two reasons drawn from measured values.
    const Case cases[] = {
        {"healthy SATA", analysed(BUS_SATA, healthySata()), core::Health::Good, 95, 38, {}},
        {"worn SATA",
         analysed(BUS_SATA, wornSata()),
         core::Health::Warning,
         30,
         75,
         {{HealthReasonCode::LifeLow, 30, 60},
          {HealthReasonCode::ReallocatedSectors, 500, 0},
          {HealthReasonCode::TemperatureHigh, 75, 70}}},
        {"SATA at 70 % life",
         analysed(BUS_SATA, ataSmartData({{194, 100, 40}, {202, 70, 30}})),
         core::Health::Normal,
         70,
         40,
         {{HealthReasonCode::LifeLow, 70, 80}}},
        {"healthy NVMe", nvme({}), core::Health::Good, 97, 40, {}},
        {"NVMe spare below threshold",
         nvme({0x01, 40, 5, 10, 3, 0}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::SpareBelowThreshold, 5, 10}}},
        {"NVMe temperature bit",
         nvme({0x02, 85, 100, 10, 3, 0}),
         core::Health::Warning,
         97,
         85,
         {{HealthReasonCode::CriticalTemperature, 85, 70}, {HealthReasonCode::TemperatureHigh, 85, 70}}},
        {"NVMe reliability degraded",
         nvme({0x04, 40, 100, 10, 3, 12}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::ReliabilityDegraded, 0, 0}, {HealthReasonCode::MediaErrors, 12, 0}}},
        {"NVMe read-only",
         nvme({0x08, 40, 100, 10, 3, 0}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::ReadOnly, 0, 0}}},
        {"NVMe backup failed",
         nvme({0x10, 40, 100, 10, 3, 0}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::BackupFailed, 0, 0}}},
        {"NVMe every bit, worn",
         nvme({0x1F, 90, 2, 10, 55, 0}),
         core::Health::Warning,
         45,
         90,
         {{HealthReasonCode::ReadOnly, 0, 0},
          {HealthReasonCode::ReliabilityDegraded, 0, 0},
          {HealthReasonCode::SpareBelowThreshold, 2, 10},
          {HealthReasonCode::BackupFailed, 0, 0},
          {HealthReasonCode::CriticalTemperature, 90, 70},
          {HealthReasonCode::LifeLow, 45, 60},
          {HealthReasonCode::TemperatureHigh, 90, 70}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::HealthView view = core::healthOf(c.read);
        EXPECT_EQ(view.health, c.health);
        EXPECT_EQ(view.remainingLife, c.life);
        EXPECT_EQ(view.temperature, c.temperature);
        // Compares the whole list, so a wrong order fails just like a missing reason.
        EXPECT_EQ(view.reasons, c.reasons);
        // Strictly above the default limit of 70: 75 counts as high, 40 does not.
        EXPECT_EQ(view.temperatureHigh(), c.temperature > 70);
    }
}

TEST(CoreHealth, TheDrivesOwnWarningTemperatureReplacesTheDefault)
{
    // 75 degrees lies between the default limit of 70 and the 80 passed below, so the same data
    // gives one reason with the default and none with the drive's own limit.
    const core::DriveRead hot = analysed(BUS_NVME, nvmeHealthLog({0, 75, 100, 10, 3, 0}));
    EXPECT_EQ(core::healthOf(hot).reasons, (std::vector<HealthReason>{{HealthReasonCode::TemperatureHigh, 75, 70}}));
    EXPECT_TRUE(core::healthOf(hot, 80).reasons.empty());
    EXPECT_FALSE(core::healthOf(hot, 80).temperatureHigh());

    unsigned char identify[4096] = {};
    // A field of zero means the drive names no warning temperature, which is reported as -1.
    EXPECT_EQ(core::nvmeWarningTemperature(identify), -1);
    // The field is a little-endian number in kelvin: 353 is stored as 97 and 1, and 353 - 273
    // gives the expected 80.
    identify[266] = (353 & 0xFF);
    identify[267] = 353 >> 8;
    EXPECT_EQ(core::nvmeWarningTemperature(identify), 80);
}

TEST(CoreHealth, AnUnreadDriveIsUnknownWithTheReason)
{
    struct Case {
        const char *name;
        core::DriveRead read;
        HealthReasonCode code;
    };
    // Nothing beyond the failure is filled in, so this drive has no known identity, and neither
    // has the bridge below.
    core::DriveRead silent;
    silent.failure.status = ERR_IOCTL;
    silent.failure.step = "basic information";
    silent.healthUnknown = core::HealthUnknown::IdentifyFailed;
    core::DriveRead bridge;
    bridge.failure.status = ERR_BUS_UNKNOWN;
    bridge.failure.step = "basic information";
    bridge.healthUnknown = core::HealthUnknown::BridgeSilent;
    core::DriveRead smartFails;
    smartFails.identityKnown = true;
    smartFails.ssd.busType = BUS_SATA;
    smartFails.failure.status = ERR_DEVICE;
    smartFails.failure.step = "S.M.A.R.T. read";
    smartFails.healthUnknown = core::HealthUnknown::SmartReadFailed;
    // No failure is recorded here: nothing went wrong, there is just no way to ask. The reason has
    // to come from healthUnknown alone.
    core::DriveRead usb;
    usb.identityKnown = true;
    usb.ssd.busType = BUS_USB2SATA;
    usb.healthUnknown = core::HealthUnknown::NoSmartRoute;
    // The names cross over: SmartUnreadable as the cause becomes the reason SmartNotRated, while
    // SmartReadFailed and NoSmartRoute both become the reason SmartUnreadable.
    core::DriveRead unrated;
    unrated.identityKnown = true;
    unrated.ssd.busType = 0;
    unrated.failure.status = ERR_NOT_SUPPORTED;
    unrated.failure.step = "S.M.A.R.T. analysis";
    unrated.healthUnknown = core::HealthUnknown::SmartUnreadable;
    const Case cases[] = {{"no answer", silent, HealthReasonCode::NotAnswering},
                          {"bridge answers no probe", bridge, HealthReasonCode::BridgeNotAnswering},
                          {"S.M.A.R.T. read fails", smartFails, HealthReasonCode::SmartUnreadable},
                          {"USB bridge without a health route", usb, HealthReasonCode::SmartUnreadable},
                          {"no family for the bus", unrated, HealthReasonCode::SmartNotRated}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::HealthView view = core::healthOf(c.read);
        EXPECT_EQ(view.health, core::Health::Unknown);
        // -1 marks a value as unknown, which keeps it apart from a real 0.
        EXPECT_EQ(view.remainingLife, -1);
        EXPECT_EQ(view.temperature, -1);
        // Must stop the test on failure, because the next line indexes the list.
        ASSERT_EQ(view.reasons.size(), 1u);
        EXPECT_EQ(view.reasons[0].code, c.code);
    }
}
