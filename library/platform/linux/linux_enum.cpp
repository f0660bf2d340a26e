// Placeholder until the sysfs enumeration lands: no disks are listed.
#include "platform/linux/linux_enum.h"

#include <cerrno>

namespace ostra::linuxdev {

std::vector<DiskEntry> listDisks()
{
    return {};
}

int systemDisk(int *)
{
    return ERR_NOT_SUPPORTED;
}

int volumes(int, std::vector<VolumeEntry> &out)
{
    out.clear();
    return ST_OK;
}

int storageBus(const char *, StorageBus *bus, int *)
{
    *bus = StorageBus::Other;
    return ST_OK;
}

int pcieLinkWidth(int)
{
    return 0;
}

} // namespace ostra::linuxdev
