/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Windows lookups behind the enumeration part of the backend: physical drives by path, drive
// letters by device number, the storage descriptor's bus type, and the PCIe link width of an NVMe
// drive's controller through SetupAPI.
#pragma once

#include <vector>

#include "platform/backend.h"

namespace ostra::windev {

std::vector<DiskEntry> listDisks();
int systemDisk(int *number);
int volumes(int diskNumber, std::vector<VolumeEntry> &out);
int storageBus(const char *path, StorageBus *bus, int *osError);
int pcieLinkWidth(int diskNumber);
// Whether two physical drives are namespaces of one NVMe controller: the same adapter address.
int sameController(const char *first, const char *second, bool *same, int *osError);

} // namespace ostra::windev
