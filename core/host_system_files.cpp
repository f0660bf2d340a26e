// SPDX-License-Identifier: GPL-3.0-or-later
// The host summary where the SMBIOS tables give nothing: the mainboard and BIOS from the kernel's
// copy of the DMI strings, the processor and memory from /proc and /sys.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "text.h"

namespace fs = std::filesystem;

namespace core {

namespace {

class SystemFiles {
public:
    explicit SystemFiles(const std::string &root) : root_(root) {}

    fs::path path(const char *relative) const { return fs::path(root_.empty() ? "/" : root_) / relative; }

    // The first line of a small file, trimmed; empty when it cannot be read (board and product
    // serials are readable by the superuser only).
    std::string line(const fs::path &file) const
    {
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        return trimmedText(text);
    }
    std::string line(const char *relative) const { return line(path(relative)); }

    // "Name : value" lines of a /proc file, in order.
    std::vector<std::pair<std::string, std::string>> fields(const char *relative) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        std::ifstream in(path(relative));
        std::string text;
        while (std::getline(in, text)) {
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos) {
                out.emplace_back(trimmedText(text), std::string()); // a blank line between processors
                continue;
            }
            out.emplace_back(trimmedText(text.substr(0, colon)), trimmedText(text.substr(colon + 1)));
        }
        return out;
    }

private:
    std::string root_;
};

template <std::size_t N> bool isEmpty(const char (&field)[N])
{
    return strnlen(field, N) == 0;
}

// Copies value into an empty record field, cut on a character boundary; true when it did.
template <std::size_t N> bool fillField(char (&field)[N], const std::string &value)
{
    if (!isEmpty(field) || value.empty()) {
        return false;
    }
    std::size_t length = std::min<std::size_t>(value.size(), N - 1);
    while (length > 0 && length < value.size() && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), length);
    return true;
}

// The board's DMI string, else the product's (virtual machines often name only the product).
std::string dmiText(const SystemFiles &files, const char *board, const char *product)
{
    const std::string text = files.line(files.path("sys/class/dmi/id") / board);
    return text.empty() && product != nullptr ? files.line(files.path("sys/class/dmi/id") / product) : text;
}

bool fillBoard(HostSummary *s, const SystemFiles &files)
{
    BoardInfo &b = s->board;
    if (s->hasBoard && !(isEmpty(b.product) && isEmpty(b.serial) && isEmpty(b.version))) {
        return false;
    }
    bool filled = fillField(b.product, dmiText(files, "board_name", "product_name"));
    filled = fillField(b.serial, dmiText(files, "board_serial", "product_serial")) || filled;
    filled = fillField(b.version, dmiText(files, "board_version", "product_version")) || filled;
    return filled;
}

bool fillBios(HostSummary *s, const SystemFiles &files)
{
    BiosInfo &b = s->bios;
    if (s->hasBios && !(isEmpty(b.version) && isEmpty(b.releaseDate) && isEmpty(b.vendor))) {
        return false;
    }
    bool filled = fillField(b.version, dmiText(files, "bios_version", nullptr));
    filled = fillField(b.releaseDate, dmiText(files, "bios_date", nullptr)) || filled;
    filled = fillField(b.vendor, dmiText(files, "bios_vendor", nullptr)) || filled;
    return filled;
}

std::string megahertz(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MHz", std::round(value));
    return text;
}

bool fillCpu(HostSummary *s, const SystemFiles &files)
{
    CpuInfo &c = s->cpu;
    if (s->hasCpu && !isEmpty(c.version) && !isEmpty(c.coreCount) && !isEmpty(c.threadCount) && !isEmpty(c.frequency)) {
        return false;
    }
    // The model's key differs between architectures: x86 and most others, 32-bit ARM, MIPS,
    // PowerPC; the first one found wins.
    const char *modelKeys[] = {"model name", "Processor", "cpu model", "cpu"};
    std::string model;
    int modelRank = static_cast<int>(std::size(modelKeys));
    int threads = 0;
    std::set<std::pair<std::string, std::string>> cores; // (physical id, core id)
    std::set<std::string> packages;
    int coresPerPackage = 0;
    double mhz = 0;
    std::string physical;
    for (const auto &field : files.fields("proc/cpuinfo")) {
        const std::string &name = field.first;
        const std::string &value = field.second;
        if (name == "processor") {
            ++threads;
            physical.clear();
        } else if (name == "physical id") {
            physical = value;
            packages.insert(value);
        } else if (name == "core id") {
            cores.emplace(physical, value);
        } else if (name == "cpu cores") {
            coresPerPackage = std::atoi(value.c_str());
        } else if (name == "cpu MHz" && mhz == 0) {
            mhz = std::atof(value.c_str());
        }
        for (int rank = 0; rank < modelRank; ++rank) {
            if (name == modelKeys[rank] && !value.empty()) {
                model = value;
                modelRank = rank;
            }
        }
    }
    int coreCount = static_cast<int>(cores.size());
    if (coreCount == 0 && coresPerPackage > 0) {
        coreCount = coresPerPackage * std::max<int>(1, static_cast<int>(packages.size()));
    }
    if (coreCount == 0) {
        coreCount = threads; // no topology: one thread per core
    }
    // The highest frequency the kernel allows, else what /proc/cpuinfo last measured.
    const std::string maxKhz = files.line("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!maxKhz.empty() && std::atof(maxKhz.c_str()) > 0) {
        mhz = std::atof(maxKhz.c_str()) / 1000.0;
    }

    bool filled = fillField(c.version, model);
    filled = fillField(c.coreCount, coreCount > 0 ? std::to_string(coreCount) : std::string()) || filled;
    filled = fillField(c.threadCount, threads > 0 ? std::to_string(threads) : std::string()) || filled;
    filled = fillField(c.frequency, mhz > 0 ? megahertz(mhz) : std::string()) || filled;
    return filled;
}

// A size as dmidecode writes a module's: whole gigabytes where it is one, else megabytes (both
// in units of 1024).
std::string memorySize(unsigned long long bytes)
{
    constexpr unsigned long long kMiB = 1024ull * 1024;
    constexpr unsigned long long kGiB = 1024 * kMiB;
    char text[32];
    if (bytes >= kGiB && bytes % kGiB == 0) {
        std::snprintf(text, sizeof text, "%llu GB", bytes / kGiB);
    } else {
        std::snprintf(text, sizeof text, "%llu MB", (bytes + kMiB / 2) / kMiB);
    }
    return text;
}

// The memory the kernel has online, counted in its hot-plug blocks (what is installed, less the
// holes); 0 where the kernel has no such blocks.
unsigned long long onlineBlockBytes(const SystemFiles &files)
{
    const fs::path dir = files.path("sys/devices/system/memory");
    const unsigned long long blockSize = std::strtoull(files.line(dir / "block_size_bytes").c_str(), nullptr, 16);
    if (blockSize == 0) {
        return 0;
    }
    unsigned long long blocks = 0;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("memory", 0) == 0 && name.size() > 6 && files.line(it->path() / "online") == "1") {
            ++blocks;
        }
    }
    return blocks * blockSize;
}

bool fillMemory(HostSummary *s, const SystemFiles &files)
{
    if (s->hasMemory) {
        return false;
    }
    unsigned long long bytes = onlineBlockBytes(files);
    if (bytes == 0) {
        for (const auto &field : files.fields("proc/meminfo")) {
            if (field.first == "MemTotal") {
                bytes = std::strtoull(field.second.c_str(), nullptr, 10) * 1024; // "16318464 kB"
                break;
            }
        }
    }
    if (bytes == 0) {
        return false;
    }
    MemInfo &m = s->memory;
    std::memset(m.modules, 0, sizeof m.modules);
    m.count = 1;
    fillField(m.modules[0].size, memorySize(bytes));
    return true;
}

} // namespace

void fillFromSystemFiles(HostSummary *summary, const HostSources &sources)
{
    const SystemFiles files(sources.root);
    if (fillBoard(summary, files)) {
        summary->hasBoard = summary->boardFromSystemFiles = true;
    }
    if (fillBios(summary, files)) {
        summary->hasBios = summary->biosFromSystemFiles = true;
    }
    if (fillCpu(summary, files)) {
        summary->hasCpu = summary->cpuFromSystemFiles = true;
    }
    if (fillMemory(summary, files)) {
        summary->hasMemory = summary->memoryFromSystemFiles = true;
    }
}

} // namespace core
