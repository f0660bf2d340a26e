// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading the S.M.A.R.T. data of a drive by its route.
#include "commands/ata_commands.h"
#include "commands/sat_commands.h"
#include "ostraAPI.h"

extern "C" {

// Hands the drive read to the transport that fits the route and returns its status unchanged. A
// type outside the four named buses gives ST_OK with buf left unwritten.
OSTRA_API int ostra_smart(int type, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    switch (type) {
    case BUS_SATA:
        return ostra_opsata_ata_smart(handle, buf, len);
    case BUS_NVME:
        return ostra_opnvme_admin_getlogpage(handle, buf, len);
    case BUS_USB2SATA:
    case BUS_USB2NVME:
        return ERR_NOT_SUPPORTED;
    default:
        return ST_OK;
    }
}

// Unlike ostra_smart, USB-to-SATA works here, through the SAT route, and every unlisted type, NVMe
// included, is refused.
OSTRA_API int ostra_smart_thresholds(int type, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    switch (type) {
    case BUS_SATA:
        return ostra::ata::smartReadThresholds(handle, buf, len);
    case BUS_USB2SATA:
        return ostra::sat::smartReadThresholds(handle, buf, len);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

} // extern "C"
