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
