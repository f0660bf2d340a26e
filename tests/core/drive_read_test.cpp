// SPDX-License-Identifier: GPL-3.0-or-later
// The core's drive read on the standard lab, as the program's registry and tarnwell-cli use it.
#include <gtest/gtest.h>

#include "drive.h"
#include "lab/lab_drives.h"

using namespace ostra::testing;

namespace {

class CoreDriveRead : public LabTest {
protected:
    core::DriveRead read(int number, bool withSmart = true)
    {
        std::vector<DiskInfo> disks;
        int status = ST_OK;
        EXPECT_TRUE(core::listDrives(disks, &status));
        for (const auto &disk : disks) {
            if (disk.diskNumber == number) {
                core::ReadOptions options;
                options.withSmart = withSmart;
                ::testing::internal::CaptureStdout();
                core::DriveRead r = core::readDrive(disk, options);
                ::testing::internal::GetCapturedStdout();
                return r;
            }
        }
        ADD_FAILURE() << "no drive " << number;
        return {};
    }
};

} // namespace

TEST_F(CoreDriveRead, EveryBusGivesItsIdentityAndTheDirectBusesTheirRating)
{
    struct Case {
        int number;
        int bus;
        bool smart;
    };
    const Case cases[] = {{kSystemSata, BUS_SATA, true},
                          {kNvme, BUS_NVME, true},
                          {kUsbSata, BUS_USB2SATA, false},
                          {kUsbNvme, BUS_USB2NVME, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const core::DriveRead r = read(c.number);
        EXPECT_TRUE(r.identityKnown);
        EXPECT_EQ(r.ssd.busType, c.bus);
        EXPECT_EQ(r.smartKnown, c.smart);
        EXPECT_FALSE(r.failure.failed()) << r.failure.step << " " << r.failure.status;
        const core::Disk disk = r.record();
        EXPECT_EQ(disk.number, c.number);
        EXPECT_EQ(disk.path, path(c.number));
        EXPECT_EQ(disk.size, kLabDriveBytes);
        EXPECT_FALSE(disk.model.empty());
        EXPECT_EQ(disk.model.back() == ' ', false);
    }
}

TEST_F(CoreDriveRead, WithoutSmartStopsAfterTheIdentity)
{
    const core::DriveRead r = read(kSystemSata, false);
    EXPECT_TRUE(r.identityKnown);
    EXPECT_FALSE(r.smartKnown);
    EXPECT_FALSE(r.failure.failed());
}

TEST(CoreDisk, TrimmedFieldsAndTheSameDrive)
{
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
    b.serial = "T";
    EXPECT_FALSE(a.sameDrive(b));
}
