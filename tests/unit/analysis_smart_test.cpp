// SPDX-License-Identifier: GPL-3.0-or-later
// S.M.A.R.T. analysis against configuration files: rows, temperature, life and health, the NVMe
// conversion, refused configurations, the delivered files and the maker check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ostraAPI.h"
#include "support/library_lines.h"
#include "support/temp_dir.h"

namespace {

// A configuration file in a temporary folder, removed with the fixture.
class SmartAnalysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ostra::testing::makeTempDir("smart-conf");
        // After a fatal failure here gtest skips the test body, so config() is not called with an
        // empty dir_, which would turn its paths into files in the root folder.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // The files go first, since rmdir removes only an empty folder.
        for (const auto &f : files_) {
            std::remove(f.c_str());
        }
        rmdir(dir_.c_str());
    }

    std::string config(const std::string &json)
    {
        // The number of files written so far makes the name, conf0.json, conf1.json and so on, so
        // a test may call this in a loop and earlier paths stay valid until TearDown.
        const std::string path = dir_ + "/conf" + std::to_string(files_.size()) + ".json";
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(json.data(), 1, json.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }

    std::string dir_;
    // Serves both as the list to delete and as the counter behind the file names, so a path must
    // be added once per file written.
    std::vector<std::string> files_;
};

// 512 bytes of ATA S.M.A.R.T. data with attribute slots filled one by one.
struct SataSmart {
    unsigned char bytes[512] = {};
    // Index of the next free slot. Slots of 12 bytes start at byte 2, so 42 of them fit (2 + 42 *
    // 12 = 506); attr() does not check this.
    int next = 0;

    // Fills one slot: id, two flag bytes with the low one first, value, worst, then up to six raw
    // bytes from slot byte 5 on. Missing raw bytes stay 0, surplus ones are dropped, and the last
    // slot byte is not written. The second call, for example, starts at byte 2 + 12 = 14.
    SataSmart &attr(uint8_t id, std::vector<uint8_t> raw, uint8_t value = 100, uint8_t worst = 99,
                    uint16_t flags = 0x0032)
    {
        unsigned char *slot = bytes + 2 + 12 * next++;
        slot[0] = id;
        slot[1] = static_cast<unsigned char>(flags & 0xFF);
        slot[2] = static_cast<unsigned char>(flags >> 8);
        slot[3] = value;
        slot[4] = worst;
        for (std::size_t i = 0; i < raw.size() && i < 6; ++i) {
            slot[5 + i] = raw[i];
        }
        return *this;
    }
};

// For SATA both start and end are included, so 0 to 3 takes four raw bytes and 2 to 2 takes one.
// The NVMe entries further down have an end that is not included. Identifier 194 is listed twice
// on purpose, to read two values out of one slot.
const char *kSataFamily = R"({"normal": [
  {"id": 9, "start": 0, "end": 3, "describe": "Power-On Hours"},
  {"id": 194, "start": 0, "end": 0, "describe": "Current Temperature"},
  {"id": 194, "start": 2, "end": 2, "describe": "Lowest Temperature"},
  {"id": 202, "start": 0, "end": 0, "describe": "SSD Life Left Percent"}
]})";

// Runs the analysis for either bus type with its log lines captured; the error lines go to *err.
int analyseCaptured(int type, unsigned char *buf, SmartInfo &info, const std::string &conf, std::string *err = nullptr)
{
    ostra::testing::LibraryLines lines;
    const int status = ostra_analyse_smart_data_withdescribe(type, buf, &info, conf.c_str(), "normal");
    const std::string errors = lines.takeErrors();
    if (err != nullptr) {
        *err = errors;
    }
    return status;
}

// Every byte is 0x5A, which makes each int 0x5A5A5A5A. Tests of a successful analysis use it to
// show that fields are really written, 0 and -1 included; tests of a refused one compare against a
// copy to show that nothing was.
SmartInfo sentinelInfo()
{
    SmartInfo info;
    std::memset(&info, 0x5A, sizeof(info));
    return info;
}

} // namespace

TEST_F(SmartAnalysis, SataRowsTemperatureLifeAndUnknownIdentifiers)
{
    const std::string conf = config(kSataFamily);
    SataSmart data;
    // Raw bytes are little-endian: 0x10, 0x27 make 0x2710 = 10000. The two 0xEE bytes lie outside
    // the entry's range 0 to 3 and would show up in the value if the range were ignored.
    data.attr(9, {0x10, 0x27, 0, 0, 0xEE, 0xEE}, 100, 100, 0x0032)
        .attr(194, {0x23, 0x00, 0x12, 0x00, 0x40, 0x00}, 65, 40, 0x0022)
        .attr(202, {10})
        .attr(250, {1, 2, 3, 4, 5, 6});
    SmartInfo info = sentinelInfo();
    // The configuration has no family "Q482", so this also goes through the fallback to "normal".
    ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_SATA, data.bytes, &info, conf.c_str(), "Q482"), ST_OK);

    // Four slots give five rows: one for 9, two for 194, one for 202 and one for 250, which is not
    // in the configuration but is still reported.
    ASSERT_EQ(info.attrCount, 5);
    EXPECT_EQ(info.tempeaure, 0x23);
    // The raw byte of this attribute counts life already used, so 10 leaves 100 - 10 = 90.
    EXPECT_EQ(info.remainLife, 90);
    EXPECT_EQ(info.healthState, HEALTH_WELL);

    EXPECT_EQ(info.attrs[0].id, 9);
    EXPECT_EQ(info.attrs[0].rawValue, 10000u); // bytes 0..3 only
    EXPECT_STREQ(info.attrs[0].describe, "Power-On Hours");
    // The same identifier listed twice gives two rows, in configuration order.
    EXPECT_EQ(info.attrs[1].id, 194);
    EXPECT_STREQ(info.attrs[1].describe, "Current Temperature");
    EXPECT_EQ(info.attrs[1].rawValue, 0x23u);
    EXPECT_EQ(info.attrs[1].flagL, 0x22);
    EXPECT_EQ(info.attrs[1].attribute, 65);
    EXPECT_EQ(info.attrs[1].worst, 40);
    EXPECT_EQ(info.attrs[2].id, 194);
    EXPECT_STREQ(info.attrs[2].describe, "Lowest Temperature");
    EXPECT_EQ(info.attrs[2].rawValue, 0x12u);
    EXPECT_EQ(info.attrs[3].id, 202);
    EXPECT_STREQ(info.attrs[4].describe, "Unknown Describe,No Find ID!");
    // Without an entry there is no range to apply, so all six raw bytes make up the value, the
    // first being the lowest.
    EXPECT_EQ(info.attrs[4].rawValue, 0x060504030201u);
    const unsigned char raw[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(info.attrs[4].raw, raw, 6), 0);

    // Rows past attrCount are zero.
    SmartAttr zero{};
    // The structure started out filled with 0x5A, so a zero row here means the analysis cleared
    // it.
    EXPECT_EQ(std::memcmp(&info.attrs[5], &zero, sizeof(zero)), 0);
}

TEST_F(SmartAnalysis, LifeDecidesHealth)
{
    const std::string conf = config(kSataFamily);
    struct Case {
        uint8_t used;
        int remainLife;
        int state;
    };
    // The rows sit on both sides of each limit: 80 left is still 3 and 79 is 2, 60 is still 2 and
    // 59 is 1. Use above 100 is not clamped, so 120 used gives -20.
    const Case cases[] = {{0, 100, 3}, {20, 80, 3}, {21, 79, 2}, {40, 60, 2}, {41, 59, 1}, {120, -20, 1}};
    for (const auto &c : cases) {
        SataSmart data;
        data.attr(202, {c.used});
        SmartInfo info = sentinelInfo();
        ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(data.bytes, &info, conf.c_str(), "normal"), ST_OK);
        // The cast prints the number; a uint8_t would be streamed as a character.
        EXPECT_EQ(info.remainLife, c.remainLife) << int(c.used);
        EXPECT_EQ(info.healthState, c.state) << int(c.used);
        // No slot holds a temperature, and the -1 must replace the filling of the structure.
        EXPECT_EQ(info.tempeaure, -1);
    }
}

TEST_F(SmartAnalysis, WithoutLifeOrAttributesTheStateStaysUnknown)
{
    const std::string conf = config(R"({"normal": [{"id": 9, "start": 0, "end": 3, "describe": "Power-On Hours"}]})");
    SataSmart data;
    // Attribute 202 is present in the data but has no entry in this configuration, so it must not
    // count as life; by its identifier alone it would give 100 - 90 = 10. It still gets a row,
    // which makes two.
    data.attr(202, {90}).attr(9, {1});
    SmartInfo info = sentinelInfo();
    ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(data.bytes, &info, conf.c_str(), "normal"), ST_OK);
    EXPECT_EQ(info.remainLife, -1);
    EXPECT_EQ(info.healthState, HEALTH_UNKNOWN);
    EXPECT_EQ(info.attrCount, 2);

    SataSmart empty;
    // The same info is passed again, so the 0 rows also show that the two from the call before are
    // dropped.
    ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(empty.bytes, &info, conf.c_str(), "normal"), ST_OK);
    EXPECT_EQ(info.attrCount, 0);
    EXPECT_EQ(info.tempeaure, -1);
}

TEST_F(SmartAnalysis, EachEntryServesOneSlotAndAMissingFamilyFallsBackToNormal)
{
    const std::string conf = config(R"({
      "Q482": [{"id": 9, "start": 0, "end": 1, "describe": "maker hours"}],
      "normal": [{"id": 9, "start": 0, "end": 1, "describe": "hours"}]})");
    SataSmart data;
    // Two slots with one identifier but only one entry for it: the first slot uses the entry up.
    // This is the reverse of one slot matched by two entries, which gives two rows.
    data.attr(9, {1}).attr(9, {2});
    SmartInfo info{};
    ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(data.bytes, &info, conf.c_str(), "q482"), ST_OK);
    ASSERT_EQ(info.attrCount, 2);
    EXPECT_STREQ(info.attrs[0].describe, "maker hours"); // family names ignore case
    // The "normal" family has an entry for 9 too, yet it is not consulted: the fallback replaces a
    // family that is absent and does not fill gaps in one that was found.
    EXPECT_STREQ(info.attrs[1].describe, "Unknown Describe,No Find ID!");

    // No family has this name, so the "normal" entry describes the first slot this time.
    ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(data.bytes, &info, conf.c_str(), "X999"), ST_OK);
    EXPECT_STREQ(info.attrs[0].describe, "hours");
}

// Entry keys, like family names, are matched without regard to letter case, in both files.
TEST_F(SmartAnalysis, EntryKeysInAnyLetterCase)
{
    struct Case {
        const char *name;
        int type;
        const char *json;
    };
    // All rows lead to the same result. The NVMe entry carries identifier 202 only so that the
    // checks below can be shared; other tests read the used percentage under 3 or 5.
    const Case cases[] = {
        {"SATA upper case", BUS_SATA,
         R"({"normal": [{"ID": 202, "START": 0, "END": 0, "DESCRIBE": "SSD Life Left Percent"}]})"},
        {"SATA mixed case", BUS_SATA,
         R"({"normal": [{"Id": 202, "Start": 0, "eNd": 0, "Describe": "SSD Life Left Percent"}]})"},
        {"NVMe upper case", BUS_NVME,
         R"({"normal": [{"ID": 202, "OFFSET": 5, "START": 0, "END": 1, "DESCRIBE": "Percentage Used"}]})"},
    };
    SataSmart sata;
    sata.attr(202, {3});
    unsigned char nvmeLog[512] = {};
    nvmeLog[5] = 3; // percentage used
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char buf[512];
        // A fresh copy for each case, because the NVMe analysis overwrites the buffer it is given.
        std::memcpy(buf, c.type == BUS_SATA ? sata.bytes : nvmeLog, sizeof(buf));
        SmartInfo info{};
        std::string err;
        ASSERT_EQ(analyseCaptured(c.type, buf, info, config(c.json), &err), ST_OK);
        // A key that was not recognised would be reported as missing, so stderr has to stay empty.
        EXPECT_EQ(err, "");
        ASSERT_EQ(info.attrCount, 1);
        EXPECT_EQ(info.attrs[0].id, 202);
        // Both the SATA attribute and the NVMe log byte hold 3 % used, hence 100 - 3.
        EXPECT_EQ(info.remainLife, 97);
        EXPECT_EQ(info.healthState, HEALTH_WELL);
    }
}

TEST_F(SmartAnalysis, ManyDuplicatesNeverWritePastTheTable)
{
    std::string json = R"({"normal": [)";
    for (int i = 0; i < 64; ++i) {
        json += std::string(i ? "," : "") + R"({"id": 7, "start": 0, "end": 0, "describe": "seven"})";
    }
    json += "]}";
    const std::string conf = config(json);
    SataSmart data;
    // The first slot matches all 64 entries and fills the table by itself. The other 29 find no
    // entry left and would each add an unknown row, 93 in all, so the limit has to hold for those
    // rows as well.
    for (int s = 0; s < 30; ++s) {
        data.attr(7, {static_cast<uint8_t>(s)});
    }
    SmartInfo info{};
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(ostra_opsata_analyse_smart_data_withconf(data.bytes, &info, conf.c_str(), "normal"), ST_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("more than 64 rows"), std::string::npos);
    EXPECT_EQ(info.attrCount, 64);
}

// Long families are accepted: SATA rows beyond the table are clamped, NVMe entries beyond the 30
// slots the analysis reads are left out; either is said in one warning line.
TEST_F(SmartAnalysis, LongFamiliesAreClampedWithOneWarning)
{
    struct Case {
        int type;
        int entries;
        int rows;
        const char *warning; // nullptr: none
    };
    // The limits count different things. For SATA it is the rows produced, 64 at most. For NVMe it
    // is the entries: 30 are read, 31 to 42 pass with a warning, and a 43rd is refused, because
    // only 42 slots of 12 bytes fit in the 512-byte buffer.
    const Case cases[] = {
        {BUS_SATA, 64, 64, nullptr},
        {BUS_SATA, 65, 64, "more than 64 rows"},
        {BUS_SATA, 100, 64, "more than 64 rows"},
        {BUS_NVME, 30, 30, nullptr},
        {BUS_NVME, 31, 30, "family \"normal\": 31 entries, only the first 30 are read"},
        {BUS_NVME, 42, 30, "family \"normal\": 42 entries, only the first 30 are read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.type == BUS_SATA ? "SATA, " : "NVMe, ") + std::to_string(c.entries) + " entries");
        // SATA: every entry names the one attribute present, so each gives a row. NVMe: one slot each.
        std::string json = R"({"normal": [)";
        for (int i = 0; i < c.entries; ++i) {
            json += i ? "," : "";
            // The NVMe identifiers run from 1 and differ, so each slot of the converted table has
            // an entry of its own. The SATA entries all share identifier 7 so that the single slot
            // multiplies into rows.
            json += c.type == BUS_SATA ? R"({"id": 7, "start": 0, "end": 0, "describe": "seven"})"
                                       : R"({"id": )" + std::to_string(i + 1) +
                                             R"(, "offset": 0, "start": 0, "end": 1, "describe": "x"})";
        }
        json += "]}";
        unsigned char buf[512] = {};
        if (c.type == BUS_SATA) {
            SataSmart data;
            data.attr(7, {1});
            std::memcpy(buf, data.bytes, sizeof(buf));
        }
        SmartInfo info{};
        std::string err;
        ASSERT_EQ(analyseCaptured(c.type, buf, info, config(json), &err), ST_OK);
        EXPECT_EQ(info.attrCount, c.rows);
        if (c.warning == nullptr) {
            EXPECT_EQ(err, "");
        } else {
            // rfind with position 0 can match only at the start of the text, so this checks the
            // prefix of the line.
            EXPECT_EQ(err.rfind("[--ZELWARNING--] ", 0), 0u) << err;
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
            // The search starts behind the first tag and uses the part that warning and error tags
            // share, so a second line of either kind is caught.
            EXPECT_EQ(err.find("[--ZEL", 1), std::string::npos) << "one line only: " << err;
        }
    }
}

TEST_F(SmartAnalysis, NvmeConversionTemperatureAndTheSynthesizedBuffer)
{
    const std::string conf = config(R"({"normal": [
      {"id": 1, "offset": 0, "start": 0, "end": 1, "describe": "Critical Warning"},
      {"id": 2, "offset": 1, "start": 0, "end": 2, "describe": "Composite Temperature"},
      {"id": 3, "offset": 5, "start": 0, "end": 1, "describe": "Percentage Used"},
      {"id": 4, "offset": 32, "start": 0, "end": 6, "describe": "Data Units Read, low 48 bits"}]})");
    unsigned char log[512] = {};
    log[0] = 0x04;
    log[1] = 310 & 0xFF; // 310 K
    log[2] = 310 >> 8;
    log[5] = 7;
    for (int i = 0; i < 16; ++i) {
        log[32 + i] = static_cast<unsigned char>(0x11 * (i + 1));
    }
    log[403] = 'T'; // vendor bytes of the log page are gone after the conversion
    SmartInfo info = sentinelInfo();
    ostra::testing::LibraryLines lines;
    ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_NVME, log, &info, conf.c_str(), "normal"), ST_OK);
    EXPECT_EQ(lines.takeProgress(), "smartinfo->tempeaure:37\nsmartinfo->remainLife:93\n");

    EXPECT_EQ(info.tempeaure, 37);
    EXPECT_EQ(info.remainLife, 93);
    EXPECT_EQ(info.healthState, HEALTH_WARNING); // critical warning 0x04, reliability degraded
    ASSERT_EQ(info.attrCount, 4);
    EXPECT_EQ(info.attrs[0].rawValue, 4u);
    EXPECT_EQ(info.attrs[1].rawValue, 310u);
    EXPECT_EQ(info.attrs[3].rawValue, 0x665544332211u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.attrs[i].id, i + 1);
        EXPECT_EQ(info.attrs[i].flagL | info.attrs[i].flagH | info.attrs[i].attribute | info.attrs[i].worst, 0);
    }

    // The caller's buffer now holds the synthesized table: slot i at 2 + 12 i, the copied log bytes
    // from slot byte 5 on, end - start bytes of them.
    unsigned char expected[512] = {};
    const unsigned char slots[4][12] = {
        {1, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0},
        {2, 0, 0, 0, 0, 310 & 0xFF, 310 >> 8, 0, 0, 0, 0, 0},
        {3, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0},
    };
    for (int i = 0; i < 4; ++i) {
        std::memcpy(expected + 2 + 12 * i, slots[i], 12);
    }
    EXPECT_EQ(std::memcmp(log, expected, sizeof(expected)), 0);
    EXPECT_EQ(ostra_is_zelssd("OTHER", log), 0);
}

TEST_F(SmartAnalysis, NvmeWithoutTemperatureEntryAndWornOut)
{
    const std::string conf = config(R"({"normal": [
      {"id": 5, "offset": 5, "start": 0, "end": 1, "describe": "Percentage Used"}]})");
    unsigned char log[512] = {};
    // The used percentage may go past 100 and is not clamped: 100 - 130 = -30. Byte 0 of the log
    // is 0, so the warning comes from the life alone.
    log[5] = 130;
    SmartInfo info{};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(ostra_opnvme_analyse_smart_data_withconf(log, &info, conf.c_str(), "normal"), ST_OK);
    ::testing::internal::GetCapturedStdout();
    // There is no temperature entry, so the field becomes -1 and not 0 - 273.
    EXPECT_EQ(info.tempeaure, -1);
    EXPECT_EQ(info.remainLife, -30);
    EXPECT_EQ(info.healthState, HEALTH_WARNING);
}

// Any critical-warning bit of the health log makes the drive a warning, however much life is left;
// the rest of the rating stays as the life attribute gives it.
TEST_F(SmartAnalysis, NvmeCriticalWarningRatesTheDriveAWarning)
{
    // No entry reads byte 0, so the critical warning cannot be taken from a row. The analysis has
    // to look at the log itself, and before the conversion overwrites it.
    const std::string conf = config(R"({"normal": [
      {"id": 2, "offset": 1, "start": 0, "end": 2, "describe": "Composite Temperature"},
      {"id": 5, "offset": 5, "start": 0, "end": 1, "describe": "Percentage Used"}]})");
    struct Case {
        const char *name;
        uint8_t criticalWarning;
        int healthState;
    };
    const Case cases[] = {
        {"no warning", 0x00, HEALTH_WELL},         {"spare below threshold", 0x01, HEALTH_WARNING},
        {"temperature", 0x02, HEALTH_WARNING},     {"reliability degraded", 0x04, HEALTH_WARNING},
        {"read-only", 0x08, HEALTH_WARNING},       {"volatile memory backup failed", 0x10, HEALTH_WARNING},
        {"several at once", 0x0C, HEALTH_WARNING},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char log[512] = {};
        log[0] = c.criticalWarning;
        // 300 is 0x012C, bytes 0x2C and 0x01, and gives 300 - 273 = 27 degrees Celsius.
        log[1] = 300 & 0xFF; // 300 K
        log[2] = 300 >> 8;
        log[5] = 2; // 2 % used: 98 % left
        SmartInfo info{};
        ASSERT_EQ(analyseCaptured(BUS_NVME, log, info, conf), ST_OK);
        // Only the state changes with the warning byte; the life of 98 and the temperature are the
        // same in every case.
        EXPECT_EQ(info.healthState, c.healthState);
        EXPECT_EQ(info.remainLife, 98);
        EXPECT_EQ(info.tempeaure, 27);
    }
}

// Raw values at the edge of the 32-bit sum wrap as 32-bit arithmetic does, never overflow.
TEST_F(SmartAnalysis, ExtremeRawValuesWrapInThe32BitSum)
{
    struct Case {
        const char *name;
        int type;
        const char *json;
        int remainLife;
        int healthState;
        int tempeaure;
    };
    // Read as a signed 32-bit number, 0x80000000 is -2147483648. Then 100 minus it passes the
    // upper end and wraps to -2147483548, which is far below 60 and so rates as a warning. For the
    // temperature, 0x80000000 - 273 wraps the other way to 0x7FFFFEEF. Both entries take four
    // bytes: 0 to 3 with the end included for SATA, 0 to 4 without it for NVMe.
    const Case cases[] = {
        {"SATA life of 0x80000000", BUS_SATA,
         R"({"normal": [{"id": 202, "start": 0, "end": 3, "describe": "SSD Life Left Percent"}]})",
         -2147483548 /* 100 - 0x80000000 */, HEALTH_WARNING, -1},
        {"NVMe temperature of 0x80000000 K", BUS_NVME,
         R"({"normal": [{"id": 2, "offset": 1, "start": 0, "end": 4, "describe": "Composite Temperature"}]})", -1,
         HEALTH_UNKNOWN, 0x7FFFFEEF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string conf = config(c.json);
        unsigned char buf[512] = {};
        if (c.type == BUS_SATA) {
            SataSmart data;
            // Raw byte 3 is the highest of the four that the entry reads, so the value is
            // 0x80000000.
            data.attr(202, {0, 0, 0, 0x80});
            std::memcpy(buf, data.bytes, sizeof(buf));
        } else {
            buf[4] = 0x80; // log bytes 1 to 4: 0x80000000
        }
        SmartInfo info{};
        ASSERT_EQ(analyseCaptured(c.type, buf, info, conf), ST_OK);
        EXPECT_EQ(info.remainLife, c.remainLife);
        EXPECT_EQ(info.healthState, c.healthState);
        EXPECT_EQ(info.tempeaure, c.tempeaure);
    }
}

TEST_F(SmartAnalysis, RefusedConfigurationsLeaveEverythingAsItWas)
{
    // Builds a "normal" family of n identical entries, to reach the entry limit without writing it
    // out.
    auto entries = [](int n, const std::string &entry) {
        std::string s = R"({"normal": [)";
        for (int i = 0; i < n; ++i) {
            s += (i ? "," : "") + entry;
        }
        return s + "]}";
    };
    // Has no "offset", which SATA does not need; the same entry under the NVMe type serves as the
    // case of a missing offset.
    const std::string sataEntry = R"({"id": 9, "start": 0, "end": 3, "describe": "x"})";
    const std::string nvmeEntry = R"({"id": 9, "offset": 0, "start": 0, "end": 3, "describe": "x"})";
    struct Case {
        const char *name;
        int type;
        std::string json; // empty: no such file
        const char *message;
    };
    // Each message is only a part of the expected line. Entries are counted from 0, so number 42
    // is the 43rd. The largest end is 5 for SATA, where it is included, and 6 for NVMe, where it
    // is not. Offset 508 with 6 bytes would end at 514, past 512.
    const Case cases[] = {
        {"missing file", BUS_SATA, "", "open conf file: "},
        {"not JSON", BUS_SATA, "{\"normal\": [", "get cJSON_Parse error!"},
        {"no family and no normal", BUS_SATA, R"({"other": []})", "get smarttype : Q482 error, and normal not found!"},
        {"43 NVMe entries", BUS_NVME, entries(43, nvmeEntry), "family \"normal\", entry 42: more than 42 entries"},
        {"family not an array", BUS_SATA, R"({"normal": {"id": 1}})", "not an array"},
        {"missing end", BUS_SATA, R"({"normal": [{"id": 9, "start": 0, "describe": "x"}]})",
         "entry 0: missing \"end\""},
        {"missing offset for NVMe", BUS_NVME, entries(2, sataEntry), "entry 0: missing \"offset\""},
        {"id as text", BUS_SATA, R"({"normal": [{"id": "9", "start": 0, "end": 0, "describe": "x"}]})",
         "\"id\" is not an integer"},
        {"fractional start", BUS_SATA, R"({"normal": [{"id": 9, "start": 0.5, "end": 0, "describe": "x"}]})",
         "\"start\" is not an integer"},
        {"describe not a string", BUS_SATA, R"({"normal": [{"id": 9, "start": 0, "end": 0, "describe": 3}]})",
         "\"describe\" is not a string"},
        {"entry not an object", BUS_SATA, R"({"normal": [7]})", "entry 0: not an object"},
        {"SATA end 6", BUS_SATA, R"({"normal": [{"id": 9, "start": 0, "end": 6, "describe": "x"}]})",
         "\"end\" 6 is outside 0..5"},
        {"NVMe end 7", BUS_NVME, R"({"normal": [{"id": 9, "offset": 0, "start": 0, "end": 7, "describe": "x"}]})",
         "\"end\" 7 is outside 0..6"},
        {"start 6", BUS_SATA, R"({"normal": [{"id": 9, "start": 6, "end": 5, "describe": "x"}]})",
         "\"start\" 6 is outside 0..5"},
        {"id 256", BUS_SATA, R"({"normal": [{"id": 256, "start": 0, "end": 0, "describe": "x"}]})",
         "\"id\" 256 is outside 0..255"},
        {"offset past the log page", BUS_NVME,
         R"({"normal": [{"id": 9, "offset": 508, "start": 0, "end": 6, "describe": "x"}]})",
         "\"offset\" 508 with 6 bytes reaches past the 512-byte log page"},
        {"negative offset", BUS_NVME, R"({"normal": [{"id": 9, "offset": -1, "start": 0, "end": 1, "describe": "x"}]})",
         "\"offset\" -1"},
        {"describe of 216 bytes", BUS_SATA,
         R"({"normal": [{"id": 9, "start": 0, "end": 0, "describe": ")" + std::string(216, 'd') + "\"}]}",
         "\"describe\" has 216 bytes, at most 215 fit"},
        {"second entry bad", BUS_SATA, R"({"normal": [{"id": 9, "start": 0, "end": 0, "describe": "x"}, {}]})",
         "entry 1: missing \"id\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is deliberately not created for the first case, so opening it has to fail.
        const std::string path = c.json.empty() ? dir_ + "/absent.json" : config(c.json);
        SataSmart data;
        data.attr(9, {1, 2, 3});
        unsigned char before[512];
        std::memcpy(before, data.bytes, sizeof(before));
        SmartInfo info = sentinelInfo();
        const SmartInfo untouched = info;
        ::testing::internal::CaptureStderr();
        // The requested family is in none of the files, so the cases with a "normal" family are
        // refused for its content, after the fallback.
        EXPECT_EQ(ostra_analyse_smart_data_withdescribe(c.type, data.bytes, &info, path.c_str(), "Q482"),
                  ERR_NOT_SUPPORTED);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.rfind("[--ZELERR--] ", 0), 0u) << err;
        // Searching from position 1 skips the tag at the start, so a second error line would be
        // found.
        EXPECT_EQ(err.find("[--ZELERR--]", 1), std::string::npos) << "one line only: " << err;
        // Only messages about a particular entry are required to name the file.
        if (!c.json.empty() && std::string(c.message).find("entry") != std::string::npos) {
            EXPECT_NE(err.find(path), std::string::npos) << "names the file: " << err;
        }
        // Neither the result nor the data may be partly changed. In the last case the first entry
        // is good and only the second is bad, so all entries must be checked before any row is
        // written; for NVMe this also has to come before the buffer is converted.
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof(info)), 0);
        EXPECT_EQ(std::memcmp(data.bytes, before, sizeof(before)), 0);
    }
}

TEST_F(SmartAnalysis, DispatcherByBusTypeAndStubs)
{
    const std::string conf = config(kSataFamily);
    unsigned char buf[512] = {};
    SmartInfo info = sentinelInfo();
    const SmartInfo untouched = info;
    // Both USB types are refused here, although the identify analysis accepts BUS_USB2SATA.
    EXPECT_EQ(ostra_analyse_smart_data_withdescribe(BUS_USB2SATA, buf, &info, conf.c_str(), "normal"),
              ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_analyse_smart_data_withdescribe(BUS_USB2NVME, buf, &info, conf.c_str(), "normal"),
              ERR_NOT_SUPPORTED);
    // An unknown bus type returns ST_OK without doing anything; the comparison below covers this
    // call and the two refused ones.
    EXPECT_EQ(ostra_analyse_smart_data_withdescribe(9, buf, &info, conf.c_str(), "normal"), ST_OK);
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof(info)), 0);

    unsigned char src[512], dst[512] = {};
    for (int i = 0; i < 512; ++i) {
        // Multiplying by 7 gives 256 different values before the pattern repeats, so bytes copied
        // to a neighbouring place would be noticed.
        src[i] = static_cast<unsigned char>(i * 7);
    }
    EXPECT_EQ(ostra_opsata_analyse_smart_data(src, dst), ST_OK);
    EXPECT_EQ(std::memcmp(src, dst, 512), 0);
    // Cleared in between, otherwise the second comparison would pass on the bytes left by the
    // first copy.
    std::memset(dst, 0, sizeof(dst));
    EXPECT_EQ(ostra_opnvme_analyse_getlogpage(src, dst), ST_OK);
    EXPECT_EQ(std::memcmp(src, dst, 512), 0);

    // The braces form a list of function pointers, which works only while all these functions
    // share one signature without parameters.
    for (auto stub :
         {ostra_get_smartinfo, ostra_get_smartinfo_sata, ostra_get_smartinfo_nvme, ostra_get_smartinfo_usb2sata,
          ostra_get_smartinfo_usb2nvme, PELORN_GetRandomKey, PELORN_GetResult}) {
        EXPECT_EQ(stub(), ERR_NOT_SUPPORTED);
    }
}

// The files delivered beside the binaries (the tests run where they are copied).
TEST(DeliveredSmartConfig, SataFamiliesRateTemperatureAndLife)
{
    // Both families are checked with the same data, so a change to one of them in the delivered
    // file has to keep the other in step for these attributes.
    for (const char *family : {"Q482", "normal"}) {
        SCOPED_TRACE(family);
        SataSmart data;
        // 0x39, 0x30 is 0x3039 = 12345. Attribute 241 has a 1 in its first and last raw byte, so
        // the value 0x010000000001 comes out only if all six bytes are read. For 194 only the
        // first byte, 41, is the temperature.
        data.attr(9, {0x39, 0x30}).attr(194, {41, 0, 20, 0, 55, 0}).attr(202, {3}).attr(241, {1, 0, 0, 0, 0, 1});
        SmartInfo info{};
        ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_SATA, data.bytes, &info, "./smart_config.json", family),
                  ST_OK);
        // One row per slot: the delivered families must not list any of these identifiers twice.
        ASSERT_EQ(info.attrCount, 4);
        EXPECT_EQ(info.tempeaure, 41);
        EXPECT_EQ(info.remainLife, 97);
        EXPECT_EQ(info.healthState, HEALTH_WELL);
        EXPECT_EQ(info.attrs[0].rawValue, 12345u);
        EXPECT_EQ(info.attrs[3].rawValue, 0x010000000001u);
        for (int i = 0; i < info.attrCount; ++i) {
            // Each identifier used here must have an entry of its own, not the text given to
            // unknown ones.
            EXPECT_STRNE(info.attrs[i].describe, "Unknown Describe,No Find ID!") << int(info.attrs[i].id);
        }
    }
}

// Attribute 194 is the temperature; a drive without it gives it in attribute 190 (first raw byte in
// degrees Celsius), whichever order the slots come in.
TEST(DeliveredSmartConfig, SataTemperatureFrom194OrElse190)
{
    // The first bytes differ, 38 against 41, so the result tells which attribute it was taken
    // from.
    const std::vector<uint8_t> airflow{38, 0, 18, 0, 52, 0};
    const std::vector<uint8_t> current{41, 0, 20, 0, 55, 0};
    struct Case {
        const char *name;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> attrs;
        int tempeaure;
    };
    // The last two rows hold the same attributes in opposite order: 194 has to win both when it
    // comes later and when 190 comes after it.
    const Case cases[] = {
        {"neither", {{9, {1}}}, -1},
        {"only 190", {{9, {1}}, {190, airflow}}, 38},
        {"only 194", {{9, {1}}, {194, current}}, 41},
        {"190 before 194", {{190, airflow}, {194, current}}, 41},
        {"194 before 190", {{194, current}, {190, airflow}}, 41},
    };
    for (const char *family : {"Q482", "normal"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(family) + ", " + c.name);
            SataSmart data;
            for (const auto &a : c.attrs) {
                data.attr(a.first, a.second);
            }
            SmartInfo info{};
            ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_SATA, data.bytes, &info, "./smart_config.json", family),
                      ST_OK);
            EXPECT_EQ(info.tempeaure, c.tempeaure);
            // Attribute 190 keeps its row even when 194 supplies the temperature.
            ASSERT_EQ(info.attrCount, static_cast<int>(c.attrs.size()));
            for (int i = 0; i < info.attrCount; ++i) {
                EXPECT_STRNE(info.attrs[i].describe, "Unknown Describe,No Find ID!") << int(info.attrs[i].id);
            }
        }
    }
}

TEST(DeliveredSmartConfig, NvmeFamilyReadsTheHealthLog)
{
    unsigned char log[512] = {};
    // 0x0138 is 312, and 312 - 273 = 39 degrees Celsius.
    log[1] = 0x38; // 312 K
    log[2] = 0x01;
    log[3] = 100;
    log[4] = 10;
    log[5] = 4;
    const uint64_t dataUnitsRead = 0x0102030405060708ull; // wider than 48 bits
    // Copies the number as it lies in memory, which matches the log's low-byte-first order on a
    // little-endian host. The row takes the first six bytes, 08 07 06 05 04 03, and so reads
    // 0x030405060708.
    std::memcpy(log + 32, &dataUnitsRead, 8);
    log[128] = 0xE8; // 1000 hours
    log[129] = 0x03;
    log[214] = 0x30; // sensor 8: 304 K
    log[215] = 0x01;
    SmartInfo info{};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_NVME, log, &info, "./smart_nvme_config.json", "normal"), ST_OK);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.tempeaure, 39);
    EXPECT_EQ(info.remainLife, 96);
    EXPECT_EQ(info.healthState, HEALTH_WELL);
    // Looks rows up by their text, so the test does not depend on their order in the file. It
    // returns null if there is none, which is why each use is preceded by an ASSERT that ends the
    // test before the pointer is followed.
    auto row = [&](const char *describe) -> const SmartAttr * {
        for (int i = 0; i < info.attrCount; ++i) {
            if (std::strcmp(info.attrs[i].describe, describe) == 0) {
                return &info.attrs[i];
            }
        }
        return nullptr;
    };
    ASSERT_NE(row("Data Units Read (low 48 bits)"), nullptr);
    EXPECT_EQ(row("Data Units Read (low 48 bits)")->rawValue, dataUnitsRead & 0xFFFFFFFFFFFFull);
    ASSERT_NE(row("Power On Hours (low 48 bits)"), nullptr);
    EXPECT_EQ(row("Power On Hours (low 48 bits)")->rawValue, 1000u);
    ASSERT_NE(row("Available Spare"), nullptr);
    EXPECT_EQ(row("Available Spare")->rawValue, 100u);
    ASSERT_NE(row("Temperature Sensor 8 (Kelvin)"), nullptr);
    EXPECT_EQ(row("Temperature Sensor 8 (Kelvin)")->rawValue, 304u);
}

// Every field of the health log that fits six raw bytes has a row that reads it at its offset.
TEST(DeliveredSmartConfig, NvmeFamilyCoversEveryHealthLogField)
{
    struct Field {
        const char *describe;
        int offset;
        int size; // bytes the row takes; the 16-byte counters give their low 48 bits
    };
    // The text must match the delivered file letter for letter. Sensors 1 and 8 stand for the
    // whole run of two-byte sensor fields from 200 to 215.
    const Field fields[] = {
        {"Critical Warning", 0, 1},
        {"Composite Temperature", 1, 2},
        {"Available Spare", 3, 1},
        {"Available Spare Threshold", 4, 1},
        {"Percentage Used", 5, 1},
        {"Endurance Group Critical Warning Summary", 6, 1},
        {"Data Units Read (low 48 bits)", 32, 6},
        {"Data Units Written (low 48 bits)", 48, 6},
        {"Host Read Commands (low 48 bits)", 64, 6},
        {"Host Write Commands (low 48 bits)", 80, 6},
        {"Controller Busy Time (low 48 bits)", 96, 6},
        {"Power Cycles (low 48 bits)", 112, 6},
        {"Power On Hours (low 48 bits)", 128, 6},
        {"Unsafe Shutdowns (low 48 bits)", 144, 6},
        {"Media and Data Integrity Errors (low 48 bits)", 160, 6},
        {"Number of Error Information Log Entries (low 48 bits)", 176, 6},
        {"Warning Composite Temperature Time", 192, 4},
        {"Critical Composite Temperature Time", 196, 4},
        {"Temperature Sensor 1 (Kelvin)", 200, 2},
        {"Temperature Sensor 8 (Kelvin)", 214, 2},
        {"Thermal Management Temperature 1 Transition Count", 216, 4},
        {"Thermal Management Temperature 2 Transition Count", 220, 4},
        {"Total Time For Thermal Management Temperature 1", 224, 4},
        {"Total Time For Thermal Management Temperature 2", 228, 4},
    };
    // Every byte of the log distinct, so that a row at a wrong offset or width reads another value.
    unsigned char log[512];
    for (int i = 0; i < 512; ++i) {
        // The values repeat only after 256 bytes, and the last field ends at 231, so no two bytes
        // within the range of the fields are equal.
        log[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    unsigned char page[512];
    // The analysis works on this copy and rewrites it, while log stays as it was for computing the
    // expected values.
    std::memcpy(page, log, sizeof(page));
    SmartInfo info{};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(ostra_analyse_smart_data_withdescribe(BUS_NVME, page, &info, "./smart_nvme_config.json", "normal"),
              ST_OK);
    ::testing::internal::GetCapturedStdout();
    for (const Field &f : fields) {
        SCOPED_TRACE(f.describe);
        uint64_t expected = 0;
        // Goes from the highest byte down to build a little-endian value. For the temperature,
        // log[1] is 10 and log[2] is 17, which makes 0x110A.
        for (int j = f.size - 1; j >= 0; --j) {
            expected = expected << 8 | log[f.offset + j];
        }
        const SmartAttr *found = nullptr;
        for (int i = 0; i < info.attrCount; ++i) {
            if (std::strcmp(info.attrs[i].describe, f.describe) == 0) {
                found = &info.attrs[i];
            }
        }
        // Ends the test at the first field without a row, since the next line follows the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->rawValue, expected);
    }
}

TEST(MakerCheck, ModelPrefixCompanyNameOrVendorTag)
{
    struct Case {
        const char *name;
        const char *model;
        int offset; // where the text goes in the S.M.A.R.T. data, -1 none
        const char *text;
        int expected;
    };
    // Any one of the three signs is enough. The model must begin with the prefix in the same
    // letter case, and each text counts only at its own offset, so the company name at 401 is not
    // found. "VT" is shorter than the prefix and must simply not match.
    const Case cases[] = {
        {"model prefix", "VT-SSD 512G", -1, "", 1},
        {"other model", "OTHER 512G", -1, "", 0},
        {"company name at 400", "OTHER", 400, "QUARNETIX", 1},
        {"vendor tag at 403", "OTHER", 403, "TEVLAR", 1},
        {"company name one byte off", "OTHER", 401, "QUARNETIX", 0},
        {"short model", "VT", -1, "", 0},
        {"prefix in lower case", "vt-ssd", -1, "", 0},
    };
    for (const auto &c : cases) {
        unsigned char smart[512] = {};
        if (c.offset >= 0) {
            // The terminator is not copied; the bytes behind the text are already 0 from the
            // initialisation.
            std::memcpy(smart + c.offset, c.text, std::strlen(c.text));
        }
        EXPECT_EQ(ostra_is_zelssd(c.model, smart), c.expected) << c.name;
    }
}

// A configuration is parsed once and kept while its file stays as it was: the kept family must
// never outlive a change of the file, nor a refusal be kept for a file that was mended.
TEST_F(SmartAnalysis, AConfigurationRewrittenBetweenCallsIsReadAgain)
{
    const std::string path = config(R"({"normal": [{"id": 9, "start": 0, "end": 3, "describe": "Hours"}]})");
    SataSmart data;
    data.attr(9, {1, 0, 0, 0, 0, 0});
    SmartInfo info{};
    ASSERT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path), ST_OK);
    EXPECT_STREQ(info.attrs[0].describe, "Hours");
    ASSERT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path), ST_OK);
    EXPECT_STREQ(info.attrs[0].describe, "Hours");

    const auto rewrite = [&](const std::string &json) {
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(json.data(), 1, json.size(), f);
        std::fclose(f);
    };
    rewrite(R"({"normal": [{"id": 9, "start": 0, "end": 3, "describe": "Power-On Hours"}]})");
    ASSERT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path), ST_OK);
    EXPECT_STREQ(info.attrs[0].describe, "Power-On Hours");

    rewrite("{ not json");
    std::string err;
    EXPECT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path, &err), ERR_NOT_SUPPORTED);
    EXPECT_NE(err.find("cJSON_Parse"), std::string::npos) << err;
    EXPECT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path, &err), ERR_NOT_SUPPORTED);

    rewrite(R"({"normal": [{"id": 9, "start": 0, "end": 3, "describe": "POH"}]})");
    ASSERT_EQ(analyseCaptured(BUS_SATA, data.bytes, info, path), ST_OK);
    EXPECT_STREQ(info.attrs[0].describe, "POH");
}
