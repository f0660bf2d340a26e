/* SPDX-License-Identifier: GPL-3.0-or-later */
// The driver bound to the machine's disk controller (IDE or SATA/AHCI class), as the system
// information page shows it: the controller's description and maker from the PCI name database,
// the driver's version and who provides it.
#pragma once

#include <QString>

struct IdeDriverInfo {
    QString description;  // the controller's device name, or its PCI ids when the database lacks it
    QString manufacturer; // the controller's vendor name
    QString version;      // the driver module's version, or the kernel release for a driver without one
    QString provider;     // "Linux kernel", or the module's origin for one built outside the kernel tree
};

struct IdeControllerSources {
    QString sysRoot = QStringLiteral("/sys");
    QString pciIds = QStringLiteral("/usr/share/misc/pci.ids");
    QString kernelRelease; // empty: the running kernel's
};

// Fills info from the last IDE or SATA controller that has a driver bound; false when there is none.
bool queryIdeController(IdeDriverInfo *info, const IdeControllerSources &sources = IdeControllerSources());

// The vendor and device names of a PCI id pair in a pci.ids text; empty where it has none.
void lookUpPciNames(const QString &pciIdsText, quint16 vendor, quint16 device, QString *vendorName,
                    QString *deviceName);
