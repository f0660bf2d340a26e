// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk.h"

#include <cstring>

namespace core {

std::string trimmedField(const char *field, std::size_t size)
{
    // A field may fill its whole width without a terminating NUL, so the search for the end stops
    // at size. A field of blanks only ends with begin equal to end and gives an empty string.
    const std::size_t length = strnlen(field, size);
    std::size_t begin = 0;
    std::size_t end = length;
    while (begin < end && (field[begin] == ' ' || field[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (field[end - 1] == ' ' || field[end - 1] == '\t')) {
        --end;
    }
    return std::string(field + begin, end - begin);
}

Disk diskFrom(const DiskInfo &listed, const SsdInfo *info)
{
    Disk disk;
    disk.number = listed.diskNumber;
    disk.path = trimmedField(listed.diskPath);
    disk.size = listed.diskSize;
    // Without info the bus type stays 0 and the texts empty, yet valid() holds, as it looks at the
    // number only.
    if (info != nullptr) {
        disk.busType = info->busType;
        disk.model = trimmedField(info->identifyInfo.mn);
        disk.serial = trimmedField(info->identifyInfo.sn);
        disk.firmware = trimmedField(info->identifyInfo.fw);
    }
    return disk;
}

} // namespace core
