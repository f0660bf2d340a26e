// SPDX-License-Identifier: GPL-3.0-or-later
// The rating's reasons: S.M.A.R.T. data as drives send it, analysed with the program's own
// configuration files (the tests run from bin/, where they are), then explained.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "health.h"
#include "smart_values.h"
#include "lab/smart_bytes.h"

using core::HealthReason;
using core::HealthReasonCode;
using namespace ostra::testing;

namespace {

// The model decides how attributes are read. With this one, 202 at normalized 90 gives a life of
// 90 from the maker's attribute; with "Another SSD 1TB" the same bytes give no life at all. It is
// the default of analysed, so a case that needs the maker's meanings need not name it.
constexpr const char *kMakerModel = "VT-SSD 256G";

// What the drive read gives for a drive of this bus and model that sent this S.M.A.R.T. data: the
// core's own analysis (the program's configuration files for the maker's drives, the tests run from
// bin/ where they are; the drive database for the others), with what the logs would have added
// set by more, then the rating settled.
core::DriveRead analysed(int bus, const std::vector<uint8_t> &raw, const char *model = kMakerModel,
                         const std::function<void(core::DriveRead &)> &more = {})
{
    // No device is opened: the fields a real read would have filled are set by hand, with identity
    // and bus marked known, so the analysis starts from the bus, the model and the raw bytes
    // alone.
    core::DriveRead r;
    r.identityKnown = true;
    r.busKnown = true;
    r.ssd.busType = bus;
    std::snprintf(r.ssd.identifyInfo.mn, sizeof r.ssd.identifyInfo.mn, "%s", model);
    // Copies as many bytes as the field holds, whatever the size of raw, so raw must be at least
    // that long. The 512-byte logs built in these tests are.
    std::memcpy(r.smartData, raw.data(), sizeof r.smartData);
    unsigned char table[core::kSmartDataSize];
    ::testing::internal::CaptureStdout();
    // Anything the analysis prints to stdout is captured and dropped. The table is an output
    // buffer it demands; nothing here reads it afterwards.
    const bool analysedOk = core::analyseSmart(r, core::ReadOptions{}, nullptr, table);
    ::testing::internal::GetCapturedStdout();
    // A failed analysis is recorded but does not stop the helper: the caller still gets a
    // DriveRead, and its own checks run on it.
    EXPECT_TRUE(analysedOk);
    // Runs after the analysis and before the rating is settled. A verdict, a life figure or
    // thresholds set here therefore count in the rating; set after settleHealth, they would leave
    // the stored health state as it was.
    if (more) {
        more(r);
    }
    core::settleHealth(r);
    return r;
}

// Lays out a threshold table as a drive sends it: 12-byte entries from byte 2 on, the attribute id
// first and its threshold next. For {{5, 100}, {9, 0}} bytes 2 and 3 hold 5 and 100, bytes 14 and
// 15 hold 9 and 0. The slot is not checked against the size of the table, so the list must be
// short enough to fit.
void thresholds(core::DriveRead &r, std::initializer_list<std::pair<uint8_t, uint8_t>> byId)
{
    r.thresholdsKnown = true;
    // Clears entries of an earlier call, so that slots past the new list carry id 0 and no stale
    // threshold.
    std::memset(r.smartThresholds, 0, sizeof r.smartThresholds);
    int slot = 0;
    for (const auto &t : byId) {
        r.smartThresholds[2 + 12 * slot] = t.first;
        r.smartThresholds[2 + 12 * slot + 1] = t.second;
        ++slot;
    }
}

} // namespace

TEST(CoreHealth, ReasonsWorstFirst)
{
    // A life or temperature of -1 means no figure is expected. A reason is its code, the value
    // found, the limit it is held against (0 where there is none) and, for reasons that come from
    // an attribute, the attribute's id: 500 reallocated sectors are {ReallocatedSectors, 500, 0,
    // 5}.
    struct Case {
        const char *name;
        core::DriveRead read;
        core::Health health;
        int life;
        int temperature;
        std::vector<HealthReason> reasons;
    };
    // The fields in order: critical warning bits, temperature in ℃, spare, spare threshold,
    // percentage used, media errors. So {0x01, 40, 5, 10, 3, 0} is a drive at 40 ℃ with spare 5
    // under its threshold of 10 and a life of 100 - 3 = 97.
    const auto nvme = [](NvmeHealthFields f) { return analysed(BUS_NVME, nvmeHealthLog(f)); };
    // Each attribute is id, normalized value, raw value and, if given, flags. {202, 70, 30} gives
    // a life of 70, the normalized value.
    const auto sata = [](std::initializer_list<AtaAttribute> attributes,
                         const std::function<void(core::DriveRead &)> &more = {}) {
        return analysed(BUS_SATA, ataSmartData(attributes), kMakerModel, more);
    };
    // Changes the verdict and nothing else, so the Warning in its case can come from the drive's
    // own word alone: its attributes are fine and its life is 99.
    const auto failingVerdict = [](core::DriveRead &r) { r.verdict = core::SmartVerdict::Failing; };
    const auto atThreshold = [](core::DriveRead &r) {
        // Attribute 5 stands at 100 in the cases that use this, so a threshold of 100 is just
        // reached. Attribute 9 stands at 0 with a threshold of 0 and must give no reason: a
        // threshold of 0 is one that cannot be failed.
        thresholds(r, {{5, 100}, {9, 0}});
        // analysed has already run the analysis once, without thresholds. The facts of that run
        // are dropped so that those of the second do not join them; analysed then settles the
        // rating on the new ones.
        r.attributes.clear();
        // The facts come with the thresholds: analyse again with them.
        unsigned char table[core::kSmartDataSize];
        ::testing::internal::CaptureStdout();
        core::analyseSmart(r, core::ReadOptions{}, nullptr, table);
        ::testing::internal::GetCapturedStdout();
    };
    // Neighbouring cases differ in one thing to show what decides. Life 70 is under 80 and rates
    // Normal, life 30 is under 60 and rates Warning. Attribute 5 at its threshold is a Warning
    // with the pre-failure flag (0x0033) and stays Good without it. Spare 5 under 10 warns with or
    // without the critical bit. Percentage used 104 gives life 0, not -4. With bits 0x1F set, each
    // of the five bits gives its own reason, followed by low life and high temperature.
    const Case cases[] = {
        {"healthy SATA", analysed(BUS_SATA, healthySata()), core::Health::Good, 95, 38, {}},
        {"worn SATA",
         analysed(BUS_SATA, wornSata()),
         core::Health::Warning,
         30,
         75,
         {{HealthReasonCode::ReallocatedSectors, 500, 0, 5},
          {HealthReasonCode::LifeLow, 30, 60},
          {HealthReasonCode::TemperatureHigh, 75, 70}}},
        {"SATA at 70 % life",
         sata({{194, 100, 40}, {202, 70, 30}}),
         core::Health::Normal,
         70,
         40,
         {{HealthReasonCode::LifeLow, 70, 80}}},
        {"2048 reallocated sectors at full life",
         sata({{5, 100, 2048}, {194, 100, 35}, {202, 100, 0}}),
         core::Health::Warning,
         100,
         35,
         {{HealthReasonCode::ReallocatedSectors, 2048, 0, 5}}},
        {"pending, offline uncorrectable, reported uncorrectable and timeouts",
         sata({{187, 100, 3}, {188, 100, 4}, {197, 100, 8}, {198, 100, 8}, {202, 97, 3}}),
         core::Health::Warning,
         97,
         -1,
         {{HealthReasonCode::PendingSectors, 8, 0, 197},
          {HealthReasonCode::OfflineUncorrectable, 8, 0, 198},
          {HealthReasonCode::ReportedUncorrectable, 3, 0, 187},
          {HealthReasonCode::CommandTimeouts, 4, 0, 188}}},
        {"pre-failure attribute at its threshold",
         sata({{5, 100, 0, 0x0033}, {9, 0, 10}, {202, 99, 1}}, atThreshold),
         core::Health::Warning,
         99,
         -1,
         {{HealthReasonCode::AttributeFailing, 100, 100, 5}}},
        {"advisory attribute at its threshold",
         sata({{5, 100, 0}, {202, 99, 1}}, atThreshold),
         core::Health::Good,
         99,
         -1,
         {{HealthReasonCode::AttributeAtThreshold, 100, 100, 5}}},
        {"the drive says it is failing",
         sata({{5, 100, 0}, {202, 99, 1}}, failingVerdict),
         core::Health::Warning,
         99,
         -1,
         {{HealthReasonCode::SmartFailing, 0, 0}}},
        {"no life figure: rated on the rest",
         sata({{5, 100, 0}, {194, 100, 33}}),
         core::Health::Good,
         -1,
         33,
         {{HealthReasonCode::LifeUnknown, 0, 0}}},
        {"no life figure, reallocating",
         sata({{5, 100, 12}, {194, 100, 33}}),
         core::Health::Warning,
         -1,
         33,
         {{HealthReasonCode::ReallocatedSectors, 12, 0, 5}, {HealthReasonCode::LifeUnknown, 0, 0}}},
        {"healthy NVMe", nvme({}), core::Health::Good, 97, 40, {}},
        {"NVMe spare below threshold",
         nvme({0x01, 40, 5, 10, 3, 0}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::SpareBelowThreshold, 5, 10}}},
        {"NVMe spare below threshold without the bit",
         nvme({0x00, 40, 5, 10, 3, 0}),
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
        {"NVMe persistent memory read-only",
         nvme({0x20, 40, 100, 10, 3, 0}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::PersistentMemoryReadOnly, 0, 0}}},
        {"NVMe media errors alone",
         nvme({0x00, 40, 100, 10, 3, 1}),
         core::Health::Warning,
         97,
         40,
         {{HealthReasonCode::MediaErrors, 1, 0}}},
        {"NVMe percentage used 104",
         nvme({0x00, 40, 100, 10, 104, 0}),
         core::Health::Warning,
         0,
         40,
         {{HealthReasonCode::LifeUsedUp, 104, 100}}},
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
        // The state settleHealth stored in the read and the one healthOf works out must agree,
        // since code may take either.
        EXPECT_EQ(static_cast<int>(view.health), c.read.smart.healthState);
        EXPECT_EQ(view.remainingLife, c.life);
        EXPECT_EQ(view.temperature, c.temperature);
        // Compares the whole list in order, so a reason that is missing, extra or out of its
        // worst-first place fails the case.
        EXPECT_EQ(view.reasons, c.reasons);
        // High means strictly above the default limit of 70: 75 is high, 40 is not, and -1, no
        // reading, is not either.
        EXPECT_EQ(view.temperatureHigh(), c.temperature > 70);
        for (const HealthReason &reason : view.reasons) {
            EXPECT_FALSE(core::healthReasonText(reason).empty());
            EXPECT_NE(std::string(core::healthReasonName(reason.code)), "");
        }
    }
}

// Holds the order of sources: Device Statistics win over the maker's attribute, and a drive with
// neither has life -1 and source None rather than a guess.
TEST(CoreHealth, LifeComesFromTheFirstSourceThatHasIt)
{
    struct Case {
        const char *name;
        core::DriveRead read;
        core::LifeSource source;
        int life;
    };
    // Builds the callback that analysed runs before settling. used is captured by value because
    // the callback outlives this call.
    const auto devstatUsed = [](int used) {
        return [used](core::DriveRead &r) {
            r.deviceStatistics.state = core::LogState::Read;
            r.deviceStatistics.percentageUsed.known = true;
            r.deviceStatistics.percentageUsed.value = used;
        };
    };
    // Shared by the four SATA cases, so just the model and the Device Statistics differ between
    // them. Attribute 202 says 90 here; with 12 % used in the statistics the life is 88, which
    // shows which source was taken, and with 130 % used it stops at 0.
    const std::vector<uint8_t> makerData = ataSmartData({{194, 100, 40}, {202, 90, 10}});
    const Case cases[] = {
        {"NVMe percentage used", analysed(BUS_NVME, nvmeHealthLog({0, 40, 100, 10, 7, 0})),
         core::LifeSource::NvmePercentageUsed, 93},
        {"Device Statistics before the maker's attribute", analysed(BUS_SATA, makerData, kMakerModel, devstatUsed(12)),
         core::LifeSource::DeviceStatistics, 88},
        {"Device Statistics past 100", analysed(BUS_SATA, makerData, kMakerModel, devstatUsed(130)),
         core::LifeSource::DeviceStatistics, 0},
        {"the maker's attribute", analysed(BUS_SATA, makerData), core::LifeSource::MakerAttribute, 90},
        {"another maker's drive without a wear attribute", analysed(BUS_SATA, makerData, "Another SSD 1TB"),
         core::LifeSource::None, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read.lifeSource, c.source);
        EXPECT_EQ(core::healthOf(c.read).remainingLife, c.life);
        EXPECT_EQ(core::healthOf(c.read).lifeSource, c.source);
    }
}

// The same 75 ℃ reading is high against the default of 70 and not against 80, so the limit passed
// to healthOf replaces the default instead of adding a second one.
TEST(CoreHealth, TheDrivesOwnWarningTemperatureReplacesTheDefault)
{
    const core::DriveRead hot = analysed(BUS_NVME, nvmeHealthLog({0, 75, 100, 10, 3, 0}));
    EXPECT_EQ(core::healthOf(hot).reasons, (std::vector<HealthReason>{{HealthReasonCode::TemperatureHigh, 75, 70}}));
    EXPECT_TRUE(core::healthOf(hot, 80).reasons.empty());
    EXPECT_FALSE(core::healthOf(hot, 80).temperatureHigh());

    // The warning temperature is a little-endian 16-bit number of kelvins at bytes 266 and 267.
    // Zero there means the drive states none, hence -1. 353 is stored as 0x61, 0x01 and reads back
    // as 353 - 273 = 80 ℃.
    unsigned char identify[4096] = {};
    EXPECT_EQ(core::nvmeWarningTemperature(identify), -1);
    identify[266] = (353 & 0xFF);
    identify[267] = 353 >> 8;
    EXPECT_EQ(core::nvmeWarningTemperature(identify), 80);
}

// These reads are filled by hand and never analysed: they stand for drives whose reading stopped
// at different points, with healthUnknown telling where.
TEST(CoreHealth, AnUnreadDriveIsUnknownWithTheReason)
{
    struct Case {
        const char *name;
        core::DriveRead read;
        HealthReasonCode code;
    };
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
    core::DriveRead usb;
    // No failure is set for this one: nothing went wrong, there is just no way to ask, and the
    // view must still give a reason.
    usb.identityKnown = true;
    usb.ssd.busType = BUS_USB2SATA;
    usb.healthUnknown = core::HealthUnknown::NoSmartRoute;
    core::DriveRead unrated;
    unrated.identityKnown = true;
    unrated.ssd.busType = 0;
    unrated.failure.status = ERR_NOT_SUPPORTED;
    unrated.failure.step = "S.M.A.R.T. analysis";
    unrated.healthUnknown = core::HealthUnknown::SmartUnreadable;
    // The names of the two enums do not pair up. SmartReadFailed and NoSmartRoute both come out as
    // the reason SmartUnreadable, while HealthUnknown::SmartUnreadable comes out as SmartNotRated.
    const Case cases[] = {{"no answer", silent, HealthReasonCode::NotAnswering},
                          {"bridge answers no probe", bridge, HealthReasonCode::BridgeNotAnswering},
                          {"S.M.A.R.T. read fails", smartFails, HealthReasonCode::SmartUnreadable},
                          {"USB bridge without a health route", usb, HealthReasonCode::SmartUnreadable},
                          {"no family for the bus", unrated, HealthReasonCode::SmartNotRated}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::HealthView view = core::healthOf(c.read);
        EXPECT_EQ(view.health, core::Health::Unknown);
        EXPECT_EQ(view.remainingLife, -1);
        EXPECT_EQ(view.temperature, -1);
        // An assertion, not an expectation, since the next line indexes the first reason.
        ASSERT_EQ(view.reasons.size(), 1u);
        EXPECT_EQ(view.reasons[0].code, c.code);
    }
}

// A figure the field cannot mean is no reading, never shown as one: 0 K, anything past 200 ℃; and
// no life below 0 %, however far Percentage Used runs (255 means 255 or more).
TEST(CoreHealth, ImpossibleFiguresAreNoReadings)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> log;
        int temperature;
        int life;
        core::Health health;
    };
    // Temperatures are given in ℃ and reach the log in kelvins: -273 becomes 0 K and 65262 becomes
    // 65535 K, the largest the 16-bit field holds. 200 is the last value taken as a reading, and
    // though far over 70 it leaves the health Good, as heat alone does not lower the rating. The
    // log of FFh bytes has no temperature, 255 % used and so life 0, and its warning bits set.
    const Case cases[] = {
        {"0 K", nvmeHealthLog({0, -273, 100, 10, 3, 0}), -1, 97, core::Health::Good},
        {"65535 K", nvmeHealthLog({0, 65262, 100, 10, 3, 0}), -1, 97, core::Health::Good},
        {"200 ℃", nvmeHealthLog({0, 200, 100, 10, 3, 0}), 200, 97, core::Health::Good},
        {"201 ℃", nvmeHealthLog({0, 201, 100, 10, 3, 0}), -1, 97, core::Health::Good},
        {"a log of FFh bytes", std::vector<uint8_t>(512, 0xFF), -1, 0, core::Health::Warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::DriveRead r = analysed(BUS_NVME, c.log);
        const core::HealthView view = core::healthOf(r);
        EXPECT_EQ(view.temperature, c.temperature);
        // The read itself must hold -1 too, so that code which skips the view does not show an
        // impossible figure.
        EXPECT_EQ(r.smart.tempeaure, c.temperature);
        EXPECT_EQ(view.remainingLife, c.life);
        EXPECT_EQ(view.health, c.health);
        EXPECT_FALSE(view.temperatureHigh() && c.temperature < 0);
        // The table's sensors say the same.
        const std::vector<core::SmartValue> values = core::smartValues(r.smart, BUS_NVME, nullptr);
        // values runs parallel to the attribute rows, so the row found by its name gives the index
        // of its value. At 201 ℃ that value must be unknown, at 200 ℃ known.
        for (int i = 0; i < r.smart.attrCount; ++i) {
            if (std::string(r.smart.attrs[i].describe) == "Composite Temperature") {
                EXPECT_EQ(values[static_cast<std::size_t>(i)].known, c.temperature >= 0);
            }
        }
    }
}
