// SPDX-License-Identifier: GPL-3.0-or-later
#include "host.h"
#include "text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace core {

namespace {

// Copies value into a record field, cut on a character boundary so that it fits with its
// terminator, and clears the rest of the field.
template <std::size_t N> void setField(char (&field)[N], const std::string &value)
{
    // At most N - 1 bytes are taken, so the last byte of the field stays free for the terminator.
    std::size_t length = std::min<std::size_t>(value.size(), N - 1);
    // value[length] is the first byte that would be dropped. If it is a continuation byte, the cut
    // falls inside a character and moves back to that character's lead byte. With "ab€" (61 62 E2
    // 82 AC) and a field of 5, length goes 4, 3, 2 and "ab" is kept. A value that fits whole never
    // enters the loop.
    while (length > 0 && length < value.size() && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) {
        --length; // do not split a UTF-8 sequence
    }
    // Clearing first supplies the terminator, since memcpy copies none, and removes the tail of a
    // longer earlier value.
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), length);
}

// A dump line "<tab>Name: value" as its name and value; false for a line without a colon.
bool splitField(const std::string &line, std::string *name, std::string *value)
{
    // The first colon divides the line, so a value may contain colons itself.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    *name = trimmedText(line.substr(0, colon));
    *value = line.substr(colon + 1);
    // Just one leading space goes; further blanks belong to the value. The carriage return is
    // dropped for dumps with CRLF line ends, as the caller splits at the newline alone.
    if (!value->empty() && value->front() == ' ') {
        value->erase(0, 1);
    }
    if (!value->empty() && value->back() == '\r') {
        value->pop_back();
    }
    return true;
}

// Returns one piece more than there are separators: "a\n\nb" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// strnlen stops at the end of the array, so a dump that fills it without a terminator is still
// read within bounds.
std::string dumpText(const char *dump, std::size_t size)
{
    return std::string(dump, strnlen(dump, size));
}

} // namespace

void splitProcessorDump(CpuInfo *cpu)
{
    std::string name;
    std::string value;
    for (const std::string &line : split(dumpText(cpu->dump, sizeof cpu->dump), '\n')) {
        if (!splitField(line, &name, &value)) {
            continue;
        }
        // Names must match exactly, case included. A field whose line is missing keeps what it
        // held, which lets fillCpu supply it later if it is empty.
        if (name == "Core Count") {
            setField(cpu->coreCount, value);
        } else if (name == "Thread Count") {
            setField(cpu->threadCount, value);
        }
    }
}

int splitMemoryDump(MemInfo *memory)
{
    memory->count = 0;
    constexpr int kMaxModules = static_cast<int>(sizeof memory->modules / sizeof memory->modules[0]);
    const std::string dump = dumpText(memory->dump, sizeof memory->dump);
    const std::string separator("Memory Device");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The separator is matched anywhere, also inside a longer heading, and is left out of the
    // pieces. The text before the first match becomes a piece too; like the others it counts only
    // if it has all five keys.
    for (std::size_t at = dump.find(separator); at != std::string::npos; at = dump.find(separator, start)) {
        pieces.push_back(dump.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(dump.substr(start));

    for (const std::string &piece : pieces) {
        if (memory->count >= kMaxModules) {
            break;
        }
        // The slot is claimed only by the increment at the end. A rejected section leaves count
        // alone, so the next one writes over the same entry.
        MemModule &module = memory->modules[memory->count];
        unsigned found = 0; // one bit per key
        bool empty = false;
        std::string name;
        std::string value;
        for (const std::string &line : split(piece, '\n')) {
            if (!splitField(line, &name, &value)) {
                continue;
            }
            if (name == "Size") {
                if (value.find("No Module Installed") != std::string::npos) {
                    empty = true;
                    break;
                }
                setField(module.size, value);
                found |= 1u;
            } else if (name == "Serial Number") {
                setField(module.serial, value);
                found |= 2u;
            } else if (name == "Manufacturer") {
                setField(module.manufacturer, value);
                found |= 4u;
            } else if (name == "Speed") {
                setField(module.speed, value);
                found |= 8u;
            } else if (name == "Part Number") {
                setField(module.partNumber, value);
                found |= 16u;
            }
        }
        // 31 is 1 + 2 + 4 + 8 + 16, all five keys seen; a section without a part number reaches 15
        // and is not counted. Demanding all five also means that a counted entry keeps no field
        // from a rejected section.
        if (!empty && found == 31u) {
            ++memory->count;
        }
    }
    return memory->count;
}

// A failed query does not stop the later ones. Its status is only stored here, and
// completeHostSummary turns it into a flag.
void queryHostSummary(HostSummary *summary, const HostSources &sources)
{
    summary->computerStatus = ostraapi_getcomputerinfo(&summary->computer);
    summary->boardStatus = ostraapi_getboardinfo(&summary->board);
    summary->biosStatus = ostraapi_getbiosinfo(&summary->bios);
    summary->cpuStatus = ostraapi_getcpuinfo(&summary->cpu);
    summary->memoryStatus = ostraapi_getmeminfo(&summary->memory);
    completeHostSummary(summary, sources);
}

// The flags come first because fillFromSystemFiles reads them to decide which records need
// filling, and may then raise them.
void completeHostSummary(HostSummary *summary, const HostSources &sources)
{
    summary->hasComputer = summary->computerStatus == 0;
    summary->hasBoard = summary->boardStatus == 0;
    summary->hasBios = summary->biosStatus == 0;
    summary->hasCpu = summary->cpuStatus == 0;
    // Must run before fillFromSystemFiles, which writes the core and thread counts only where they
    // are still empty.
    if (summary->hasCpu) {
        splitProcessorDump(&summary->cpu);
    }
    // The dump is split only after a successful query. A query that succeeds but yields no
    // complete module counts as no memory, which opens the way for fillMemory.
    summary->hasMemory = summary->memoryStatus == 0 && splitMemoryDump(&summary->memory) > 0;
#if defined(_WIN32)
    // /proc and /sys are Linux's; on Windows only a fixture tree is read.
    if (sources.root.empty()) {
        summary->hasIde = false;
        return;
    }
#endif
    fillFromSystemFiles(summary, sources);
    IdeControllerSources ide;
    // With an empty root the paths keep the defaults of IdeControllerSources.
    if (!sources.root.empty()) {
        ide.sysRoot = sources.root + "/sys";
        ide.pciIds = sources.root + "/usr/share/misc/pci.ids";
    }
    ide.kernelRelease = sources.kernelRelease;
    summary->hasIde = queryIdeController(&summary->ide, ide);
}

} // namespace core
