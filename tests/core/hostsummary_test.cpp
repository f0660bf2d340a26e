// SPDX-License-Identifier: GPL-3.0-or-later
// The host summary: the processor and memory dumps split into fields as dmidecode writes them, the
// row names of the six tabs, and the workbook read back with a real reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "hostsummary.h"
#include "xlsx_reader.h"

using core::HostSummary;
using core::HostTab;
using core::UiLanguage;
using Texts = std::vector<std::string>;

namespace {

// One installed module as dmidecode 3.4 prints it for an SMBIOS 3.3 machine: the five keys also
// appear inside longer names ("Configured Memory Speed", "Volatile Size", "Logical Size", ...).
std::string installedModule(const std::string &size, const std::string &serial, const std::string &part)
{
    // The longer names carry values of their own, such as 2933 MT/s against the real 3200 and a
    // volatile size of 16 GB whatever size was passed. A split that matched keys inside other
    // names would pick these up and fail the comparison. The blank line at the end closes the
    // piece.
    return "Handle 0x0040, DMI type 17, 92 bytes\nMemory Device\n"
           "\tArray Handle: 0x003F\n\tTotal Width: 64 bits\n\tSize: " +
           size +
           "\n\tForm Factor: SODIMM\n\tLocator: DIMM 0\n\tType: DDR4\n\tSpeed: 3200 MT/s\n"
           "\tManufacturer: Example Memory\n\tSerial Number: " +
           serial + "\n\tAsset Tag: Not Specified\n\tPart Number: " + part +
           "\n\tRank: 1\n\tConfigured Memory Speed: 2933 MT/s\n\tModule Manufacturer ID: Bank 1, Hex 0xCE\n"
           "\tMemory Subsystem Controller Manufacturer ID: Unknown\n\tNon-Volatile Size: None\n"
           "\tVolatile Size: 16 GB\n\tCache Size: None\n\tLogical Size: None\n\n";
}

// An empty slot names every key too.
const std::string kEmptySlot = "Handle 0x0041, DMI type 17, 92 bytes\nMemory Device\n\tSize: No Module Installed\n"
                               "\tSpeed: Unknown\n\tManufacturer: Not Specified\n\tSerial Number: Not Specified\n"
                               "\tPart Number: Not Specified\n\n";

// What precedes the modules in a real dump. The memory array has lines of its own, and none of
// this may be counted as a module.
const std::string kHeader = "# dmidecode 3.4\nGetting SMBIOS data from sysfs.\nSMBIOS 3.3.0 present.\n\n"
                            "Handle 0x003F, DMI type 16, 23 bytes\nPhysical Memory Array\n\tLocation: System Board\n"
                            "\tMaximum Capacity: 64 GB\n\tNumber Of Devices: 4\n\n";

// Taking the array by reference lets N be its real size. At most N - 1 bytes are copied over the
// zeros, so the dump stays terminated even when the text is too long and gets cut.
template <std::size_t N> void setDump(char (&dump)[N], const std::string &text)
{
    std::memset(dump, 0, N);
    std::memcpy(dump, text.data(), std::min<std::size_t>(N - 1, text.size()));
}

// strncpy writes no terminator when the text fills its limit; the zeroed last byte provides it.
template <std::size_t N> void setText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

} // namespace

TEST(HostDumps, MemoryModules)
{
    // count covers the whole dump, while the four texts describe the first module entry.
    struct Case {
        const char *name;
        std::string dump;
        int count;
        const char *size, *serial, *part, *speed;
    };
    // Ten modules with serials 0 to 9 are expected to give a count of 8, so the last two are
    // dropped. Serial 0 in the first entry shows that the surplus does not overwrite the earlier
    // ones.
    std::string ten = kHeader;
    for (int i = 0; i < 10; ++i) {
        ten += installedModule("4 GB", std::to_string(i), "EXM-4G");
    }
    // In the first case the second module follows an empty slot, so empty slots have to be passed
    // over without ending the search. With carriage returns, the value must stop before the \r, or
    // "S" would not compare equal.
    const Case cases[] = {
        {"two modules, two empty slots",
         kHeader + installedModule("16 GB", "0000A1B2", "EXM-16G-3200") + kEmptySlot +
             installedModule("8 GB", "0000C3D4", "EXM-8G-3200") + kEmptySlot,
         2, "16 GB", "0000A1B2", "EXM-16G-3200", "3200 MT/s"},
        {"empty slots only", kHeader + kEmptySlot + kEmptySlot, 0, "", "", "", ""},
        // A piece without a part number is not a module; the next one takes its entry.
        {"a key missing",
         kHeader +
             "Memory Device\n\tSize: 4 GB\n\tSpeed: 1600 MT/s\n\tManufacturer: Old\n\tSerial Number: 11110000\n\n" +
             installedModule("32 GB", "0000E5F6", "EXM-32G"),
         1, "32 GB", "0000E5F6", "EXM-32G", "3200 MT/s"},
        // The keys only inside longer names: no module.
        {"keys inside other names",
         "Memory Device\n\tVolatile Size: 8 GB\n\tConfigured Memory Speed: 2400 MT/s\n\tModule Manufacturer ID: "
         "Bank 1\n\tModule Serial Number Hash: 1\n\tModule Part Number Hint: X\n",
         0, "", "", "", ""},
        {"ten modules", ten, 8, "4 GB", "0", "EXM-4G", "3200 MT/s"},
        {"no dump", "", 0, "", "", "", ""},
        {"carriage returns",
         "Memory Device\r\n\tSize: 2 GB\r\n\tSpeed: 800\r\n\tManufacturer: M\r\n\tSerial Number: S\r\n\tPart "
         "Number: P\r\n",
         1, "2 GB", "S", "P", "800"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = std::make_unique<MemInfo>();
        std::memset(memory.get(), 0x55, sizeof(MemInfo)); // no stale byte may show through
        setDump(memory->dump, c.dump);
        // The count is both returned and stored in the record; the two must agree.
        EXPECT_EQ(core::splitMemoryDump(memory.get()), c.count);
        EXPECT_EQ(memory->count, c.count);
        // With no module found there is no entry to compare, and the filler bytes may still be in
        // place.
        if (c.count > 0) {
            const MemModule &m = memory->modules[0];
            EXPECT_STREQ(m.size, c.size);
            EXPECT_STREQ(m.serial, c.serial);
            EXPECT_STREQ(m.partNumber, c.part);
            EXPECT_STREQ(m.speed, c.speed);
        }
    }
}

TEST(HostDumps, ProcessorCounts)
{
    struct Case {
        const char *name;
        std::string dump;
        std::string cores, threads;
    };
    // Fifteen two-byte characters make 30 bytes. The dump below holds sixteen, 32 bytes, but the
    // field has room for 31 and a terminator. The sixteenth would be split after its first byte,
    // so it has to be dropped whole and 30 bytes remain. The plain digits of the core count fill
    // all 31.
    std::string e15;
    for (int i = 0; i < 15; ++i) {
        e15 += "\xc3\xa9";
    }
    const Case cases[] = {
        {"one processor",
         "Processor Information\n\tCore Count: 8\n\tCore Enabled: 8\n\tThread Count: "
         "16\n\tCharacteristics:\n\t\t64-bit "
         "capable\n",
         "8", "16"},
        // A later, shorter value replaces the earlier one whole.
        {"two processors", "\tCore Count: 16\n\tThread Count: 32\n\n\tCore Count: 8\n\tThread Count: 8\n", "8", "8"},
        {"no counts", "Processor Information\n\tVersion: X\n", "", ""},
        // Cut to the field, never inside a character.
        {"longer than the field",
         "\tCore Count: 0123456789012345678901234567890123456789\n\tThread Count: " + e15 + "\xc3\xa9\n",
         "0123456789012345678901234567890", e15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cpu = std::make_unique<CpuInfo>();
        // The filler is not zero, so a terminator found later must have been written by the split
        // itself.
        std::memset(cpu.get(), 0x55, sizeof(CpuInfo));
        setDump(cpu->dump, c.dump);
        // Where no counts are expected the fields start out cleared, since the filler would
        // otherwise remain if the split leaves them untouched.
        if (c.cores.empty()) {
            std::memset(cpu->coreCount, 0, sizeof cpu->coreCount);
            std::memset(cpu->threadCount, 0, sizeof cpu->threadCount);
        }
        core::splitProcessorDump(cpu.get());
        // Checked for short values too: "8" has to leave a zero in the last byte, not filler. The
        // strings built below need a terminator inside the field.
        EXPECT_EQ(cpu->coreCount[sizeof cpu->coreCount - 1], '\0');
        EXPECT_EQ(cpu->threadCount[sizeof cpu->threadCount - 1], '\0');
        EXPECT_EQ(std::string(cpu->coreCount), c.cores);
        EXPECT_EQ(std::string(cpu->threadCount), c.threads);
    }
}

TEST(HostTabs, LabelsInTheThreeLanguages)
{
    EXPECT_EQ(core::hostTabLabels(HostTab::Computer, UiLanguage::Chinese), Texts({"操作系统", "用户名", "主机名"}));
    EXPECT_EQ(core::hostTabLabels(HostTab::Memory, UiLanguage::Korean),
              Texts({"메모리 모델", "시리얼", "용량", "동작 주파수", "제조사"}));
    // The double space is part of the expected label.
    EXPECT_EQ(core::hostTabLabels(HostTab::IdeController, UiLanguage::Korean).at(3), "드라이버  공급자");
    EXPECT_EQ(core::hostTabLabels(HostTab::Processor, UiLanguage::English),
              Texts({"CPU Model", "Number of Cores", "Frequency", "Number of Processor"}));
    EXPECT_EQ(core::hostTabTitle(HostTab::Bios, UiLanguage::Chinese), "BIOS信息");
    // Labels and values are matched by position, so a tab must have the same number of rows in
    // each language, and as many values even for a summary in which nothing was filled in.
    for (int t = 0; t < core::kHostTabCount; ++t) {
        const auto tab = static_cast<HostTab>(t);
        const std::size_t rows = core::hostTabLabels(tab, UiLanguage::Chinese).size();
        EXPECT_EQ(core::hostTabLabels(tab, UiLanguage::Korean).size(), rows);
        EXPECT_EQ(core::hostTabLabels(tab, UiLanguage::English).size(), rows);
        EXPECT_EQ(core::hostTabValues(HostSummary(), tab).size(), rows);
    }
    // For display, white space is trimmed at the ends and runs inside shrink to one space; a text
    // with nothing else becomes N/A. The workbook below keeps its texts as stored, double spaces
    // included.
    EXPECT_EQ(core::hostDisplayText("  Example \t Board  "), "Example Board");
    EXPECT_EQ(core::hostDisplayText(" \n "), "N/A");
}

TEST(HostTabs, LanguageOfALocale)
{
    // The first four are the values of LC_ALL, LC_MESSAGES, LANG and LANGUAGE, in that order;
    // nullptr stands for a variable that is not set.
    struct Case {
        const char *lcAll, *lcMessages, *lang, *language;
        const char *name;
        UiLanguage ui;
    };
    // LC_ALL outranks LANG, so ko_KR wins over zh_CN. Codeset and modifier are cut off:
    // zh_TW.UTF-8@stroke becomes zh_TW. A bare language gets a country, zh becoming zh_CN and the
    // ko of "ko:en" becoming ko_KR. The list in LANGUAGE counts when LANG is C, but not when
    // LC_ALL is C.UTF-8.
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", nullptr, "zh_CN", UiLanguage::Chinese},
        {"ko_KR.UTF-8", nullptr, "zh_CN.UTF-8", nullptr, "ko_KR", UiLanguage::Korean},
        {"", "zh_TW.UTF-8@stroke", "en_US.UTF-8", nullptr, "zh_TW", UiLanguage::Chinese},
        {"C.UTF-8", nullptr, nullptr, "ko:en", "C", UiLanguage::English},
        {nullptr, nullptr, "C", "ko:en", "ko_KR", UiLanguage::Korean},
        {nullptr, nullptr, "zh", nullptr, "zh_CN", UiLanguage::Chinese},
        {nullptr, nullptr, nullptr, nullptr, "C", UiLanguage::English},
        {nullptr, nullptr, "de_DE.UTF-8", nullptr, "de_DE", UiLanguage::English},
    };
    for (const Case &c : cases) {
        const std::string name = core::localeNameFor(c.lcAll, c.lcMessages, c.lang, c.language);
        EXPECT_EQ(name, c.name);
        // Works on the name found above, not on the raw variables. Languages other than Chinese
        // and Korean, such as de_DE, fall back to English.
        EXPECT_EQ(core::languageForLocale(name), c.ui) << name;
    }
}

// Every section, whatever its query returned, with the values as stored.
TEST(HostTabs, Workbook)
{
    auto summary = std::make_unique<HostSummary>();
    const std::u16string os = u"Debian GNU/Linux  12 (bookworm) \U0001F427";
    // The copy brings no terminator along; the name ends at the zeros that a new summary holds
    // behind it.
    std::copy(os.begin(), os.end(), summary->computer.os);
    setText(summary->computer.userName, "tester");
    setText(summary->computer.hostName, "bench-01");
    setText(summary->board.product, "TB-100 Test Board");
    setText(summary->cpu.coreCount, "8");
    // The thread count is what the row for the number of processors shows, row 15 below; the core
    // count goes to row 13.
    setText(summary->cpu.threadCount, "16");
    // The module count is not set, yet the size is expected in row 20: the sheet takes the first
    // entry as it is.
    setText(summary->memory.modules[0].size, "16 GB");
    setText(summary->bios.vendor, "Example Firmware Inc.");
    summary->ide.description = "SATA Controller [AHCI mode]";
    summary->ide.provider = "Linux kernel";
    summary->hasComputer = true;

    char pattern[] = "/tmp/core-host-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/系统信息.xlsx";
    std::string error;
    ASSERT_TRUE(core::hostWorkbook(*summary, UiLanguage::Chinese).save(path, &error)) << error;
    // The reader takes in the file on construction, so the directory can go right away. Removing
    // it before the check also cleans up when reading failed.
    const coretest::Workbook book(path);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(book.ok()) << book.error();

    // A section is its title row, one row per label and a blank row. The computer tab has three
    // labels: title in row 1, labels in 2 to 4, row 5 blank, so the next title is in row 6. The
    // processor's four labels move the memory title from 11 to 17.
    const std::vector<std::pair<int, std::string>> sections{{1, "电脑概况"},  {6, "主板信息"},  {11, "处理器信息"},
                                                            {17, "内存信息"}, {24, "BIOS信息"}, {29, "IDE控制器"}};
    for (const auto &section : sections) {
        const std::string a = "A" + std::to_string(section.first);
        EXPECT_EQ(book.cell(a), section.second);
        EXPECT_EQ(book.cell(a, "bold"), "true");
        EXPECT_EQ(book.cell(a, "color"), "FF000080");
        EXPECT_EQ(book.cell(a, "size"), "12");
        EXPECT_EQ(book.cell(a, "horizontal"), "center");
        EXPECT_EQ(book.cell(a, "vertical"), "center");
        EXPECT_EQ(book.height(section.first), 50.0);
    }
    // Sorted as texts.
    EXPECT_EQ(book.merged(), "A11:B11 A17:B17 A1:B1 A24:B24 A29:B29 A6:B6");
    for (const char *column : {"A", "B"}) {
        const double width = book.width(column); // stored with its padding
        // The stored padding adds less than one unit to the nominal width of 30, hence a range
        // instead of an exact value.
        EXPECT_TRUE(width >= 30 && width < 31) << column;
    }

    // A selection of rows from all six sections. The bytes at the end of the first value are the
    // UTF-8 form of U+1F427, which was stored above as a surrogate pair.
    const std::vector<std::pair<int, std::pair<std::string, std::string>>> rows{
        {2, {"操作系统", "Debian GNU/Linux  12 (bookworm) \xF0\x9F\x90\xA7"}},
        {3, {"用户名", "tester"}},
        {4, {"主机名", "bench-01"}},
        {7, {"主板型号", "TB-100 Test Board"}},
        {13, {"核心数", "8"}},
        {15, {"处理器数量", "16"}},
        {20, {"容量", "16 GB"}},
        {27, {"制造商", "Example Firmware Inc."}},
        {30, {"驱动程序描述", "SATA Controller [AHCI mode]"}},
        {33, {"驱动程序提供商", "Linux kernel"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(book.cell("A" + std::to_string(row.first)), row.second.first);
        EXPECT_EQ(book.cell("B" + std::to_string(row.first)), row.second.second);
        // Sets the label rows apart from the section titles, which are bold.
        EXPECT_EQ(book.cell("A" + std::to_string(row.first), "bold"), "false");
    }
    // Empty values leave their cells empty; the sections of failed queries keep their names.
    EXPECT_EQ(book.cell("A25"), "BIOS版本");
    EXPECT_EQ(book.cell("B25"), "");
    // The blank row between the computer section, which ends in row 4, and the mainboard title in
    // row 6.
    EXPECT_EQ(book.cell("A5"), "");
}

TEST(HostTabs, WorkbookInEnglish)
{
    char pattern[] = "/tmp/core-host-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/host.xlsx";
    std::string error;
    // Nothing was queried for this summary, yet the last label is in row 33 as in the Chinese
    // workbook: the layout depends neither on the data nor on the language.
    ASSERT_TRUE(core::hostWorkbook(HostSummary(), UiLanguage::English).save(path, &error)) << error;
    const coretest::Workbook book(path);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book.cell("A1"), "Computer");
    EXPECT_EQ(book.cell("A15"), "Number of Processor");
    EXPECT_EQ(book.cell("A33"), "Driver Provider");
}

// The operating system's name is UTF-16 in its record: pairs join, a lone surrogate shows as '?',
// the field ends at its terminator or its last unit.
TEST(HostTabs, OperatingSystemNameFromUtf16)
{
    auto summary = std::make_unique<HostSummary>();
    // The escape \xD800 ends before the x, which is no hex digit. That leaves a high surrogate
    // followed by an ordinary letter, and the x must survive beside the '?'. The low surrogate at
    // the end has no partner in front of it.
    const char16_t name[] = u"Debian \U0001F427 \xD800x \xDC00";
    // For an array std::end lies behind the terminator, so it is copied too.
    std::copy(std::begin(name), std::end(name), summary->computer.os);
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Computer).at(0), "Debian \xF0\x9F\x90\xA7 ?x ?");
    // Fills the field to its last unit and leaves no terminator. The result has exactly 200
    // characters, so reading must stop at the size of the field.
    std::fill(std::begin(summary->computer.os), std::end(summary->computer.os), u'a');
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Computer).at(0), std::string(200, 'a'));
}
