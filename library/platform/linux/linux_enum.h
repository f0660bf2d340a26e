// Linux lookups behind the enumeration part of the backend: whole disks, the system disk, mounted
// volumes, the storage bus and the PCIe link width, from sysfs and the mount table.
#pragma once

#include <vector>

#include "platform/backend.h"

namespace ostra::linuxdev {

std::vector<DiskEntry> listDisks();
int systemDisk(int *number);
int volumes(int diskNumber, std::vector<VolumeEntry> &out);
int storageBus(const char *path, StorageBus *bus, int *osError);
int pcieLinkWidth(int diskNumber);

} // namespace ostra::linuxdev
