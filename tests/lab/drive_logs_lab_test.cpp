// SPDX-License-Identifier: GPL-3.0-or-later
// Logs and the S.M.A.R.T. verdict of lab drives read back through the exports: the files a lab gives
// as ATA logs (both commands, both directories, page ranges) and NVMe log pages, "smartStatus", and
// a bridge that refuses the 16-byte block.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "platform/osdevice.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// A page whose every byte tells its log and page apart from any other.
std::vector<uint8_t> pages(uint8_t log, size_t count)
{
    std::vector<uint8_t> data(512 * count);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(log ^ (i / 512 * 16) ^ (i % 251));
    }
    return data;
}

class DriveLogsLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        lab.write("devstat", pages(0x04, 3));
        lab.write("xerror", pages(0x03, 2));
        std::vector<uint8_t> summary = pages(0x01, 1);
        summary[452] = 0x2A; // error count
        summary[453] = 0x01;
        lab.write("error", summary);
        nvmeErrors.assign(100, 0);
        for (size_t i = 0; i < nvmeErrors.size(); ++i) {
            nvmeErrors[i] = static_cast<uint8_t>(i + 1);
        }
        lab.write("nvme-errors", nvmeErrors);
        const std::string logs = R"("logs":{"0x04":"devstat","0x03":"xerror","0x01":"error"})";
        const std::string json =
            R"({"drives":[)"
            R"({"number":0,"bus":"sata","image":"d0.img","sizeBytes":1048576,)" +
            logs +
            R"(,"smartStatus":"failing"},)"
            R"({"number":1,"bus":"usb-sata","image":"d1.img","sizeBytes":1048576,)" +
            logs +
            R"(,"smartStatus":"passed"},)"
            R"({"number":2,"bus":"usb-sata","image":"d2.img","sizeBytes":1048576,)" +
            logs +
            R"(,"faults":{"failCommands":["scsi:85"]}},)"
            R"({"number":3,"bus":"nvme","image":"d3.img","sizeBytes":1048576,"logs":{"0x01":"nvme-errors"}},)"
            R"({"number":4,"bus":"usb-nvme","image":"d4.img","sizeBytes":1048576,"logs":{"0x01":"nvme-errors"}},)"
            R"({"number":5,"bus":"sata","image":"d5.img","sizeBytes":1048576}]})";
        const std::string file = lab.write("lab.json", json);
        ::testing::internal::CaptureStderr();
        setBackendForTesting(makeLabBackend(file.c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override
    {
        for (DEVICE_HANDLE h : opened) {
            os_closehandle(h, nullptr);
        }
        setBackendForTesting(nullptr);
    }
    DEVICE_HANDLE open(int number)
    {
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        EXPECT_EQ(os_openhandle(("\\\\.\\PHYSICALDRIVE" + std::to_string(number)).c_str(), &h, nullptr), ST_OK);
        opened.push_back(h);
        return h;
    }

    TempLab lab;
    std::vector<uint8_t> nvmeErrors;
    std::vector<DEVICE_HANDLE> opened;
};

struct AtaRoute {
    const char *name;
    int drive;
    int type;
};

const AtaRoute kAtaRoutes[] = {{"SATA", 0, BUS_SATA}, {"USB-SATA", 1, BUS_USB2SATA}};

uint16_t word(const std::vector<uint8_t> &page, int n)
{
    return static_cast<uint16_t>(page[2 * n] | page[2 * n + 1] << 8);
}

} // namespace

TEST_F(DriveLogsLab, GivenLogsReadBackThroughBothCommandsAndBothRoutes)
{
    const std::vector<uint8_t> devstat = pages(0x04, 3);
    for (const auto &route : kAtaRoutes) {
        SCOPED_TRACE(route.name);
        DEVICE_HANDLE h = open(route.drive);
        std::vector<uint8_t> buf(1024, 0xEE);
        // Pages 1 and 2 by READ LOG EXT.
        ASSERT_EQ(ostra_ata_read_log(route.type, h, 1, 0x04, 1, 2, buf.data(), 1024), ST_OK);
        EXPECT_EQ(buf, std::vector<uint8_t>(devstat.begin() + 512, devstat.end()));
        // The same log from its start by SMART READ LOG.
        ASSERT_EQ(ostra_ata_read_log(route.type, h, 0, 0x04, 0, 1, buf.data(), 512), ST_OK);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 512, devstat.begin()));
        // The summary error log's error count.
        ASSERT_EQ(ostra_ata_read_log(route.type, h, 0, 0x01, 0, 1, buf.data(), 512), ST_OK);
        EXPECT_EQ(buf[452] | buf[453] << 8, 0x012A);

        // Both directories list the given logs by their pages.
        for (int gp = 0; gp <= 1; ++gp) {
            SCOPED_TRACE(gp == 1 ? "GP directory" : "SMART directory");
            std::vector<uint8_t> dir(512, 0xEE);
            ASSERT_EQ(ostra_ata_read_log(route.type, h, gp, 0x00, 0, 1, dir.data(), 512), ST_OK);
            EXPECT_EQ(word(dir, 0), 0x0001);
            EXPECT_EQ(word(dir, 1), 1);
            EXPECT_EQ(word(dir, 2), 0);
            EXPECT_EQ(word(dir, 3), 2);
            EXPECT_EQ(word(dir, 4), 3);
            EXPECT_EQ(word(dir, 0xE0), 0);
        }

        // A log not given, pages past the end, a page high byte past the end: the drive aborts.
        EXPECT_EQ(ostra_ata_read_log(route.type, h, 1, 0x30, 0, 1, buf.data(), 1024), ERR_DEVICE);
        EXPECT_EQ(ostra_ata_read_log(route.type, h, 0, 0xA0, 0, 1, buf.data(), 1024), ERR_DEVICE);
        EXPECT_EQ(ostra_ata_read_log(route.type, h, 1, 0x04, 2, 2, buf.data(), 1024), ERR_DEVICE);
        EXPECT_EQ(ostra_ata_read_log(route.type, h, 1, 0x04, 0x0100, 1, buf.data(), 1024), ERR_DEVICE);
    }
}

TEST_F(DriveLogsLab, ReturnStatusGivesTheLabsVerdict)
{
    const struct {
        const char *name;
        int drive;
        int type;
        int failing;
    } cases[] = {
        {"SATA, failing", 0, BUS_SATA, 1},
        {"USB-SATA, passed", 1, BUS_USB2SATA, 0},
        {"SATA without smartStatus", 5, BUS_SATA, 0},
        {"SATA without smartStatus, through the translation", 5, BUS_USB2SATA, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int failing = -1;
        EXPECT_EQ(ostra_smart_return_status(c.type, open(c.drive), &failing), ST_OK);
        EXPECT_EQ(failing, c.failing);
    }
}

TEST_F(DriveLogsLab, ADriveWithoutLogsAndABridgeWithoutTheSixteenByteBlock)
{
    std::vector<uint8_t> buf(512);
    DEVICE_HANDLE plain = open(5);
    EXPECT_EQ(ostra_ata_read_log(BUS_SATA, plain, 1, 0x00, 0, 1, buf.data(), 512), ERR_DEVICE);
    EXPECT_EQ(ostra_ata_read_log(BUS_SATA, plain, 0, 0x01, 0, 1, buf.data(), 512), ERR_DEVICE);

    // The bridge refuses 85h: READ LOG EXT fails, the 12-byte SMART READ LOG still reads.
    DEVICE_HANDLE bridge = open(2);
    EXPECT_EQ(ostra_ata_read_log(BUS_USB2SATA, bridge, 1, 0x04, 0, 1, buf.data(), 512), ERR_DEVICE);
    EXPECT_EQ(ostra_ata_read_log(BUS_USB2SATA, bridge, 0, 0x04, 0, 1, buf.data(), 512), ST_OK);
    int failing = -1;
    EXPECT_EQ(ostra_smart_return_status(BUS_USB2SATA, bridge, &failing), ST_OK);
    EXPECT_EQ(failing, 0);
}

TEST_F(DriveLogsLab, NvmeErrorLogFileIsAnsweredPaddedWithItsEntryCount)
{
    const struct {
        const char *name;
        int drive;
        int bus;
    } cases[] = {{"NVMe", 3, BUS_NVME}, {"USB-NVMe", 4, BUS_USB2NVME}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DEVICE_HANDLE h = open(c.drive);
        std::vector<uint8_t> buf(256, 0xEE);
        ASSERT_EQ(ostra_nvme_get_log(h, c.bus, 0x01, 0xFFFFFFFF, buf.data(), 256), ST_OK);
        EXPECT_TRUE(std::equal(nvmeErrors.begin(), nvmeErrors.end(), buf.begin()));
        EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 100, buf.end()), std::vector<uint8_t>(156, 0));
        // Shorter than the file: its first bytes.
        std::vector<uint8_t> head(8);
        ASSERT_EQ(ostra_nvme_get_log(h, c.bus, 0x01, 0xFFFFFFFF, head.data(), 8), ST_OK);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), nvmeErrors.begin()));
        // The health log stays the drive's own; a log not there is an error status.
        std::vector<uint8_t> health(512);
        EXPECT_EQ(ostra_nvme_get_log(h, c.bus, 0x02, 0xFFFFFFFF, health.data(), 512), ST_OK);
        EXPECT_EQ(ostra_nvme_get_log(h, c.bus, 0xC7, 0xFFFFFFFF, buf.data(), 256), ERR_DEVICE);
    }
    // 100 bytes are two entries (the second in part): ELPE 1.
    std::vector<uint8_t> id(4096);
    ASSERT_EQ(ostra_opnvme_admin_identify_device(open(3), id.data(), 4096), ST_OK);
    EXPECT_EQ(id[262], 1);
    ASSERT_EQ(ostra_scsi_nvme_translation_identify_device(open(4), id.data(), 4096), ST_OK);
    EXPECT_EQ(id[262], 1);
}
