/* SPDX-License-Identifier: GPL-3.0-or-later */
// The driver bound to the machine's disk controller (IDE or SATA/AHCI class), as the system
// information page shows it: the controller's description and maker from the PCI name database,
// the driver's version and who provides it.
#pragma once

#include <cstdint>
#include <string>

namespace core {

struct IdeDriverInfo {
    std::string description;  // the controller's device name, or its PCI ids when the database lacks it
    std::string manufacturer; // the controller's vendor name
    std::string version;      // the driver module's version, or the kernel release for a driver without one
    std::string provider;     // "Linux kernel", or the module's origin for one built outside the kernel tree
};

struct IdeControllerSources {
    std::string sysRoot = "/sys";
    std::string pciIds = "/usr/share/misc/pci.ids";
    std::string kernelRelease; // empty: the running kernel's
};

// Fills info from the last IDE or SATA controller that has a driver bound; false when there is none.
bool queryIdeController(IdeDriverInfo *info, const IdeControllerSources &sources = IdeControllerSources());

// The vendor and device names of a PCI id pair in a pci.ids text; empty where it has none.
void lookUpPciNames(const std::string &pciIdsText, uint16_t vendor, uint16_t device, std::string *vendorName,
                    std::string *deviceName);

} // namespace core
