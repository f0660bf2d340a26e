/* SPDX-License-Identifier: GPL-3.0-or-later */
// The host summary: the library's five host records, the disk controller's driver and the fields
// split out of the processor and memory dumps. One query for the program's system-information
// page and tarnwell-cli's sysinfo; the result is a plain value.
#pragma once

#include <string>

#include "idecontroller.h"
#include "ostraAPI.h"

namespace core {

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

    // Tabs filled from the system's own files (/proc, /sys) because the SMBIOS query failed or
    // gave nothing for them, as on virtual machines and boards without those tables.
    bool boardFromSystemFiles = false;
    bool biosFromSystemFiles = false;
    bool cpuFromSystemFiles = false;
    bool memoryFromSystemFiles = false;

    // What the library's queries returned (0 when they succeeded).
    int computerStatus = -1;
    int boardStatus = -1;
    int biosStatus = -1;
    int cpuStatus = -1;
    int memoryStatus = -1;
};

// Where the host summary reads the system's own files: root holds proc/, sys/ and
// usr/share/misc/pci.ids; empty for the running system. Tests point it at fixture trees.
struct HostSources {
    std::string root;
    std::string kernelRelease; // for a controller driver without a version; empty: the running kernel's
};

// Runs the five host queries of the library and the controller lookup, in that order, and splits
// the dumps of the processor and memory records.
void queryHostSummary(HostSummary *summary, const HostSources &sources = HostSources());
// The same for records that the five queries already filled (with their statuses): the has-flags,
// the split dumps, the tabs the tables left empty filled from the system's files
// (fillFromSystemFiles) and the controller lookup.
void completeHostSummary(HostSummary *summary, const HostSources &sources = HostSources());

// Where the mainboard, BIOS, processor or memory record is empty (its query failed or gave no
// text), fills it from the system's files: mainboard and BIOS from sys/class/dmi/id (the board's
// names, else the product's), the processor from proc/cpuinfo and the cpufreq limits, the memory
// size from the online blocks of sys/devices/system/memory, else proc/meminfo. Sets the has- and
// FromSystemFiles flags of what it filled; fields the queries gave are kept.
void fillFromSystemFiles(HostSummary *summary, const HostSources &sources = HostSources());

// Fills coreCount and threadCount from the "Core Count:" and "Thread Count:" lines of the dump
// (a later processor's line replaces an earlier one).
void splitProcessorDump(CpuInfo *cpu);
// Fills the module entries from the dump's "Memory Device" sections and returns their number. A
// section is a module when it names all five of Size, Serial Number, Manufacturer, Speed and Part
// Number and its size is not "No Module Installed"; at most 8 are kept.
int splitMemoryDump(MemInfo *memory);

} // namespace core
