/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Drive enumeration and volume lookups of the device layer, over the backend's enumeration seam.
#pragma once

#include <cstdint>

#include "ostraAPI.h"

namespace ostra {

// Fills up to OSTRA_MAX_DISKS records in ascending drive number; with getsysdisk 0 the system disk
// is left out. The count is 0 before anything else happens, also when the system-disk lookup fails.
int os_getalldiskinfo(int getsysdisk, int *count, DiskInfo *list);
// The mounted volumes of one drive, at most OSTRA_MAX_VOLUMES.
int os_getvolumeinfo(int diskNumber, uint32_t *count, VolumeInfo *volumes);

// The cached number of the system disk, -1 until a lookup found one.
int systemDiskNumber();
// Forgets the cached system disk, as a freshly loaded library would. Tests only.
void resetSystemDiskForTesting();

} // namespace ostra
