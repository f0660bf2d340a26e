// SPDX-License-Identifier: GPL-3.0-or-later
// sysinfo [--xlsx FILE]: the host's operating system, user and host name, mainboard, BIOS, processor
// and memory, optionally also written as the program's Excel workbook of the system information.
// Where the SMBIOS tables give nothing, the sections come from /proc and /sys and say so; the
// failed query is still reported.
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "platform.h"
#include "utf8_text.h"

namespace cli {

namespace {

// A raw dmidecode text from a record field: up to its NUL, line feeds and tabs kept, other control
// characters and non-ASCII bytes shown as '?', trailing line feeds dropped.
std::string toolText(const char *field, std::size_t size)
{
    // The size bound lets a field filled to its last byte, without a NUL, be read without running
    // over its end.
    std::string s;
    for (std::size_t i = 0; i < size && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        s.push_back(c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?');
    }
    // Trailing spaces go too, in any mix with line feeds: "8 GB \n" becomes "8 GB". A text of
    // nothing else ends up empty and is later shown as "-".
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}
// Takes the size from the array type, so a caller cannot pass a wrong length; a plain pointer does
// not match this overload and needs the two-argument one.
template <std::size_t N> std::string toolText(const char (&field)[N])
{
    return toolText(field, N);
}

// The words the text output gives a field, by its JSON key.
const char *fieldLabel(const char *key)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"os", "Operating system"}, {"hostName", "Host name"},       {"userName", "User name"},
        {"product", "Product"},     {"serial", "Serial number"},     {"version", "Version"},
        {"vendor", "Vendor"},       {"releaseDate", "Release date"}, {"frequency", "Frequency"},
        {"cores", "Cores"},         {"threads", "Threads"},          {"size", "Size"},
        {"dump", "Details"},
    };
    for (const auto &l : labels) {
        if (std::string(key) == l.first) {
            return l.second;
        }
    }
    return key;
}

// One block of the output, filled once and then walked by either the JSON or the text branch, so
// both show the same fields in the same order. The key names the JSON object and the title heads
// the text block. The pointers are not owned and must outlive the section, which the string
// literals used here do.
struct Section {
    const char *key;
    const char *title;
    Failure failure;
    std::vector<std::pair<const char *, std::string>> fields;
    bool fromSystemFiles = false; // the tables gave nothing; the fields come from /proc and /sys
};

} // namespace

int cmdSysinfo(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad =
            parseArgs("sysinfo", args, {{"xlsx", "FILE", "also write the program's Excel workbook to FILE"}}, parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    if (!parsed.positional.empty()) {
        say("usage: tarnwell-cli sysinfo [--xlsx FILE]");
        return kExitUsage;
    }
    std::string xlsxPath;
    if (const int bad = workbookPath("sysinfo", parsed, xlsxPath); bad != kExitOk) {
        return bad;
    }
    auto host = std::make_unique<core::HostSummary>();
    core::queryHostSummary(host.get());
    std::vector<Section> sections;

    const ComputerInfo &computer = host->computer;
    Section comp{"computer", "Computer", {}, {}, false};
    comp.failure.status = host->computerStatus;
    comp.failure.step = "the computer information";
    comp.fields = {{"os", core::utf8FromUtf16(computer.os, 200)},
                   {"hostName", toolText(computer.hostName)},
                   {"userName", toolText(computer.userName)}};
    sections.push_back(comp);

    const BoardInfo &board = host->board;
    Section b{"board", "Mainboard", {}, {}, host->boardFromSystemFiles};
    b.failure.status = host->boardStatus;
    b.failure.step = "the mainboard query";
    b.fields = {
        {"product", toolText(board.product)}, {"serial", toolText(board.serial)}, {"version", toolText(board.version)}};
    sections.push_back(b);

    const BiosInfo &bios = host->bios;
    Section bi{"bios", "BIOS", {}, {}, host->biosFromSystemFiles};
    bi.failure.status = host->biosStatus;
    bi.failure.step = "the BIOS query";
    bi.fields = {{"vendor", toolText(bios.vendor)},
                 {"version", toolText(bios.version)},
                 {"releaseDate", toolText(bios.releaseDate)}};
    sections.push_back(bi);

    const CpuInfo &cpu = host->cpu;
    Section c{"cpu", "Processor", {}, {}, host->cpuFromSystemFiles};
    c.failure.status = host->cpuStatus;
    c.failure.step = "the processor query";
    c.fields = {{"version", toolText(cpu.version)},
                {"frequency", toolText(cpu.frequency)},
                {"cores", toolText(cpu.coreCount)},
                {"threads", toolText(cpu.threadCount)},
                {"dump", toolText(cpu.dump)}};
    sections.push_back(c);

    const MemInfo &mem = host->memory;
    Section m{"memory", "Memory", {}, {}, host->memoryFromSystemFiles};
    m.failure.status = host->memoryStatus;
    m.failure.step = "the memory query";
    // The first installed module's size, or the memory the kernel has where the tables give none.
    m.fields = {{"size", host->hasMemory ? toolText(mem.modules[0].size) : std::string()},
                {"dump", toolText(mem.dump)}};
    sections.push_back(m);

    // The workbook holds what the queries returned, failed ones included, as the program's does.
    std::string xlsxError;
    const bool xlsxWritten = !xlsxPath.empty() && writeHostWorkbook(*host, xlsxPath, &xlsxError);

    for (Section &s : sections) {
        s.failure.hostQuery = true;
    }
    bool anyFailed = false;
    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        for (const Section &s : sections) {
            cJSON *obj = cJSON_AddObjectToObject(doc, s.key);
            for (const auto &f : s.fields) {
                cJSON_AddStringToObject(obj, f.first, f.second.c_str());
            }
            if (s.fromSystemFiles) {
                cJSON_AddStringToObject(obj, "source", "system-files");
            }
            if (s.failure.failed()) {
                cJSON_AddItemToObject(obj, "error", failureJson(s.failure));
            }
            anyFailed = anyFailed || s.failure.failed();
        }
        if (xlsxWritten) {
            cJSON_AddStringToObject(doc, "workbook", xlsxPath.c_str());
        }
        printJson(doc);
    } else {
        for (const Section &s : sections) {
            std::fprintf(out(), "%s\n", s.title);
            for (const auto &f : s.fields) {
                if (f.second.find('\n') == std::string::npos) {
                    std::fprintf(out(), "  %-17s %s\n", (std::string(fieldLabel(f.first)) + ":").c_str(),
                                 f.second.empty() ? "-" : f.second.c_str());
                    continue;
                }
                std::fprintf(out(), "  %s:\n", fieldLabel(f.first));
                std::size_t start = 0;
                while (start <= f.second.size()) {
                    const std::size_t end = f.second.find('\n', start);
                    const std::string line = f.second.substr(start, end - start);
                    std::fprintf(out(), "    %s\n", line.c_str());
                    if (end == std::string::npos) {
                        break;
                    }
                    start = end + 1;
                }
            }
            if (s.fromSystemFiles) {
                std::fprintf(out(), "  %-17s %s\n", "Source:", "/proc and /sys (the SMBIOS tables gave nothing)");
            }
            if (s.failure.failed()) {
                std::fprintf(out(), "  error: %s\n", failureText(s.failure).c_str());
                anyFailed = true;
            }
        }
    }
    if (sections[1].failure.failed()) {
        note("%s", platform::hostTablesHint());
    }
    if (!options.json && xlsxWritten) {
        std::fprintf(out(), "Workbook written to %s\n", xlsxPath.c_str());
    }
    if (!xlsxPath.empty() && !xlsxWritten) {
        say("sysinfo: cannot write %s: %s", xlsxPath.c_str(), xlsxError.c_str());
        return kExitFailed;
    }
    return anyFailed ? kExitFailed : kExitOk;
}

} // namespace cli
