// SPDX-License-Identifier: GPL-3.0-or-later
// The command exports end to end against simulated drives of every bus: identify through each
// route, secure erase, TRIM/UNMAP/deallocate, raw write and verified read, NVMe format and sanitize.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lab/lab_drives.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Runs the exported commands on simulated drives and judges them by the bytes the drives hold
// afterwards, not by the status alone. The erase and deallocate tests write a pattern through
// writePattern, run the command, then read back with readSectors and look for zeros or the
// surviving pattern. Drives are picked by number through the fixture's open, so one test can take
// the same steps over direct ATA, direct NVMe and both USB bridges. Where a refused erase is
// tested, the data must still be there.
class CommandsLab : public LabTest {
protected:
    // Fills sectors [first, first + count) with the sector-numbered pattern through the raw export.
    void writePattern(DEVICE_HANDLE h, uint64_t first, uint32_t count)
    {
        AlignedBuffer data(count * 512);
        ASSERT_EQ(ostra_opsata_set_rwbuf(data.get(), count * 512, first, 0xA55A, 1), ST_OK);
        uint32_t written = 0;
        ASSERT_EQ(ostra_opsata_write_phydiskfile(h, data.get(), static_cast<int>(count * 512), first, &written), ST_OK);
        ASSERT_EQ(written, count * 512);
    }

    // Reports failures with EXPECT because a function that returns a value cannot use ASSERT, so
    // after a failed read the caller still gets count * 512 bytes. The 0 and null arguments read
    // without comparing.
    std::vector<uint8_t> readSectors(DEVICE_HANDLE h, uint64_t first, uint32_t count)
    {
        AlignedBuffer data(count * 512);
        uint32_t read = 0;
        EXPECT_EQ(ostra_opsata_read_phydiskfile(h, data.get(), count * 512, first, 0, nullptr, &read), ST_OK);
        EXPECT_EQ(read, count * 512);
        return std::vector<uint8_t>(data.get(), data.get() + count * 512);
    }

    // Checks the half-open range [from, to), with to cut down to the data's size; an empty range
    // counts as zero. from is not cut down, so it must not lie beyond that end.
    static bool allZero(const std::vector<uint8_t> &data, size_t from = 0, size_t to = SIZE_MAX)
    {
        to = std::min(to, data.size());
        return std::all_of(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(to),
                           [](uint8_t b) { return b == 0; });
    }
};

// First of the drive's last eight sectors, so an erase can be checked at the far end as well as at
// sector 0. A drive of 1048576 bytes has 2048 sectors, which would give 2040.
constexpr uint64_t kLastSectors = kLabDriveBytes / 512 - 8;

// Text that is empty or all spaces gives an empty string: find_last_not_of returns npos, and
// adding 1 wraps it to 0.
std::string trimmed(const std::string &text)
{
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// NVMe identify strings are in reading order and padded with spaces, so unlike the ATA ones they
// need no byte swap.
std::string nvmeString(const uint8_t *identify, int offset, int length)
{
    return trimmed(std::string(reinterpret_cast<const char *>(identify + offset), static_cast<size_t>(length)));
}

} // namespace

TEST_F(CommandsLab, IdentifyThroughEachRoute)
{
    const struct {
        int number;
        int busType;
        bool ata;
        const char *model;
        const char *serial;
    } cases[] = {
        {kSystemSata, BUS_SATA, true, "Lab System SSD", "SYS0001"},
        {kUsbSata, BUS_USB2SATA, true, "Lab USB SATA", "US0003"},
        {kNvme, BUS_NVME, false, "Lab NVMe", "NV0002"},
        {kUsbNvme, BUS_USB2NVME, false, "Lab USB NVMe", "UN0004"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        // The 0xEE fill shows which bytes the command wrote, which the ATA check at byte 512
        // relies on.
        std::vector<uint8_t> buf(4096, 0xEE);
        ASSERT_EQ(ostra_identify_device(c.busType, open(c.number), buf.data(), 4096), ST_OK);
        if (c.ata) {
            // Offsets and lengths here count 16-bit words: the model is words 27-46, bytes 54-93,
            // and the serial number words 10-19.
            EXPECT_EQ(trimmed(ataString(buf.data(), 27, 20)), c.model);
            EXPECT_EQ(trimmed(ataString(buf.data(), 10, 10)), c.serial);
            EXPECT_EQ(buf[512], 0xEE); // ATA identify moves 512 bytes only
        } else {
            EXPECT_EQ(nvmeString(buf.data(), 24, 40), c.model);
            EXPECT_EQ(nvmeString(buf.data(), 4, 20), c.serial);
        }
    }
}

// Each bridge refuses the other bridge's identify, so the bus-type probes can tell them apart.
TEST_F(CommandsLab, IdentifyOverTheOtherBridgeIsRefused)
{
    std::vector<uint8_t> buf(4096, 0);
    EXPECT_EQ(ostra_scsi_nvme_translation_identify_device(open(kUsbSata), buf.data(), 4096), ERR_DEVICE);
    EXPECT_EQ(ostra_scsi_ata_translation_identify_device(open(kUsbNvme), buf.data(), 4096), ERR_DEVICE);
}

// A drive that follows the ATA security rules refuses the erase after SET PASSWORD for the master
// password alone (security stays disabled); with the user password it erases.
TEST_F(CommandsLab, SatSecureEraseNeedsTheUserPassword)
{
    DEVICE_HANDLE h = open(kUsbSata);
    // Both ends of the drive are written, so an erase that stopped early would show.
    writePattern(h, 0, 16);
    writePattern(h, kLastSectors, 8);
    ASSERT_FALSE(allZero(readSectors(h, 0, 16)));

    std::vector<uint8_t> buffer(512, 0);
    ASSERT_EQ(ostra_scsi_ata_translation_security_set_password(h, buffer.data(), 512), ST_OK);
    ASSERT_EQ(ostra_scsi_ata_translation_security_erase_perpare(h, buffer.data(), 512), ST_OK);
    EXPECT_EQ(ostra_scsi_ata_translation_security_erase_unit(h, buffer.data(), 512), ERR_DEVICE);
    EXPECT_FALSE(allZero(readSectors(h, 0, 16)));

    // Filled with ones so that the zero check after the next call proves the export built the
    // block itself.
    buffer.assign(512, 0xFF);
    ASSERT_EQ(ostra_scsi_ata_translation_security_user(h, 0xF1, buffer.data(), 512, 30), ST_OK);
    EXPECT_TRUE(allZero(buffer)) << "the user password's block: identifier 0, empty password";
    // The prepare is sent again because it must come directly before the erase it allows.
    ASSERT_EQ(ostra_scsi_ata_translation_security_erase_perpare(h, buffer.data(), 512), ST_OK);
    ASSERT_EQ(ostra_scsi_ata_translation_security_user(h, 0xF4, buffer.data(), 512, 60), ST_OK);
    EXPECT_TRUE(allZero(readSectors(h, 0, 16)));
    EXPECT_TRUE(allZero(readSectors(h, kLastSectors, 8)));

    // Only the three commands that take the password block, and a positive wait.
    EXPECT_EQ(ostra_scsi_ata_translation_security_user(h, 0xF2, buffer.data(), 512, 30), ERR_RANGE);
    // 0xF6 is one of the accepted commands, so the zero wait alone causes this refusal.
    EXPECT_EQ(ostra_scsi_ata_translation_security_user(h, 0xF6, buffer.data(), 512, 0), ERR_RANGE);
}

TEST_F(CommandsLab, AtaSecureEraseNeedsItsPrepareAndAnUnfrozenDrive)
{
    DEVICE_HANDLE h = open(kSystemSata);
    writePattern(h, 0, 8);
    std::vector<uint8_t> buffer(512, 0);
    // The master password (empty) for the erase below; a user password enables security.
    ASSERT_EQ(ostra_opsata_ata_security_set_password(h, buffer.data(), 512), ST_OK);
    std::vector<uint8_t> user(512, 0);
    // Sent as a raw command whose all-zero block has identifier 0, the user password.
    AtaCmd setUser = ataCommand(0xF1);
    ASSERT_EQ(ataOut(h, setUser, user.data(), 512), ST_OK);
    // Both passwords are set by now, so what stops this erase is the missing prepare.
    EXPECT_EQ(ostra_opsata_ata_security_erase_unit(h, buffer.data(), 512), ERR_DEVICE);
    EXPECT_FALSE(allZero(readSectors(h, 0, 8)));

    ASSERT_EQ(ostra_opsata_ata_security_erase_perpare(h, buffer.data(), 512), ST_OK);
    ASSERT_EQ(ostra_opsata_ata_security_erase_unit(h, buffer.data(), 512), ST_OK);
    EXPECT_TRUE(allZero(readSectors(h, 0, 8)));

    DEVICE_HANDLE frozen = open(kFrozenSata);
    writePattern(frozen, 0, 8);
    EXPECT_EQ(ostra_opsata_ata_security_set_password(frozen, buffer.data(), 512), ERR_DEVICE);
    EXPECT_EQ(buffer[0], 0x01); // the block stays in the caller's buffer
    EXPECT_FALSE(allZero(readSectors(frozen, 0, 8)));
}

// Sectors 8-15 and 40-43 are deallocated by each route's range command; the rest stays written.
TEST_F(CommandsLab, DeallocatedRangesReadBackAsZeros)
{
    // The lambdas capture nothing, so each converts to the plain function pointer of the table.
    const struct {
        const char *name;
        int number;
        int (*deallocate)(DEVICE_HANDLE h);
    } cases[] = {
        {"ATA TRIM", kSystemSata,
         [](DEVICE_HANDLE h) {
             std::vector<uint8_t> list(512, 0);
             // Start sector, sector count and entry index: the second call fills the next entry
             // without disturbing the first.
             EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 8, 8, 0, 1), ST_OK);
             EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 40, 4, 1, 1), ST_OK);
             return ostra_opsata_ata_data_set_management(h, list.data(), 512);
         }},
        {"SAT TRIM", kUsbSata,
         [](DEVICE_HANDLE h) {
             std::vector<uint8_t> list(512, 0);
             EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 8, 8, 0, 1), ST_OK);
             EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 40, 4, 1, 1), ST_OK);
             return ostra_scsi_ata_translation_data_set_management(h, list.data(), 512);
         }},
        {"NVMe deallocate", kNvme,
         [](DEVICE_HANDLE h) {
             std::vector<uint8_t> ranges(4096, 0);
             EXPECT_EQ(ostra_opnvme_datasetmanagment_Buf(0, ranges.data(), 8, 8, 0), ST_OK);
             EXPECT_EQ(ostra_opnvme_datasetmanagment_Buf(1, ranges.data(), 40, 4, 0), ST_OK);
             return ostra_opnvme_io_datasetmanagement(h, ranges.data(), 4096, 1); // 2 ranges, 0-based
         }},
        {"bridge UNMAP", kUsbNvme,
         [](DEVICE_HANDLE h) {
             std::vector<uint8_t> list(512, 0);
             // The first length leaves out its own two bytes: 6 remaining header bytes plus two
             // 16-byte descriptors make 38, and the descriptors alone 32.
             list[1] = 6 + 2 * 16; // the caller's header: data length, then block descriptor data length
             list[3] = 2 * 16;
             EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(0, list.data(), 8, 8), ST_OK);
             EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(1, list.data(), 40, 4), ST_OK);
             return ostra_scsi_nvme_translation_dateset_management(h, list.data(), 512, 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DEVICE_HANDLE h = open(c.number);
        // Written anew for each route, so zeros found later come from that route's command.
        writePattern(h, 0, 64);
        ASSERT_EQ(c.deallocate(h), ST_OK);
        const std::vector<uint8_t> back = readSectors(h, 0, 64);
        std::vector<uint8_t> expected(64 * 512);
        // Same start sector and pattern arguments as writePattern, so this rebuilds what the drive
        // held before the ranges were cleared.
        ostra_opsata_set_rwbuf(expected.data(), static_cast<uint32_t>(expected.size()), 0, 0xA55A, 1);
        // Ends are exclusive: bytes 4096 to 8191 are sectors 8-15, and bytes 20480 to 22527 are
        // sectors 40-43.
        std::fill(expected.begin() + 8 * 512, expected.begin() + 16 * 512, 0);
        std::fill(expected.begin() + 40 * 512, expected.begin() + 44 * 512, 0);
        EXPECT_EQ(ostra_opsata_compare_buf_data(static_cast<uint32_t>(back.size()), expected.data(), back.data(),
                                                nullptr, nullptr),
                  -1);
    }
}

TEST_F(CommandsLab, RawWriteThenVerifiedRead)
{
    for (int number : {kSystemSata, kNvme, kUsbSata, kUsbNvme}) {
        SCOPED_TRACE(number);
        DEVICE_HANDLE h = open(number);
        const uint64_t first = 2048;
        AlignedBuffer data(8 * 512);
        ostra_opsata_set_rwbuf_logic(data.get(), 8 * 512, 0xC0FFEE00u + static_cast<uint32_t>(number), 0x12345678);
        uint32_t written = 0;
        ASSERT_EQ(ostra_opsata_write_phydiskfile(h, data.get(), 8 * 512, first, &written), ST_OK);
        EXPECT_EQ(written, 8u * 512);

        AlignedBuffer back(8 * 512);
        uint32_t read = 0;
        // The 1 and the expected buffer turn on the comparison inside the read.
        EXPECT_EQ(ostra_opsata_read_phydiskfile(h, back.get(), 8 * 512, first, 1, data.get(), &read), ST_OK);
        EXPECT_EQ(read, 8u * 512);

        // One sector further on, the same expectation no longer holds.
        ::testing::internal::CaptureStderr();
        // This reads sectors 2049-2056 and compares them with the data of 2048-2055. The message
        // goes to standard error, hence the capture just before.
        EXPECT_EQ(ostra_opsata_read_phydiskfile(h, back.get(), 8 * 512, first + 1, 1, data.get(), &read), ERR_VERIFY);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] Verify Fail!!!\n");
    }
}

TEST_F(CommandsLab, NvmeFormatAndSanitizeEraseTheDrive)
{
    DEVICE_HANDLE h = open(kNvme);
    writePattern(h, 0, 8);
    writePattern(h, kLastSectors, 8);
    ASSERT_EQ(ostra_opnvme_admin_formatnvme(h, nullptr, 0), ST_OK);
    EXPECT_TRUE(allZero(readSectors(h, 0, 8)));
    EXPECT_TRUE(allZero(readSectors(h, kLastSectors, 8)));

    // The format left zeros, so the drive must be written again or the next check would pass
    // without a sanitize.
    writePattern(h, 0, 8);
    ASSERT_EQ(ostra_opnvme_admin_sanitize(h, nullptr, 0, 2), ST_OK); // block erase
    EXPECT_TRUE(allZero(readSectors(h, 0, 8)));

    // An action the drive does not offer ends as a device error and erases nothing.
    writePattern(h, 0, 8);
    EXPECT_EQ(ostra_opnvme_admin_sanitize(h, nullptr, 0, 4), ERR_DEVICE); // crypto erase
    EXPECT_FALSE(allZero(readSectors(h, 0, 8)));

    // The bridge's format goes through its tunnel.
    DEVICE_HANDLE bridge = open(kUsbNvme);
    writePattern(bridge, 0, 8);
    std::vector<uint8_t> header(512, 0);
    ASSERT_EQ(ostra_scsi_nvme_translation_format_nvm(bridge, header.data(), 512), ST_OK);
    EXPECT_TRUE(allZero(readSectors(bridge, 0, 8)));
}

TEST_F(CommandsLab, HealthLogThroughBothNvmeRoutes)
{
    // With the fill left in place the temperature would be 0xEEEE, 61166, and fail the upper bound
    // below.
    std::vector<uint8_t> direct(512, 0xEE);
    ASSERT_EQ(ostra_opnvme_admin_getlogpage(open(kNvme), direct.data(), 512), ST_OK);
    std::vector<uint8_t> bridged(512, 0xEE);
    ASSERT_EQ(ostra_scsi_nvme_translation_get_log_page(open(kUsbNvme), bridged.data(), 512), ST_OK);
    // Both are health logs: a composite temperature in kelvin at bytes 1-2.
    for (const auto *log : {&direct, &bridged}) {
        // Low byte first: 0x34 and 0x01 give 52 + 256 = 308 kelvin, about 35 degrees Celsius.
        const int kelvin = (*log)[1] | ((*log)[2] << 8);
        EXPECT_GT(kelvin, 273);
        EXPECT_LT(kelvin, 273 + 100);
    }
}
