// SPDX-License-Identifier: GPL-3.0-or-later
#include "idecontroller.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

// A file that cannot be opened leaves line empty, so callers treat a missing attribute and an
// empty one alike.
std::string readLine(const fs::path &path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return trimmedText(line);
}

// Zero stands for failure as well as for a real zero. Base 16 accepts the 0x prefix that sysfs
// writes; trailing characters or a value above 32 bits give 0.
uint32_t hexValue(const std::string &text)
{
    if (text.empty()) {
        return 0;
    }
    char *end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    return end != nullptr && *end == '\0' && value <= 0xFFFFFFFFul ? static_cast<uint32_t>(value) : 0;
}

// Mass-storage controllers of the IDE (01h) and SATA (06h) subclasses.
bool isDiskController(uint32_t pciClass)
{
    // The class holds base class, subclass and programming interface, one byte each. The shift
    // drops the interface: 0x010601 becomes 0x0106 and matches. An unreadable class arrives as 0
    // and does not.
    const uint32_t baseAndSub = pciClass >> 8;
    return baseAndSub == 0x0101 || baseAndSub == 0x0106;
}

std::string runningKernelRelease()
{
#if defined(_WIN32)
    return std::string();
#else
    struct utsname names {};
    if (::uname(&names) != 0) {
        return std::string();
    }
    return names.release;
#endif
}

// Four lower-case digits with leading zeros, as pci.ids writes its keys: 0x2a becomes "002a".
std::string hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Scans for the vendor's line, then for the device among the tab-indented lines below it. Both
// names are cleared first, so an unknown vendor leaves both empty and an unknown device leaves
// only the device name empty.
void lookUpPciNames(const std::string &pciIdsText, uint16_t vendor, uint16_t device, std::string *vendorName,
                    std::string *deviceName)
{
    // The two spaces are part of the keys and explain the offsets below: 4 + 2 = 6 characters
    // before a vendor name, and 1 + 4 + 2 = 7 with the tab before a device name.
    const std::string vendorKey = hex4(vendor) + "  ";
    const std::string deviceKey = "\t" + hex4(device) + "  ";
    vendorName->clear();
    deviceName->clear();
    bool inVendor = false;
    std::istringstream lines(pciIdsText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] != '\t') {
            // The search must end with the vendor's block, because other vendors use the same
            // device numbers.
            if (inVendor || startsWith(line, "C ")) {
                // The next vendor, or the device classes that follow the vendors.
                if (inVendor) {
                    return;
                }
                continue;
            }
            if (startsWith(line, vendorKey)) {
                inVendor = true;
                *vendorName = trimmedText(line.substr(6));
            }
            continue;
        }
        // Subsystem lines start with two tabs, so they cannot match a key that has a digit after
        // its first tab.
        if (inVendor && startsWith(line, deviceKey)) {
            *deviceName = trimmedText(line.substr(7));
            return;
        }
    }
}

// Each controller with a bound driver overwrites info, so the last one in path order is reported.
// Without a match info is left untouched and the result is false.
bool queryIdeController(IdeDriverInfo *info, const IdeControllerSources &sources)
{
    const fs::path devices = fs::path(sources.sysRoot) / "bus/pci/devices";
    std::vector<fs::path> entries;
    std::error_code error;
    // The error_code overloads keep a missing directory from throwing; the list is then empty and
    // the query returns false.
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) {
            entries.push_back(it->path());
        }
    }
    // Directory iteration has no defined order; sorting makes the reported controller the same on
    // every run.
    std::sort(entries.begin(), entries.end());

    bool pciIdsRead = false;
    std::string pciIds;
    bool found = false;
    for (const fs::path &dir : entries) {
        if (!isDiskController(hexValue(readLine(dir / "class")))) {
            continue;
        }
        const fs::path driverLink = dir / "driver";
        std::error_code linkError;
        if (!fs::exists(driverLink, linkError)) {
            continue;
        }
        // The link's target ends in the driver's name: "../../../bus/pci/drivers/ahci" gives
        // "ahci". If the link cannot be read, the path is empty and the device is skipped.
        const std::string driver = fs::read_symlink(driverLink, linkError).filename().string();
        if (driver.empty()) {
            continue;
        }
        // The name list is read once, and only when a controller with a driver turns up. If it
        // cannot be read, the text stays empty and the lookups find no names.
        if (!pciIdsRead) {
            std::ifstream file(sources.pciIds, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            pciIds = text.str();
            pciIdsRead = true;
        }
        const auto vendor = static_cast<uint16_t>(hexValue(readLine(dir / "vendor")));
        const auto device = static_cast<uint16_t>(hexValue(readLine(dir / "device")));
        std::string vendorName;
        std::string deviceName;
        lookUpPciNames(pciIds, vendor, device, &vendorName, &deviceName);

        const fs::path module = fs::path(sources.sysRoot) / "module" / driver;
        std::string version = readLine(module / "version");
        // A module without a version file is given the kernel's release instead.
        if (version.empty()) {
            version = sources.kernelRelease.empty() ? runningKernelRelease() : sources.kernelRelease;
        }
        // Modules built outside the kernel tree carry the taint flag O.
        const bool outOfTree = readLine(module / "taint").find('O') != std::string::npos;

        // Without a device name the driver and the two ids stand in, as in "ahci (8086:2922)".
        info->description = deviceName.empty() ? driver + " (" + hex4(vendor) + ":" + hex4(device) + ")" : deviceName;
        info->manufacturer = vendorName;
        info->version = version;
        info->provider = outOfTree ? driver + " (out-of-tree module)" : "Linux kernel";
        found = true;
    }
    return found;
}

} // namespace core
