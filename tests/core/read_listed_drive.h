/* SPDX-License-Identifier: GPL-3.0-or-later */
// The core's read of the listed drive with this number, its library lines kept off the test's
// output; a failure of the test and an empty read when no listed drive has the number.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "drive.h"

namespace coretest {

inline core::DriveRead readListedDrive(int number, const core::ReadOptions &options = {})
{
    std::vector<DiskInfo> disks;
    int status = ST_OK;
    EXPECT_TRUE(core::listDrives(disks, &status));
    for (const auto &disk : disks) {
        if (disk.diskNumber == number) {
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            core::DriveRead r = core::readDrive(disk, options);
            ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
            return r;
        }
    }
    ADD_FAILURE() << "no drive " << number;
    return {};
}

} // namespace coretest
