// SPDX-License-Identifier: GPL-3.0-or-later
// The SMBIOS table as dmidecode text (the Windows host queries): structures built by hand, with the
// fields the records and the system information page read.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostinfo/smbios_text.h"

namespace {

using ostra::hostinfo::SmbiosTable;
using ostra::hostinfo::smbiosText;

// Appends one structure: its formatted area (type, length, handle, then body) and its strings.
void add(std::vector<uint8_t> &table, uint8_t type, uint16_t handle, std::vector<uint8_t> body,
         const std::vector<std::string> &strings)
{
    table.push_back(type);
    table.push_back(static_cast<uint8_t>(4 + body.size()));
    table.push_back(static_cast<uint8_t>(handle));
    table.push_back(static_cast<uint8_t>(handle >> 8));
    table.insert(table.end(), body.begin(), body.end());
    for (const std::string &s : strings) {
        table.insert(table.end(), s.begin(), s.end());
        table.push_back(0);
    }
    if (strings.empty()) {
        table.push_back(0);
    }
    table.push_back(0);
}

// Body bytes (from offset 4) with the given values at their structure offsets.
std::vector<uint8_t> body(std::size_t length, const std::vector<std::pair<std::size_t, uint8_t>> &bytes)
{
    std::vector<uint8_t> b(length - 4, 0);
    for (const auto &[offset, value] : bytes) {
        b[offset - 4] = value;
    }
    return b;
}

SmbiosTable sampleTable()
{
    SmbiosTable t;
    t.major = 3;
    t.minor = 3;
    add(t.structures, 0, 0x0000, body(0x18, {{0x04, 1}, {0x05, 2}, {0x08, 3}}),
        {"Lab BIOS Co.", "1.2.3 ", "01/02/2025"});
    add(t.structures, 2, 0x0002, body(0x0F, {{0x04, 1}, {0x05, 2}, {0x06, 0}, {0x07, 9}}), {"Maker", "Board X1"});
    // One processor: 3000 MHz current, 48 cores and 96 threads (the 3.0 words behind FFh bytes).
    add(t.structures, 4, 0x0004,
        body(0x30, {{0x04, 1},
                    {0x07, 2},
                    {0x10, 3},
                    {0x14, 0x70},
                    {0x15, 0x17},
                    {0x16, 0xB8},
                    {0x17, 0x0B},
                    {0x23, 0xFF},
                    {0x24, 0xFF},
                    {0x25, 0xFF},
                    {0x2A, 48},
                    {0x2C, 48},
                    {0x2E, 96}}),
        {"CPU0", "Lab Chips", "Lab CPU 3000"});
    // A 16 GB module at 3200 MT/s, and an empty slot.
    add(t.structures, 17, 0x0011,
        body(0x28, {{0x0C, 0x00},
                    {0x0D, 0x40},
                    {0x10, 1},
                    {0x11, 2},
                    {0x15, 0x80},
                    {0x16, 0x0C},
                    {0x17, 3},
                    {0x18, 4},
                    {0x19, 0},
                    {0x1A, 5}}),
        {"DIMM0", "BANK 0", "Lab RAM", "SN0001", "LR-16G-3200"});
    add(t.structures, 17, 0x0012, body(0x28, {{0x10, 1}}), {"DIMM1"});
    add(t.structures, 127, 0xFFFE, {}, {});
    return t;
}

TEST(SmbiosText, KeywordsGiveOneLinePerStructure)
{
    const SmbiosTable t = sampleTable();
    const struct {
        const char *keyword;
        const char *text;
    } cases[] = {
        {"bios-vendor", "Lab BIOS Co.\n"},
        {"bios-version", "1.2.3\n"}, // trailing blanks dropped, as dmidecode does
        {"bios-release-date", "01/02/2025\n"},
        {"baseboard-product-name", "Board X1\n"},
        {"baseboard-version", "Not Specified\n"},     // string index 0
        {"baseboard-serial-number", "<BAD INDEX>\n"}, // index past the string set
        {"processor-version", "Lab CPU 3000\n"},
        {"processor-frequency", "3000 MHz\n"},
        {"system-uuid", ""}, // not one of the library's queries
    };
    for (const auto &c : cases) {
        EXPECT_EQ(smbiosText(t, {"-s", c.keyword}), c.text) << c.keyword;
    }
}

TEST(SmbiosText, DumpsCarryTheKeysThePageSplits)
{
    const SmbiosTable t = sampleTable();
    const std::string processor = smbiosText(t, {"-t", "processor"});
    EXPECT_EQ(processor.rfind("SMBIOS 3.3 present.\n\nHandle 0x0004, DMI type 4, 48 bytes\nProcessor Information\n", 0),
              0u)
        << processor;
    EXPECT_NE(processor.find("\tVersion: Lab CPU 3000\n\tMax Speed: 6000 MHz\n\tCurrent Speed: 3000 MHz\n"),
              std::string::npos);
    EXPECT_NE(processor.find("\tCore Count: 48\n\tCore Enabled: 48\n\tThread Count: 96\n"), std::string::npos);

    const std::string memory = smbiosText(t, {"-t", "memory"});
    EXPECT_NE(memory.find("Memory Device\n\tSize: 16 GB\n\tLocator: DIMM0\n\tBank Locator: BANK 0\n"
                          "\tSpeed: 3200 MT/s\n\tManufacturer: Lab RAM\n\tSerial Number: SN0001\n"
                          "\tAsset Tag: Not Specified\n\tPart Number: LR-16G-3200\n"),
              std::string::npos)
        << memory;
    EXPECT_NE(memory.find("Memory Device\n\tSize: No Module Installed\n\tLocator: DIMM1\n"), std::string::npos);
}

TEST(SmbiosText, DamagedTablesEndTheWalkWithoutReadingPastThem)
{
    SmbiosTable t = sampleTable();
    // No structure of the asked type: no text at all (the query then fails as an empty tool output does).
    SmbiosTable biosOnly;
    add(biosOnly.structures, 0, 0, body(0x18, {{0x05, 1}}), {"V1"});
    EXPECT_EQ(smbiosText(biosOnly, {"-t", "memory"}), "");
    // A length past the end, and a string set without its end: what lies before still counts.
    for (const std::size_t cut : {t.structures.size() - 3, std::size_t{10}, std::size_t{0}}) {
        SmbiosTable damaged = t;
        damaged.structures.resize(cut);
        const std::string text = smbiosText(damaged, {"-s", "bios-vendor"});
        EXPECT_TRUE(text.empty() || text == "Lab BIOS Co.\n") << cut;
    }
    std::vector<uint8_t> raw = {0, 3, 3, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_FALSE(ostra::hostinfo::parseRawSmbios(raw.data(), raw.size(), t)); // states more than it holds
    raw = {0, 3, 4, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ostra::hostinfo::parseRawSmbios(raw.data(), raw.size(), t));
    EXPECT_EQ(t.minor, 4);
    EXPECT_TRUE(t.structures.empty());
}

} // namespace
