// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. rows as decimal values with thresholds and marks, read from lab drives (a healthy
// and a worn SATA drive, an NVMe drive) and from records made up for the edge cases.
#include <gtest/gtest.h>

#include <cstring>

#include "drive.h"
#include "drive_handle.h"
#include "lab/lab_drives.h"
#include "read_listed_drive.h"
#include "smart_values.h"

using namespace ostra::testing;
using ostra::makeLabBackend;
using ostra::setBackendForTesting;

namespace {

// Checks how S.M.A.R.T. records become decimal values, units, thresholds and marks, and which
// buses deliver a threshold table. The fixture tests write a lab description, install a backend
// made from it and read drives through core::listDrives and core::readDrive, or open them by path.
// The later tests fill SmartInfo by hand and need no backend. The numbers here must agree with the
// "number" entries in the lab JSON, because they select a drive both in the list and in the
// PHYSICALDRIVE path.
enum SmartLabDrive { kHealthy = 0, kWorn = 1, kNvmeDrive = 2, kUsbSataDrive = 3 };

// One attribute to be packed into the 512-byte sector. Only the low 48 bits of raw are stored, as
// a slot has six raw bytes.
struct SlotSpec {
    uint8_t id;
    uint8_t value;
    uint64_t raw;
};

// READ DATA of a worn drive: 500 reallocated sectors with the normalised value under its
// threshold, 75 degrees Celsius, 70 % of its life used.
std::vector<uint8_t> wornSmartData()
{
    // The raw value of 194 packs three 16-bit numbers: 75 in the lowest, 20 from bit 16 and 80
    // from bit 32. The row is expected to read "75", so the upper two must not leak into the
    // temperature.
    const SlotSpec slots[] = {{5, 8, 500}, {9, 90, 26000}, {194, 25, 75 | 20ull << 16 | 80ull << 32}, {202, 30, 70}};
    std::vector<uint8_t> data(512, 0);
    data[0] = 0x10;
    // The slots follow a two-byte header and are 12 bytes apart. Within one, the id is at 0, flags
    // from 1, the value at 3, the worst value at 4 and the raw bytes at 5 to 10.
    size_t entry = 2;
    for (const SlotSpec &s : slots) {
        data[entry] = s.id;
        data[entry + 1] = 0x32;
        data[entry + 3] = s.value;
        data[entry + 4] = s.value;
        for (int i = 0; i < 6; ++i) {
            // The lowest byte goes first: 500 is 0x01F4 and is stored as F4 01 00 00 00 00.
            data[entry + 5 + i] = static_cast<uint8_t>(s.raw >> (8 * i));
        }
        entry += 12;
    }
    return data;
}

std::string smartLabJson()
{
    // Thresholds given here replace single entries and leave the other defaults standing. Drive 1
    // does not list attribute 9, yet its row is still expected to have threshold 0.
    return R"({"drives":[
        {"number":0,"bus":"sata","image":"d0.img","sizeBytes":4194304,"model":"Healthy SATA"},
        {"number":1,"bus":"sata","image":"d1.img","sizeBytes":4194304,"model":"Worn SATA","smart":"worn.smart",
         "smartThresholds":{"5":10,"202":10,"194":0}},
        {"number":2,"bus":"nvme","image":"d2.img","sizeBytes":4194304,"model":"Lab NVMe"},
        {"number":3,"bus":"usb-sata","image":"d3.img","sizeBytes":4194304,"model":"USB SATA",
         "smartThresholds":{"5":36}}]})";
}

class SmartValuesLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image goes in before the backend is made, because lab.json refers to it by name.
        lab.write("worn.smart", wornSmartData());
        const std::string file = lab.write("lab.json", smartLabJson());
        ::testing::internal::CaptureStderr();
        setBackendForTesting(makeLabBackend(file.c_str()));
        // Any message about the lab file fails the test here, before its body runs. TearDown still
        // runs after such a failure.
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // This runs before the fixture's members are destroyed, so the backend is unset while the
    // lab's folder object still exists.
    void TearDown() override { setBackendForTesting(nullptr); }

    core::DriveRead read(int number) { return coretest::readListedDrive(number); }

    TempLab lab;
};

// What a row of the table should say: the identifier, the decimal value and unit, the threshold
// (-1: none) and the mark.
struct Expected {
    uint8_t id;
    const char *decimal;
    core::SmartUnit unit;
    int threshold;
    bool mark;
};

void expectRows(const core::DriveRead &r, const std::vector<Expected> &expected)
{
    // A fatal check leaves only this function, so the remaining cases of the calling test still
    // run.
    ASSERT_TRUE(r.smartKnown) << r.failure.step << " " << r.failure.status;
    // A null table stands for unknown thresholds, so the contents of the drive's threshold buffer
    // are not used in that case.
    const auto values = core::smartValues(r.smart, r.ssd.busType, r.thresholdsKnown ? r.smartThresholds : nullptr);
    // Values and attributes run in parallel, one value per attribute. The row found by id below is
    // used as an index into both.
    ASSERT_EQ(values.size(), static_cast<size_t>(r.smart.attrCount));
    for (const Expected &e : expected) {
        SCOPED_TRACE(static_cast<int>(e.id));
        int row = -1;
        for (int i = 0; i < r.smart.attrCount; ++i) {
            if (r.smart.attrs[i].id == e.id) {
                row = i;
                break;
            }
        }
        ASSERT_GE(row, 0);
        const core::SmartValue &v = values[static_cast<size_t>(row)];
        EXPECT_TRUE(v.known);
        EXPECT_EQ(v.decimal, e.decimal);
        EXPECT_EQ(v.unit, e.unit);
        // Zero counts as a threshold that is present; only -1 in the expectation means there is
        // none.
        EXPECT_EQ(v.hasThreshold, e.threshold >= 0);
        if (e.threshold >= 0) {
            EXPECT_EQ(v.threshold, e.threshold);
        }
        EXPECT_EQ(v.atOrBelowThreshold, e.mark);
    }
}

} // namespace

TEST_F(SmartValuesLab, DrivesGiveTheirValuesThresholdsAndMarks)
{
    using core::SmartUnit;
    struct Case {
        int drive;
        bool thresholds;
        std::vector<Expected> rows;
    };
    // On the worn drive, attribute 5 has the normalised value 8 against threshold 10 and is
    // marked, while 202 has 30 against 10 and is not. The raw 500 and 70 play no part in that
    // comparison. For NVMe, one data unit is 512,000 bytes, so 98,765 units give 50567680000.
    const Case cases[] = {
        // The lab's defaults: nothing reaches its threshold.
        {kHealthy,
         true,
         {{5, "0", SmartUnit::None, 10, false},
          {9, "1234", SmartUnit::None, 0, false},
          {177, "31", SmartUnit::None, 5, false},
          {194, "35", SmartUnit::Celsius, 0, false},
          {202, "3", SmartUnit::None, 1, false}}},
        // The lab file's thresholds over the defaults; 202 is worn but above its threshold, and
        // 194 with threshold 0 only informs.
        {kWorn,
         true,
         {{5, "500", SmartUnit::None, 10, true},
          {9, "26000", SmartUnit::None, 0, false},
          {194, "75", SmartUnit::Celsius, 0, false},
          {202, "70", SmartUnit::None, 10, false}}},
        // NVMe: kelvin become degrees Celsius, data units bytes; no thresholds.
        {kNvmeDrive,
         false,
         {{1, "0", SmartUnit::None, -1, false},
          {2, "35", SmartUnit::Celsius, -1, false},
          {5, "2", SmartUnit::None, -1, false},
          {8, "50567680000", SmartUnit::Bytes, -1, false},
          {19, "35", SmartUnit::Celsius, -1, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive);
        const core::DriveRead r = read(c.drive);
        EXPECT_EQ(r.thresholdsKnown, c.thresholds);
        expectRows(r, c.rows);
    }
}

TEST_F(SmartValuesLab, NvmeSensorsTheDriveLacksHaveNoValue)
{
    const core::DriveRead r = read(kNvmeDrive);
    ASSERT_TRUE(r.smartKnown);
    const auto values = core::smartValues(r.smart, r.ssd.busType, nullptr);
    for (int i = 0; i < r.smart.attrCount; ++i) {
        // The row is found by its description. If none matches, the FAIL after the loop keeps the
        // test from passing without having checked anything.
        if (std::strcmp(r.smart.attrs[i].describe, "Temperature Sensor 2 (Kelvin)") == 0) {
            EXPECT_FALSE(values[static_cast<size_t>(i)].known);
            EXPECT_EQ(values[static_cast<size_t>(i)].decimal, "");
            return;
        }
    }
    FAIL() << "no second sensor row";
}

TEST_F(SmartValuesLab, ThresholdsGoOverTheirRoutesAndNowhereElse)
{
    struct Case {
        int drive;
        int bus;
        int status;
        uint8_t firstId;
        uint8_t firstThreshold;
    };
    // USB-SATA through SCSI/ATA translation, with the lab file's threshold for attribute 5.
    const Case cases[] = {{kHealthy, BUS_SATA, ST_OK, 5, 10},
                          {kUsbSataDrive, BUS_USB2SATA, ST_OK, 5, 36},
                          {kNvmeDrive, BUS_NVME, ERR_NOT_SUPPORTED, 0, 0},
                          {kHealthy, BUS_USB2NVME, ERR_NOT_SUPPORTED, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bus);
        core::DriveHandle handle;
        ASSERT_EQ(handle.open(("\\\\.\\PHYSICALDRIVE" + std::to_string(c.drive)).c_str()), ST_OK);
        unsigned char data[512];
        // The fill pattern lets the unsupported cases show that the first byte of the buffer was
        // left alone.
        std::memset(data, 0xEE, sizeof data);
        EXPECT_EQ(ostra_smart_thresholds(c.bus, handle.get(), data, sizeof data), c.status);
        if (c.status == ST_OK) {
            // Bytes 2 and 3 are the id and threshold of the first slot, right after the header.
            EXPECT_EQ(data[2], c.firstId);
            EXPECT_EQ(data[3], c.firstThreshold);
            // A listed attribute with threshold 0 and an unlisted one must stay distinguishable,
            // hence 0 for 194 and -1 for 99.
            EXPECT_EQ(core::smartThreshold(data, 194), 0);
            EXPECT_EQ(core::smartThreshold(data, 99), -1);
        } else {
            EXPECT_EQ(data[0], 0xEE); // nothing read
        }
    }
    core::DriveHandle handle;
    ASSERT_EQ(handle.open("\\\\.\\PHYSICALDRIVE0"), ST_OK);
    // Bus, handle and length are all valid here, so the error can only come from the null buffer.
    EXPECT_EQ(ostra_smart_thresholds(BUS_SATA, handle.get(), nullptr, 512), ERR_NULL_ARG);
}

namespace {

// Fills rawValue but leaves the raw byte array at zero, so the expected decimals in these tests
// depend on rawValue alone.
SmartAttr row(uint8_t id, const char *describe, uint8_t value, uint64_t rawValue)
{
    SmartAttr a{};
    a.id = id;
    a.attribute = value;
    a.rawValue = rawValue;
    // Copying one byte less than the field holds keeps the last zero of the cleared record as
    // terminator, even for a text that is too long.
    std::strncpy(a.describe, describe, sizeof a.describe - 1);
    return a;
}

} // namespace

TEST(SmartValues, EdgeCasesOfRecords)
{
    struct Case {
        const char *name;
        int bus;
        SmartAttr attr;
        const char *decimal;
        bool known;
    };
    // UINT64_MAX units times 512,000 needs 25 digits, so the product must not be computed in 64
    // bits. 263 kelvin less 273 gives -10. A sensor at 0 kelvin counts as absent, whereas zero
    // data units are a real value. The time row has "Temperature" in its name but keeps its 12
    // unconverted.
    const Case cases[] = {
        {"nvme data units beyond 64 bits in bytes", BUS_USB2NVME,
         row(7, "Data Units Read (low 48 bits)", 0, UINT64_MAX), "9444732965739290426880000", true},
        {"nvme zero data units", BUS_NVME, row(8, "Data Units Written (low 48 bits)", 0, 0), "0", true},
        {"nvme below freezing", BUS_NVME, row(2, "Composite Temperature", 0, 263), "-10", true},
        {"nvme sensor absent", BUS_NVME, row(19, "Temperature Sensor 1 (Kelvin)", 0, 0), "", false},
        {"nvme time is not a temperature", BUS_NVME, row(17, "Warning Composite Temperature Time", 0, 12), "12", true},
        {"sata whole raw value", BUS_USB2SATA, row(241, "Total Host Writes (GiB)", 100, 0xA1B2C3D4E5F6ull),
         "177789161760246", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmartInfo info{};
        info.attrCount = 1;
        info.attrs[0] = c.attr;
        const auto values = core::smartValues(info, c.bus, nullptr);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].decimal, c.decimal);
        EXPECT_EQ(values[0].known, c.known);
        EXPECT_FALSE(values[0].hasThreshold);
    }
}

TEST(SmartValues, MarksNeedANonZeroThresholdAtOrAboveTheValue)
{
    unsigned char thresholds[512] = {};
    const uint8_t table[][2] = {{1, 50}, {2, 50}, {3, 0}, {4, 50}};
    for (int i = 0; i < 4; ++i) {
        // The table uses the same 12-byte slots after a two-byte header, here with the threshold
        // straight after the id. The unused slots stay zero.
        thresholds[2 + 12 * i] = table[i][0];
        thresholds[3 + 12 * i] = table[i][1];
    }
    SmartInfo info{};
    info.attrCount = 5;
    // Value 50 against threshold 50 is marked, 51 is not, and 1 is. Row 3 has value 0 and
    // threshold 0, which would pass a plain "at or below" test, so zero has to be excluded
    // separately. Row 9 is low but has no entry in the table.
    info.attrs[0] = row(1, "at", 50, 0);
    info.attrs[1] = row(2, "above", 51, 0);
    info.attrs[2] = row(3, "informs only", 0, 0);
    info.attrs[3] = row(4, "below", 1, 0);
    info.attrs[4] = row(9, "not listed", 1, 0);
    const auto values = core::smartValues(info, BUS_SATA, thresholds);
    ASSERT_EQ(values.size(), 5u);
    const bool marks[] = {true, false, false, true, false};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(values[i].atOrBelowThreshold, marks[i]) << i;
    }
    EXPECT_FALSE(values[4].hasThreshold);

    // Without thresholds, or for a bus without a table, nothing is marked or listed.
    EXPECT_FALSE(core::smartValues(info, BUS_SATA, nullptr)[0].atOrBelowThreshold);
    EXPECT_TRUE(core::smartValues(info, 0, thresholds).empty());
    info.attrCount = -1;
    EXPECT_TRUE(core::smartValues(info, BUS_SATA, thresholds).empty());
    // A count beyond the record is cut to the maximum and a negative one gives no rows. The
    // attributes never filled in still count as rows, which is why the size equals the maximum and
    // not five.
    info.attrCount = OSTRA_MAX_SMART_ATTRS + 5;
    EXPECT_EQ(core::smartValues(info, BUS_SATA, thresholds).size(), static_cast<size_t>(OSTRA_MAX_SMART_ATTRS));
}
