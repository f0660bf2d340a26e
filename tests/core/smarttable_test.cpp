// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. table as texts: the cells of a row per bus, the description field, rows outside
// the record, and the clipboard's selection text.
#include <gtest/gtest.h>

#include <cstring>

#include "smarttable.h"
#include "support/smart_attr.h"

using core::SmartTableKind;
using core::TextRow;

using testsupport::smartAttr;

TEST(SmartTable, RowTextsPerBus)
{
    struct Case {
        const char *name;
        int busType;
        uint8_t id;
        uint16_t flags;
        uint8_t value, worst;
        uint64_t raw;
        TextRow texts;
    };
    const Case cases[] = {
        {"sata 10", 1, 0x10, 0x32, 100, 100, 0x1F, {"10", "Name", "0x32", "0x0", "0x64", "0x64", "00 00 00 00 00 1F "}},
        {"sata 0F", 1, 0x0F, 0x0, 0, 0, 0, {"0F", "Name", "0x0", "0x0", "0x0", "0x0", "00 00 00 00 00 00 "}},
        {"sata C2 high flags",
         1,
         0xC2,
         0x1A2B,
         0xFE,
         0x0A,
         0xA1B2C3D4E5F6ull,
         {"C2", "Name", "0x2B", "0x1A", "0xFE", "0xA", "A1 B2 C3 D4 E5 F6 "}},
        {"usb-sata is a sata table",
         2,
         0x05,
         0x33,
         1,
         2,
         0x100,
         {"05", "Name", "0x33", "0x0", "0x1", "0x2", "00 00 00 00 01 00 "}},
        {"nvme C2", 3, 0xC2, 0x32, 7, 7, 0x1F, {"C2", "Name", "00 00 00 00 00 1F "}},
        {"usb-nvme 0F", 4, 0x0F, 0, 0, 0, 0xFF0000000000ull, {"0F", "Name", "FF 00 00 00 00 00 "}},
        {"other bus", 0, 0x10, 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        const SmartAttr a = smartAttr(c.id, "Name", c.flags, c.value, c.worst, c.raw);
        EXPECT_EQ(core::smartRowTexts(a, core::smartTableKind(c.busType)), c.texts) << c.name;
    }
}

// The description is UTF-8, read up to its terminator or the field's end; bytes that are not
// UTF-8 show as U+FFFD, so that a workbook or the page never gets a broken text.
TEST(SmartTable, DescriptionIsUtf8AndBounded)
{
    SmartAttr a = smartAttr(0x09, "通电时间", 0, 0, 0, 0);
    EXPECT_EQ(core::smartRowTexts(a, SmartTableKind::Nvme).at(1), "通电时间");
    std::memset(a.describe, 'x', sizeof a.describe); // no terminator
    EXPECT_EQ(core::smartRowTexts(a, SmartTableKind::Nvme).at(1), std::string(sizeof a.describe, 'x'));
    a = smartAttr(0x09, "A\xFF\xC3(\xE9\x80", 0, 0, 0, 0); // a stray byte, a cut sequence, a truncated one
    EXPECT_EQ(core::smartRowTexts(a, SmartTableKind::Sata).at(1), "A\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SmartTable, RowsOutsideTheRecordAreNotRead)
{
    SmartInfo info{};
    info.attrCount = -3;
    EXPECT_EQ(core::smartTable(info, BUS_SATA).rows.size(), 0u);
    info.attrCount = OSTRA_MAX_SMART_ATTRS + 10;
    EXPECT_EQ(core::smartTable(info, BUS_SATA).rows.size(), static_cast<std::size_t>(OSTRA_MAX_SMART_ATTRS));
    EXPECT_EQ(core::smartTable(info, BUS_SATA).header.size(), 7u);
    EXPECT_TRUE(core::smartTable(info, 0).header.empty());
}

TEST(SmartTable, ClipboardTexts)
{
    EXPECT_EQ(core::smartSelectionText({"a", "b", "c", "d", "e", "f", "g"}, 3), "a b c \nd e f \ng ");
    EXPECT_EQ(core::smartSelectionText({}, 3), "");
    EXPECT_EQ(core::smartTableText({{"01", "x"}, {"02", "y"}}), "01 x \n02 y \n");
}

TEST(SmartTable, ValueTextsGroupDigitsAndCarryTheUnit)
{
    struct Case {
        const char *decimal;
        core::SmartUnit unit;
        const char *separator;
        const char *text;
    };
    const Case cases[] = {
        {"0", core::SmartUnit::None, ",", "0"},
        {"999", core::SmartUnit::None, ",", "999"},
        {"1000", core::SmartUnit::None, ",", "1,000"},
        {"26000", core::SmartUnit::None, ".", "26.000"},
        {"-1234", core::SmartUnit::Celsius, ",", "-1,234 \u2103"},
        {"35", core::SmartUnit::Celsius, ",", "35 \u2103"},
        {"340282366920938463463374607431768211456", core::SmartUnit::Bytes, "\u202F",
         "340\u202F282\u202F366\u202F920\u202F938\u202F463\u202F463\u202F374\u202F607\u202F431\u202F768\u202F211\u202F4"
         "56"
         " B"},
    };
    for (const Case &c : cases) {
        core::SmartValue value;
        value.known = true;
        value.decimal = c.decimal;
        value.unit = c.unit;
        EXPECT_EQ(core::smartValueText(value, c.separator), c.text) << c.decimal;
    }
    EXPECT_EQ(core::smartValueText(core::SmartValue(), ","), "");
}

// The page's and both exports' table: the value columns after the table's own, the threshold
// with its mark only where a threshold that is not 0 is reached.
TEST(SmartTable, ValueTableAddsTheValueAndThresholdColumns)
{
    SmartInfo info{};
    info.attrCount = 3;
    info.attrs[0] = smartAttr(0x05, "Reallocated Sectors Count", 0x33, 10, 10, 500);
    info.attrs[1] = smartAttr(0x09, "Power-On Hours", 0x32, 99, 99, 26000);
    info.attrs[2] = smartAttr(0xC2, "Current Temperature", 0x22, 0, 0, 35); // threshold 0: never marked
    unsigned char thresholds[512] = {};
    const uint8_t table[][2] = {{0x05, 10}, {0xC2, 0}};
    for (int i = 0; i < 2; ++i) {
        thresholds[2 + 12 * i] = table[i][0];
        thresholds[3 + 12 * i] = table[i][1];
    }
    const core::SmartValueTable sata = core::smartValueTable(
        info, BUS_SATA, thresholds, ",", core::smartExportHeader(SmartTableKind::Sata, core::UiLanguage::English));
    EXPECT_EQ(sata.baseColumns, 7u);
    EXPECT_EQ(sata.header.back(), "Threshold");
    ASSERT_EQ(sata.rows.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> tail = {
        {"500", "10 \u26A0"}, {"26,000", ""}, {"35 \u2103", "0"}};
    for (std::size_t r = 0; r < tail.size(); ++r) {
        ASSERT_EQ(sata.rows[r].size(), 9u);
        EXPECT_EQ(sata.rows[r][7], tail[r].first) << r;
        EXPECT_EQ(sata.rows[r][8], tail[r].second) << r;
    }
    EXPECT_TRUE(sata.values[0].atOrBelowThreshold);
    EXPECT_FALSE(sata.values[2].atOrBelowThreshold);

    // Without thresholds no cell is marked; NVMe has the value column only.
    EXPECT_EQ(core::smartValueTable(info, BUS_SATA, nullptr, ",", {"V", "T"}).rows[0][8], "");
    const core::SmartValueTable nvme = core::smartValueTable(
        info, BUS_NVME, thresholds, ",", core::smartExportHeader(SmartTableKind::Nvme, core::UiLanguage::English));
    EXPECT_EQ(nvme.header, (TextRow{"ID", "Description", "RawValue", "Value"}));
    EXPECT_EQ(nvme.rows[1], (TextRow{"09", "Power-On Hours", "00 00 00 00 65 90 ", "26,000"}));
    EXPECT_TRUE(core::smartValueTable(info, 0, thresholds, ",", {"ID", "Value"}).header.empty());
}

// The page's style: decimal identifiers and values, the drive read's raw texts in the value column
// of the rows it has them for; the flags and raw bytes stay hexadecimal.
TEST(SmartTable, DecimalStyleWithRawTexts)
{
    SmartInfo info{};
    info.attrCount = 2;
    info.attrs[0] = smartAttr(0xC2, "Temperature_Celsius", 0x22, 100, 64, 38);
    info.attrs[1] = smartAttr(0x05, "Reallocated_Sector_Ct", 0x33, 10, 10, 500);
    const core::SmartRowStyle decimal{true};
    const core::SmartValueTable sata =
        core::smartValueTable(info, BUS_SATA, nullptr, ",", {}, decimal, {"38 (Min/Max 20/45)"});
    ASSERT_EQ(sata.rows.size(), 2u);
    EXPECT_EQ(sata.rows[0], (TextRow{"194", "Temperature_Celsius", "0x22", "0x0", "100", "64", "00 00 00 00 00 26 ",
                                     "38 (Min/Max 20/45)", ""}));
    EXPECT_EQ(sata.rows[1][0], "5");
    EXPECT_EQ(sata.rows[1][7], "500"); // past the raw texts: the decimal
    // NVMe rows take the identifier's style and keep the decimal value.
    const core::SmartValueTable nvme = core::smartValueTable(info, BUS_NVME, nullptr, ",", {}, decimal, {"x"});
    EXPECT_EQ(nvme.rows[0], (TextRow{"194", "Temperature_Celsius", "00 00 00 00 00 26 ", "38"}));
}

TEST(SmartTable, ExportTextsInEachLanguage)
{
    using core::UiLanguage;
    EXPECT_EQ(core::smartExportHeader(SmartTableKind::Sata, UiLanguage::English),
              (TextRow{"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data", "Value",
                       "Threshold"}));
    EXPECT_EQ(core::smartExportHeader(SmartTableKind::Nvme, UiLanguage::Chinese),
              (TextRow{"ID", "描述", "原始值", "数值"}));
    EXPECT_EQ(core::smartExportHeader(SmartTableKind::Sata, UiLanguage::Korean).back(), "임계값");
    EXPECT_TRUE(core::smartExportHeader(SmartTableKind::None, UiLanguage::English).empty());
    EXPECT_EQ(core::smartDriveRow("M", "S", "F", "2027-01-03", UiLanguage::Korean),
              (TextRow{"모델", "M", "일련 번호", "S", "펌웨어 버전", "F", "날짜", "2027-01-03"}));
}
