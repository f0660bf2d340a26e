// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build has neither libext2fs nor ntfs-3g: ext and NTFS partitions use every sector.
#include "used_sectors_reader.h"

namespace core::migration {

bool extUse(SectorSource &, FsUse &, std::string &why)
{
    why = "reading ext file systems is not in this build";
    return false;
}

bool ntfsUse(SectorSource &, FsUse &, std::string &why)
{
    why = "reading NTFS is not in this build";
    return false;
}

} // namespace core::migration
