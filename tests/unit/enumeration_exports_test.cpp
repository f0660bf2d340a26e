// SPDX-License-Identifier: GPL-3.0-or-later
// The enumeration and volume exports over the backend's enumeration answers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ostraAPI.h"
#include "platform/enumeration.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Checks the exports that list disks and volumes, using drives, volumes and a system disk number
// set directly on the recording backend. The number of the system disk is remembered for the whole
// process once it has been found, so the fixture forgets it before and after each test. The output
// list is filled with a marker byte beforehand, which lets tests see where the exports stopped
// writing.
class Enumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec = &RecordingBackend::install();
        // Without this, a system disk number cached by an earlier test would hide the lookup that
        // this test sets up.
        resetSystemDiskForTesting();
        std::memset(list, 0xCC, sizeof(list));
    }
    void TearDown() override
    {
        resetSystemDiskForTesting();
        RecordingBackend::uninstall();
    }

    // Builds a drive entry whose path follows from its number. The default size is 512000 bytes,
    // for tests that do not look at it.
    static DiskEntry disk(int n, uint64_t size = 512ull * 1000)
    {
        return {n, "\\\\.\\PHYSICALDRIVE" + std::to_string(n), size};
    }

    RecordingBackend *rec = nullptr;
    // One entry more than the maximum, so that the array has room for a marker behind a full list.
    DiskInfo list[OSTRA_MAX_DISKS + 1];
    // Starts at -1, so a count of 0 in a test proves that the export wrote it.
    int count = -1;
};

} // namespace

TEST_F(Enumeration, DrivesWithGapsAndTheSystemDiskLeftOut)
{
    // Drive 2 is given before drive 0 and there is no drive 1. The result is sorted by number and
    // has no hole for the missing drive.
    rec->disks = {disk(2, 1000204886016ull), disk(0, 256060514304ull)};
    rec->systemDiskNumber = 0;
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ST_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].diskNumber, 0);
    EXPECT_STREQ(list[0].diskPath, "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(list[0].diskSize, 256060514304ull);
    EXPECT_EQ(list[1].diskNumber, 2);
    EXPECT_STREQ(list[1].diskPath, "\\\\.\\PHYSICALDRIVE2");
    EXPECT_EQ(list[1].diskSize, 1000204886016ull);

    // Leaving out system disk 0 moves drive 2 up to the first entry.
    ASSERT_EQ(ostra_get_alldiskinfo_withoutsys(&count, list), ST_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].diskNumber, 2);
    EXPECT_STREQ(list[0].diskPath, "\\\\.\\PHYSICALDRIVE2");
}

TEST_F(Enumeration, NoDrivesAndNumbersBeyond25)
{
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ST_OK);
    EXPECT_EQ(count, 0);

    // Numbers 0 to 25 are accepted, so 25 stays while 26, 40 and the negative number are dropped
    // without an error.
    rec->disks = {disk(25), disk(26), disk(-1), disk(40)};
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ST_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].diskNumber, 25);
    EXPECT_EQ(list[1].diskNumber, static_cast<int32_t>(0xCCCCCCCC)); // nothing written past the count
}

TEST_F(Enumeration, LongPathsAreCutToTheField)
{
    rec->disks = {{0, "/dev/disk/by-id/an-unusually-long-name-for-a-disk", 1}};
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ST_OK);
    ASSERT_EQ(count, 1);
    // The cut path keeps 31 characters plus a terminating zero, which strlen relies on here.
    EXPECT_EQ(std::strlen(list[0].diskPath), 31u);
}

TEST_F(Enumeration, FailedSystemDiskLookupIsRetriedAndThenCached)
{
    rec->disks = {disk(0), disk(1)};
    rec->systemDiskStatus = ERR_OPEN;
    // The plain listing fails as well when the system disk cannot be found, and both listings set
    // the count to 0 although two drives exist.
    ASSERT_EQ(ostra_get_alldiskinfo(&count, list), ERR_OPEN);
    EXPECT_EQ(count, 0);
    count = -1;
    ASSERT_EQ(ostra_get_alldiskinfo_withoutsys(&count, list), ERR_OPEN);
    EXPECT_EQ(count, 0);
    // A failed lookup leaves -1 and is not cached, so the next listing tries again.
    EXPECT_EQ(systemDiskNumber(), -1);

    rec->systemDiskStatus = 0;
    rec->systemDiskNumber = 1;
    ASSERT_EQ(ostra_get_alldiskinfo_withoutsys(&count, list), ST_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].diskNumber, 0);
    EXPECT_EQ(systemDiskNumber(), 1);

    // Looked up once per process: a later failure of the lookup no longer matters.
    rec->systemDiskStatus = ERR_IOCTL;
    // If the lookup ran again, it would fail or name disk 0. The result still leaves out disk 1,
    // so the cached number was used.
    rec->systemDiskNumber = 0;
    ASSERT_EQ(ostra_get_alldiskinfo_withoutsys(&count, list), ST_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].diskNumber, 0);
}

TEST_F(Enumeration, VolumesOfOneDriveInOrder)
{
    VolumeEntry c{"C", "", 100, 40, 30};
    VolumeEntry e{"E", "", 200, 150, 150};
    VolumeEntry other{"D", "", 1, 1, 1};
    // Each volume is paired with its drive number. Drive 1's volume sits between the two of drive
    // 0, to show that filtering keeps the order.
    rec->volumeList = {{0, c}, {1, other}, {0, e}};
    VolumeInfo vols[OSTRA_MAX_VOLUMES];
    uint32_t n = 99;
    ASSERT_EQ(ostra_get_volumeinfo(0, &n, vols), ST_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(vols[0].volume, "C");
    EXPECT_EQ(vols[0].totalNumberOfBytes, 100u);
    EXPECT_EQ(vols[0].totalNumberOfFreeBytes, 40u);
    EXPECT_EQ(vols[0].freeBytesAvailableToCaller, 30u);
    EXPECT_STREQ(vols[1].volume, "E");

    // A drive without volumes is a success with a count of 0, not an error.
    ASSERT_EQ(ostra_get_volumeinfo(5, &n, vols), ST_OK);
    EXPECT_EQ(n, 0u);

    rec->volumesStatus = ERR_LOGICAL_DRIVES;
    n = 99;
    EXPECT_EQ(ostra_get_volumeinfo(0, &n, vols), ERR_LOGICAL_DRIVES);
}

TEST_F(Enumeration, AtMost26Volumes)
{
    // Thirty volumes on one drive exceed the limit. The call still succeeds, reports 26 and drops
    // the rest.
    for (int i = 0; i < 30; ++i) {
        rec->volumeList.push_back({0, VolumeEntry{"sda" + std::to_string(i + 1), "", 1, 1, 1}});
    }
    VolumeInfo vols[OSTRA_MAX_VOLUMES + 1];
    std::memset(vols, 0xCC, sizeof(vols));
    uint32_t n = 0;
    ASSERT_EQ(ostra_get_volumeinfo(0, &n, vols), ST_OK);
    EXPECT_EQ(n, 26u);
    // The entry behind the last one keeps its marker, so an array of exactly the maximum size is
    // not overrun.
    EXPECT_EQ(static_cast<unsigned char>(vols[26].volume[0]), 0xCC);
}

TEST_F(Enumeration, NullArgumentsAreRefused)
{
    VolumeInfo vols[OSTRA_MAX_VOLUMES];
    uint32_t n = 0;
    // Each call passes one null pointer next to a valid one, so either check failing on its own
    // would be noticed.
    EXPECT_EQ(ostra_get_alldiskinfo(nullptr, list), ERR_NULL_ARG);
    EXPECT_EQ(ostra_get_alldiskinfo_withoutsys(&count, nullptr), ERR_NULL_ARG);
    EXPECT_EQ(ostra_get_volumeinfo(0, nullptr, vols), ERR_NULL_ARG);
    EXPECT_EQ(ostra_get_volumeinfo(0, &n, nullptr), ERR_NULL_ARG);
}
