// SPDX-License-Identifier: GPL-3.0-or-later
// The host summary where dmidecode gives nothing: mainboard, BIOS, processor and memory from the
// fixture trees of a virtual machine, a desktop and a board without DMI tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hostsummary.h"

using core::HostSummary;
using core::HostTab;
using Texts = std::vector<std::string>;

namespace {

core::HostSources fixture(const char *name)
{
    core::HostSources sources;
    sources.root = std::string(TARNWELL_TEST_SOURCE_DIR "/tests/core/fixtures/host/") + name;
    return sources;
}

// Every SMBIOS query failed, as dmidecode does without tables or without the right to read them.
std::unique_ptr<HostSummary> failedQueries()
{
    auto summary = std::make_unique<HostSummary>();
    summary->computerStatus = 0;
    summary->boardStatus = summary->biosStatus = summary->cpuStatus = summary->memoryStatus = ERR_NOT_SUPPORTED;
    return summary;
}

} // namespace

TEST(HostSystemFiles, TabsOfMachinesWithoutTables)
{
    struct Case {
        const char *machine;
        Texts board, bios, cpu, memory;
    };
    const Case cases[] = {
        // A virtual machine names only its product; the memory is counted in online blocks (one
        // of the 17 is offline).
        {"vm",
         {"Standard PC (Q35 + ICH9, 2009)", "", "pc-q35-7.2"},
         {"1.16.2-debian-1.16.2-1", "04/01/2014", "SeaBIOS"},
         {"QEMU Virtual CPU version 2.5+", "4", "2400 MHz", "4"},
         {"", "", "2 GB", "", ""}},
        // Two cores of two threads; the frequency is the cpufreq limit, not the idle 800 MHz; no
        // memory blocks, so the kernel's total.
        {"desktop",
         {"TB-100 Test Board", "", "1.0"},
         {"F12", "11/05/2021", "Example Firmware Inc."},
         {"Example(R) Core(TM) i5-0000 CPU @ 3.10GHz", "2", "4200 MHz", "4"},
         {"", "", "15936 MB", "", ""}},
        // No DMI at all: mainboard and BIOS stay unavailable; the 32-bit ARM model line.
        {"arm", {}, {}, {"ARMv7 Processor rev 3 (v7l)", "4", "", "4"}, {"", "", "3792 MB", "", ""}},
        {"no-such-tree", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.machine);
        auto summary = failedQueries();
        core::completeHostSummary(summary.get(), fixture(c.machine));
        const std::pair<HostTab, const Texts *> tabs[] = {{HostTab::Mainboard, &c.board},
                                                          {HostTab::Bios, &c.bios},
                                                          {HostTab::Processor, &c.cpu},
                                                          {HostTab::Memory, &c.memory}};
        for (const auto &tab : tabs) {
            SCOPED_TRACE(static_cast<int>(tab.first));
            EXPECT_EQ(core::hostTabAvailable(*summary, tab.first), !tab.second->empty());
            if (!tab.second->empty()) {
                EXPECT_EQ(core::hostTabValues(*summary, tab.first), *tab.second);
            }
        }
        EXPECT_EQ(summary->boardFromSystemFiles, !c.board.empty());
        EXPECT_EQ(summary->memoryFromSystemFiles, !c.memory.empty());
        // The queries' statuses stay what the library said.
        EXPECT_EQ(summary->boardStatus, ERR_NOT_SUPPORTED);
        EXPECT_FALSE(summary->hasIde); // the fixtures have no PCI bus
    }
}

// What dmidecode did answer is kept; only what it left empty is filled.
TEST(HostSystemFiles, AnswersOfTheTablesWin)
{
    auto summary = std::make_unique<HostSummary>();
    summary->computerStatus = summary->boardStatus = summary->biosStatus = summary->cpuStatus = 0;
    summary->memoryStatus = 0;
    std::strcpy(summary->board.product, "Real Board");
    std::strcpy(summary->bios.vendor, "Real Firmware");
    std::strcpy(summary->cpu.version, "Real CPU");
    std::strcpy(summary->cpu.frequency, "3000 MHz");
    std::strcpy(summary->cpu.dump, "Processor Information\n\tCore Count: 6\n"); // no thread count
    std::strcpy(summary->memory.dump, "Memory Device\n\tSize: 8 GB\n\tSerial Number: S\n\tManufacturer: M\n"
                                      "\tSpeed: 3200 MT/s\n\tPart Number: P\n");
    core::completeHostSummary(summary.get(), fixture("desktop"));
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Mainboard), Texts({"Real Board", "", ""}));
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Bios), Texts({"", "", "Real Firmware"}));
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Processor), Texts({"Real CPU", "6", "3000 MHz", "4"}));
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Memory), Texts({"P", "S", "8 GB", "3200 MT/s", "M"}));
    EXPECT_FALSE(summary->boardFromSystemFiles);
    EXPECT_TRUE(summary->cpuFromSystemFiles);
    EXPECT_FALSE(summary->memoryFromSystemFiles);

    // A query that failed after filling its first field keeps that field.
    summary = failedQueries();
    std::strcpy(summary->cpu.version, "Partly Answered CPU");
    core::completeHostSummary(summary.get(), fixture("vm"));
    EXPECT_EQ(core::hostTabValues(*summary, HostTab::Processor), Texts({"Partly Answered CPU", "4", "2400 MHz", "4"}));
}
