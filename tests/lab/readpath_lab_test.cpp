// SPDX-License-Identifier: GPL-3.0-or-later
// The read path end to end on the standard lab: drive list, volumes, basic information, S.M.A.R.T.
// analysis with the delivered configuration files and the maker check.
#include "lab/lab_drives.h"
#include "platform/enumeration.h"
#include "platform/sim/lab.h"
#include "support/library_lines.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Follows a program's way through the library on the lab's standard drives, from the drive list
// and volumes to identity and S.M.A.R.T. analysis. The fixture resets the system disk state around
// each test, so that no test sees what an earlier one determined. smartOf joins opening, reading
// and analysing, and leaves the raw table in the caller's buffer, which the tests then hand to the
// maker check. The last test turns to plain sector access and compares a query handle with a
// writable one.
class ReadPathLab : public LabTest {
protected:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, so both resets run while the lab
        // is in place.
        LabTest::SetUp();
        resetSystemDiskForTesting();
    }
    void TearDown() override
    {
        resetSystemDiskForTesting();
        LabTest::TearDown();
    }

    // The program's sequence for one drive: open, read, analyse, maker check, close.
    int smartOf(int number, int busType, SmartInfo &info, unsigned char *data)
    {
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        // EXPECT and not ASSERT, because ASSERT macros cannot be used in a function that returns a
        // value; after a failed open the sequence still runs on.
        EXPECT_EQ(ostra_open_file(path(number).c_str(), &h), ST_OK);
        int status = ostra_smart(busType, h, data, 512);
        // A failed read skips the analysis and its status is returned unchanged. The handle is
        // closed on either path.
        if (status == ST_OK) {
            const bool sata = busType == BUS_SATA;
            LibraryLines quiet;
            status = ostra_analyse_smart_data_withdescribe(busType, data, &info,
                                                           sata ? "./smart_config.json" : "./smart_nvme_config.json",
                                                           sata ? "Q482" : "normal");
        }
        ostra_close_file(h);
        return status;
    }
};

} // namespace

TEST_F(ReadPathLab, DriveListWithAndWithoutTheSystemDisk)
{
    DiskInfo list[OSTRA_MAX_DISKS];
    int count = 0;
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ST_OK);
    ASSERT_EQ(count, 12);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].diskNumber, i);
        EXPECT_EQ(std::string(list[i].diskPath), path(i));
        EXPECT_EQ(list[i].diskSize, kLabDriveBytes);
    }
    // The system disk is drive 0, so leaving it out moves drive 1 to the front and an entry's
    // index no longer equals its disk number.
    ASSERT_EQ(ostra_get_alldiskinfo_withoutsys(&count, list), ST_OK);
    ASSERT_EQ(count, 11);
    EXPECT_EQ(list[0].diskNumber, 1);
}

TEST_F(ReadPathLab, VolumesSortedByName)
{
    VolumeInfo vols[OSTRA_MAX_VOLUMES];
    uint32_t count = 0;
    ASSERT_EQ(ostra_get_volumeinfo(kSystemSata, &count, vols), ST_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(vols[0].volume, "sda1");
    EXPECT_EQ(vols[0].totalNumberOfBytes, 1000000u);
    EXPECT_EQ(vols[0].totalNumberOfFreeBytes, 500000u);
    EXPECT_STREQ(vols[1].volume, "sda2");
    // count still holds 2 from the call above, so the zero must be stored by this one. A drive
    // without volumes is a success.
    ASSERT_EQ(ostra_get_volumeinfo(kMakerSata, &count, vols), ST_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ReadPathLab, BasicInformationOfEveryBus)
{
    struct Case {
        int number;
        int status;
        int busType;
        const char *model; // nullptr: identity not read
        // -1 means the mode is not checked.
        int transferMode;
    };
    // 0x5A5A5A5A marks a field the call must leave untouched. The USB drives return an error yet
    // still have their bus type and model filled in, while the faulty drive gets neither.
    const Case cases[] = {
        {kSystemSata, ST_OK, BUS_SATA, "Lab System SSD", -1},
        {kNvme, ST_OK, BUS_NVME, "Lab NVMe", TRANSFER_PCIE_X4},
        {kUsbSata, ERR_NOT_SUPPORTED, BUS_USB2SATA, "Lab USB SATA", 0x5A5A5A5A},
        {kUsbNvme, ERR_NOT_SUPPORTED, BUS_USB2NVME, "Lab USB NVMe", 0x5A5A5A5A},
        {kOtherFaulty, ERR_BUS_UNKNOWN, 0x5A5A5A5A, nullptr, 0x5A5A5A5A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        SsdInfo info;
        // Filling every byte with 0x5A makes an int that was never written read as 0x5A5A5A5A.
        std::memset(&info, 0x5A, sizeof(info));
        LibraryLines lines;
        EXPECT_EQ(ostra_get_basicinfo(path(c.number).c_str(), &info), c.status);
        const std::string progress = lines.takeProgress();
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with this prefix.
        EXPECT_EQ(progress.rfind("physicalDriveId=" + std::to_string(c.number), 0), 0u) << progress;
        EXPECT_EQ(info.busType, c.busType);
        if (c.model != nullptr) {
            // Compares only as many characters as the expected model has, so padding after the
            // name does not matter.
            EXPECT_EQ(std::string(info.identifyInfo.mn).substr(0, std::strlen(c.model)), c.model);
        }
        if (c.transferMode != -1) {
            EXPECT_EQ(info.transferMode, c.transferMode);
        }
    }
}

TEST_F(ReadPathLab, SmartOfSataAndNvmeDrives)
{
    unsigned char data[512] = {};
    SmartInfo info{};
    ASSERT_EQ(smartOf(kMakerSata, BUS_SATA, info, data), ST_OK);
    EXPECT_GT(info.attrCount, 0);
    EXPECT_NE(info.tempeaure, -1);
    EXPECT_NE(info.healthState, HEALTH_UNKNOWN);
    EXPECT_EQ(ostra_is_zelssd("VT-SSD 512G", data), 1);

    // Cleared so that the checks below cannot pass on bytes left from the SATA drive.
    std::memset(data, 0, sizeof(data));
    ASSERT_EQ(smartOf(kNvme, BUS_NVME, info, data), ST_OK);
    EXPECT_GT(info.attrCount, 0);
    // The NVMe log holds kelvin, where 40 ℃ is 313, so an unconverted value would pass this bound
    // but fail the next.
    EXPECT_GT(info.tempeaure, 0);
    EXPECT_LT(info.tempeaure, 100); // kelvin converted
    // Entries start at byte 2 and are 12 bytes long with the id first.
    EXPECT_EQ(data[2], 1);          // the buffer holds the synthesized table: slot 0 is entry id 1
    EXPECT_EQ(ostra_is_zelssd("Lab NVMe", data), 0);
}

TEST_F(ReadPathLab, FailingSmartCommandsReachTheCaller)
{
    unsigned char data[512] = {};
    SmartInfo info{};
    // smartOf expects both opens to succeed, so the error arises after the open.
    EXPECT_EQ(smartOf(kFrozenSata, BUS_SATA, info, data), ERR_DEVICE);
    EXPECT_EQ(smartOf(kFaultyNvme, BUS_NVME, info, data), ERR_DEVICE);
}

// A query handle reads like any other and cannot write, as a read-only descriptor on Linux; the lab
// counts it as a read-only open.
TEST_F(ReadPathLab, QueryHandleReadsButDoesNotWrite)
{
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(ostra_open_file_readonly(path(kCopySource).c_str(), &h), ST_OK);
    AlignedBuffer buf(4096);
    uint32_t bytes = 0;
    EXPECT_EQ(os_readdiskfile(h, &slot, 0, buf.get(), 4096, &bytes), ST_OK);
    EXPECT_EQ(bytes, 4096u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_writediskfile(h, &slot, 0, buf.get(), 4096, &bytes), ERR_WRITE);
    ::testing::internal::GetCapturedStderr();
    // EBADF is what Linux gives for a write to a descriptor not open for writing.
    EXPECT_EQ(slot, static_cast<uint32_t>(EBADF));
    EXPECT_EQ(ostra_close_file(h), ST_OK);

    lab::DriveActivity activity;
    // Read before the writable open below, so the two counts show how the query handle alone was
    // recorded.
    ASSERT_TRUE(lab::driveActivity(kCopySource, activity));
    EXPECT_EQ(activity.readOnlyOpens, 1u);
    EXPECT_EQ(activity.writableOpens, 0u);
    const DEVICE_HANDLE writable = open(kCopySource);
    // The same request as the refused one, so only the kind of handle decides.
    EXPECT_EQ(os_writediskfile(writable, &slot, 0, buf.get(), 4096, &bytes), ST_OK);
    ASSERT_TRUE(lab::driveActivity(kCopySource, activity));
    EXPECT_EQ(activity.writableOpens, 1u);
}
