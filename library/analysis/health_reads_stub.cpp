// SPDX-License-Identifier: LGPL-2.1-or-later
// Placeholder until the log reads land.
#include "ostraAPI.h"

extern "C" {
OSTRA_API int ostra_smart_return_status(int, DEVICE_HANDLE, int *)
{
    return ERR_NOT_SUPPORTED;
}
OSTRA_API int ostra_ata_read_log(int, DEVICE_HANDLE, int, int, int, int, unsigned char *, int)
{
    return ERR_NOT_SUPPORTED;
}
OSTRA_API int ostra_nvme_get_log(DEVICE_HANDLE, int, int, uint32_t, unsigned char *, int)
{
    return ERR_NOT_SUPPORTED;
}
}
