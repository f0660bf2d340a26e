// SPDX-License-Identifier: GPL-3.0-or-later
// The health reading of lab drives from end to end: what the drives send (S.M.A.R.T. data, the
// verdict, Device Statistics, error logs, through bridges that carry them or not), read and rated
// by the core as the program and tarnwell-cli read them. Other makers' drives are named by the
// drive database installed on this machine.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "drive.h"
#include "read_listed_drive.h"
#include "drive_figures.h"
#include "health.h"
#include "lab/lab_fixture.h"
#include "lab/log_bytes.h"
#include "lab/smart_bytes.h"
#include "platform/backend.h"

using namespace ostra::testing;
using core::HealthReasonCode;

namespace {

// Drives of the lab, by number.
enum Drive {
    kWornDatabaseFamily = 0,  // another maker's SATA drive: wear from its family's attribute
    kDeviceStatistics = 1,    // Device Statistics give life, writes and the temperature
    kFailingVerdict = 2,      // the drive says it is failing, every attribute looks fine
    kErrorLog = 3,            // an extended error log with entries
    kBridgeWithoutGpLogs = 4, // a USB-SATA bridge that refuses the 16-byte block
    kBridgeWithoutLogs = 5,   // a USB-SATA drive that gives no logs at all
    kNvmeErrors = 6,
    kLifeLeftFamily = 7, // a family whose 202 counts the life left
};

class HealthLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (core::drivedb::installedDatabase().entryCount() == 0) {
            GTEST_SKIP() << "no drive database on this machine (smartmontools)";
        }
        // Wear_Leveling_Count 92 %, 3 reallocated sectors as raw16(raw16) with a second word.
        lab.write("worn.smart", ataSmartData({{5, 100, 3 | (1ULL << 16), 0x0033},
                                              {9, 99, 1200},
                                              {12, 99, 77},
                                              {177, 92, 118, 0x0013},
                                              {194, 67, 33 | (20ULL << 16) | (45ULL << 32), 0x0022}}));
        lab.write("plain.smart", ataSmartData({{5, 100, 0, 0x0033}, {9, 99, 1200}, {194, 67, 31}}));
        lab.write("devstat", deviceStatisticsLog(4321, 2000000, 1000000, 41, 12));
        lab.write("xerror", extendedErrorLog(3, 0x123456789AULL, 1100));
        lab.write("nvme-errors", nvmeErrorLog({7, 9, 8}));
        // 202 Percent_Lifetime_Remain: normalized 100, raw 0 (no life used).
        lab.write("lifeleft.smart", ataSmartData({{5, 100, 0, 0x0033}, {9, 100, 10}, {202, 100, 0, 0x0030}}));
        const std::string json =
            std::string(R"({"drives":[)") +
            drive(kWornDatabaseFamily, "sata", "Samsung SSD 860 EVO 500GB", "RVT04B6Q", R"("smart":"worn.smart")") +
            "," +
            drive(kDeviceStatistics, "sata", "Lab Other SSD 1TB", "X1",
                  R"("smart":"plain.smart","logs":{"0x04":"devstat"})") +
            "," +
            drive(kFailingVerdict, "sata", "Lab Other SSD 1TB", "X1",
                  R"("smart":"plain.smart","smartStatus":"failing")") +
            "," +
            drive(kErrorLog, "sata", "Lab Other SSD 1TB", "X1",
                  R"("smart":"plain.smart","logs":{"0x03":"xerror","0x04":"devstat"})") +
            "," +
            drive(kBridgeWithoutGpLogs, "usb-sata", "Lab Other SSD 1TB", "X1",
                  R"("smart":"plain.smart","logs":{"0x04":"devstat","0x03":"xerror"},)"
                  R"("faults":{"failCommands":["scsi:85"]})") +
            "," + drive(kBridgeWithoutLogs, "usb-sata", "Lab Other SSD 1TB", "X1", R"("smart":"plain.smart")") + "," +
            drive(kNvmeErrors, "nvme", "Lab NVMe", "N1", R"("logs":{"0x01":"nvme-errors"})") + "," +
            drive(kLifeLeftFamily, "sata", "CT500MX500SSD1", "M3CR043", R"("smart":"lifeleft.smart")") + "]}";
        const std::string file = lab.write("lab.json", json);
        ::testing::internal::CaptureStderr();
        ostra::setBackendForTesting(ostra::makeLabBackend(file.c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    static std::string drive(int number, const char *bus, const char *model, const char *firmware,
                             const std::string &more)
    {
        return R"({"number":)" + std::to_string(number) + R"(,"bus":")" + bus + R"(","image":"d)" +
               std::to_string(number) + R"(.img","sizeBytes":1048576,"model":")" + model + R"(","firmware":")" +
               firmware + R"(",)" + more + "}";
    }

    core::DriveRead read(int number) { return coretest::readListedDrive(number); }

    TempLab lab;
};

std::string rowName(const core::DriveRead &r, int id)
{
    for (int i = 0; i < r.smart.attrCount; ++i) {
        if (r.smart.attrs[i].id == id) {
            return r.smart.attrs[i].describe;
        }
    }
    return "";
}

const core::AttributeFacts *facts(const core::DriveRead &r, int id, uint64_t *rawValue = nullptr)
{
    for (int i = 0; i < r.smart.attrCount; ++i) {
        if (r.smart.attrs[i].id == id) {
            if (rawValue != nullptr) {
                *rawValue = r.smart.attrs[i].rawValue;
            }
            return &r.attributes.at(static_cast<std::size_t>(i));
        }
    }
    return nullptr;
}

} // namespace

TEST_F(HealthLab, EveryDriveIsRatedOnWhatItShows)
{
    struct Case {
        int drive;
        core::Health health;
        int life;
        core::LifeSource source;
        core::SmartVerdict verdict;
        std::vector<HealthReasonCode> reasons;
    };
    using core::LifeSource;
    using core::SmartVerdict;
    const Case cases[] = {
        {kWornDatabaseFamily,
         core::Health::Warning,
         92,
         LifeSource::DatabaseAttribute,
         SmartVerdict::Passed,
         {HealthReasonCode::ReallocatedSectors}},
        {kDeviceStatistics, core::Health::Good, 88, LifeSource::DeviceStatistics, SmartVerdict::Passed, {}},
        {kFailingVerdict,
         core::Health::Warning,
         -1,
         LifeSource::None,
         SmartVerdict::Failing,
         {HealthReasonCode::SmartFailing, HealthReasonCode::LifeUnknown}},
        {kErrorLog,
         core::Health::Good,
         88,
         LifeSource::DeviceStatistics,
         SmartVerdict::Passed,
         {HealthReasonCode::ErrorLogEntries}},
        {kBridgeWithoutGpLogs, core::Health::Good, 88, LifeSource::DeviceStatistics, SmartVerdict::Passed, {}},
        {kBridgeWithoutLogs,
         core::Health::Good,
         -1,
         LifeSource::None,
         SmartVerdict::Passed,
         {HealthReasonCode::LifeUnknown}},
        {kNvmeErrors, core::Health::Good, 98, LifeSource::NvmePercentageUsed, SmartVerdict::Passed, {}},
        {kLifeLeftFamily, core::Health::Good, 100, LifeSource::DatabaseAttribute, SmartVerdict::Passed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive);
        const core::DriveRead r = read(c.drive);
        ASSERT_TRUE(r.smartKnown) << r.failure.step << " " << r.failure.status;
        EXPECT_FALSE(r.failure.failed()) << r.failure.step << " " << r.failure.status;
        const core::HealthView view = core::healthOf(r);
        EXPECT_EQ(view.health, c.health);
        EXPECT_EQ(static_cast<int>(view.health), r.smart.healthState);
        EXPECT_EQ(view.remainingLife, c.life);
        EXPECT_EQ(view.lifeSource, c.source);
        EXPECT_EQ(r.verdict, c.verdict);
        std::vector<HealthReasonCode> codes;
        for (const auto &reason : view.reasons) {
            codes.push_back(reason.code);
        }
        EXPECT_EQ(codes, c.reasons);
    }
}

TEST_F(HealthLab, AnotherMakersDriveIsNamedAndDecodedAsItsFamilySays)
{
    const core::DriveRead r = read(kWornDatabaseFamily);
    EXPECT_EQ(r.attributeNames, core::AttributeNames::DriveDatabase);
    EXPECT_FALSE(r.modelFamily.empty());
    EXPECT_EQ(rowName(r, 177), "Wear_Leveling_Count");
    EXPECT_EQ(rowName(r, 5), "Reallocated_Sector_Ct");
    // raw16(raw16): the count is the low word, the other words are shown beside it.
    uint64_t reallocated = 0;
    const core::AttributeFacts *f = facts(r, 5, &reallocated);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reallocated, 3u);
    EXPECT_EQ(f->rawText, "3 (0 1)");
    EXPECT_TRUE(f->prefailure);
    // tempminmax: the current temperature in the low byte.
    EXPECT_EQ(r.smart.tempeaure, 33);
    EXPECT_EQ(facts(r, 194)->rawText, "33 (Min/Max 20/45)");
    const core::DriveFigures figures = core::figuresOf(r);
    EXPECT_EQ(figures.reallocatedSectors, 3u);
    EXPECT_EQ(figures.powerOnHours, 1200u);
    EXPECT_EQ(figures.powerCycles, 77u);

    // The same 202 the maker's configuration calls the life used is this family's life left.
    const core::DriveRead lifeLeft = read(kLifeLeftFamily);
    EXPECT_EQ(rowName(lifeLeft, 202), "Percent_Lifetime_Remain");
    EXPECT_EQ(lifeLeft.lifeAttributeId, 202);
}

TEST_F(HealthLab, LogsAreReadWhereTheDriveAndItsBridgeOfferThem)
{
    const core::DriveRead stats = read(kDeviceStatistics);
    EXPECT_EQ(stats.deviceStatistics.state, core::LogState::Read);
    EXPECT_EQ(stats.deviceStatistics.percentageUsed.value, 12);
    EXPECT_EQ(stats.deviceStatistics.powerOnHours.value, 4321);
    EXPECT_EQ(stats.errorLog.state, core::LogState::NotOffered);
    const core::DriveFigures figures = core::figuresOf(stats);
    EXPECT_EQ(figures.hostBytesWritten, std::string("1024000000"));
    EXPECT_EQ(figures.hostBytesRead, std::string("512000000"));
    EXPECT_EQ(figures.reportedUncorrectable, 0u);

    const core::DriveRead errors = read(kErrorLog);
    ASSERT_EQ(errors.errorLog.state, core::LogState::Read);
    EXPECT_TRUE(errors.errorLog.extended);
    EXPECT_EQ(errors.errorLog.errorCount, 3u);
    ASSERT_EQ(errors.errorLog.newest.size(), 1u);
    EXPECT_EQ(errors.errorLog.newest[0].command, 0x60);
    EXPECT_EQ(errors.errorLog.newest[0].error, 0x40);
    EXPECT_EQ(errors.errorLog.newest[0].lba, 0x123456789AULL);
    EXPECT_EQ(errors.errorLog.newest[0].powerOnHours, 1100u);

    // Without the 16-byte block the bridge still carries SMART READ LOG: Device Statistics come
    // that way, the GP-only extended error log does not (and this drive keeps no summary log).
    const core::DriveRead bridged = read(kBridgeWithoutGpLogs);
    EXPECT_EQ(bridged.deviceStatistics.state, core::LogState::Read);
    EXPECT_EQ(bridged.deviceStatistics.percentageUsed.value, 12);
    EXPECT_EQ(bridged.errorLog.state, core::LogState::NotOffered);

    const core::DriveRead none = read(kBridgeWithoutLogs);
    EXPECT_EQ(none.deviceStatistics.state, core::LogState::NotOffered);
    EXPECT_EQ(none.errorLog.state, core::LogState::NotOffered);

    const core::DriveRead nvme = read(kNvmeErrors);
    ASSERT_EQ(nvme.nvmeErrorLog.state, core::LogState::Read);
    ASSERT_EQ(nvme.nvmeErrorLog.newest.size(), 3u);
    EXPECT_EQ(nvme.nvmeErrorLog.newest[0].errorCount, 9u);
    EXPECT_EQ(nvme.nvmeErrorLog.newest[0].lba, 0x1009u);
    EXPECT_EQ(nvme.nvmeErrorLog.newest[2].errorCount, 7u);
}

// The registry reads drives on threads of its own: the drive database, the meanings and the kept
// configurations are shared by every read of the process, and must give each the same.
TEST_F(HealthLab, DrivesReadConcurrentlyGiveTheReadingsReadOneByOne)
{
    const int drives[] = {kWornDatabaseFamily, kDeviceStatistics, kErrorLog, kNvmeErrors, kLifeLeftFamily};
    std::vector<DiskInfo> disks;
    int status = ST_OK;
    ASSERT_TRUE(core::listDrives(disks, &status));
    const auto rating = [](const core::DriveRead &r) {
        const core::HealthView view = core::healthOf(r);
        std::string text = std::to_string(static_cast<int>(view.health)) + " " + std::to_string(view.remainingLife);
        for (int i = 0; i < r.smart.attrCount; ++i) {
            const std::size_t row = static_cast<std::size_t>(i);
            text += std::string(" ") + r.smart.attrs[i].describe + "=" +
                    (row < r.attributes.size() ? r.attributes[row].rawText : std::to_string(r.smart.attrs[i].rawValue));
        }
        return text;
    };
    const auto diskOf = [&](int number) {
        for (const auto &d : disks) {
            if (d.diskNumber == number) {
                return d;
            }
        }
        return DiskInfo{};
    };
    // The first read of each kind of drive happens on the threads at once.
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    ::testing::internal::CaptureStdout();
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            for (const int number : drives) {
                seen[t].push_back(rating(core::readDrive(diskOf(number))));
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    ::testing::internal::GetCapturedStdout();
    std::vector<std::string> alone;
    for (const int number : drives) {
        alone.push_back(rating(read(number)));
    }
    for (const auto &one : seen) {
        EXPECT_EQ(one, alone);
    }
}
