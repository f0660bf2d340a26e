/* SPDX-License-Identifier: GPL-3.0-or-later */
// The host summary of the system-information page: the library's five host records, the disk
// controller's driver, the fields split out of the processor and memory dumps, the row labels of
// the six tabs in the three interface languages, and the Excel workbook of it all. tarnwell-cli
// writes the same workbook through these functions.
#pragma once

#include <QString>
#include <QStringList>

#include "export/xlsxdocument.h"
#include "locale_rules.h"
#include "ostraAPI.h"
#include "platform/idecontroller.h"

enum class HostTab { Computer = 0, Mainboard, Processor, Memory, Bios, IdeController };
constexpr int kHostTabCount = 6;

struct HostSummary {
    ComputerInfo computer{};
    BoardInfo board{};
    BiosInfo bios{};
    CpuInfo cpu{};
    MemInfo memory{};
    IdeDriverInfo ide;

    bool hasComputer = false;
    bool hasBoard = false;
    bool hasBios = false;
    bool hasCpu = false;
    bool hasMemory = false; // the query succeeded and at least one installed module was found
    bool hasIde = false;

    // What the library's queries returned (0 when they succeeded).
    int computerStatus = -1;
    int boardStatus = -1;
    int biosStatus = -1;
    int cpuStatus = -1;
    int memoryStatus = -1;
};

// Runs the five host queries of the library and the controller lookup, in that order, and splits
// the dumps of the processor and memory records.
void queryHostSummary(HostSummary *summary, const IdeControllerSources &ideSources = IdeControllerSources());
// The same for records that the five queries already filled (with their statuses): the has-flags,
// the split dumps and the controller lookup.
void completeHostSummary(HostSummary *summary, const IdeControllerSources &ideSources = IdeControllerSources());

// Fills coreCount and threadCount from the "Core Count:" and "Thread Count:" lines of the dump
// (a later processor's line replaces an earlier one).
void splitProcessorDump(CpuInfo *cpu);
// Fills the module entries from the dump's "Memory Device" sections and returns their number. A
// section is a module when it names all five of Size, Serial Number, Manufacturer, Speed and Part
// Number and its size is not "No Module Installed"; at most 8 are kept.
int splitMemoryDump(MemInfo *memory);

// The tab's title (its button and its section of the workbook) and its row names.
QString hostTabTitle(HostTab tab, UiLanguage language);
QStringList hostTabLabels(HostTab tab, UiLanguage language);
// The tab's values as the records hold them, one per row name.
QStringList hostTabValues(const HostSummary &summary, HostTab tab);
bool hostTabAvailable(const HostSummary &summary, HostTab tab);
// A value as the page shows it: blanks simplified, "N/A" when nothing is left.
QString hostDisplayText(const QString &value);

// Two columns 30 wide; each tab a merged section title (12-point bold dark blue, centred, 50 high)
// followed by its rows of name and value, a blank row between sections. Values are written as
// stored, whatever the queries returned.
XlsxDocument hostWorkbook(const HostSummary &summary, UiLanguage language);
