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

OSTRA_API int ostra_smart_return_status(int type, DEVICE_HANDLE handle, int *failing)
{
    if (failing == nullptr) {
        return ERR_NULL_ARG;
    }
    switch (type) {
    case BUS_SATA:
        return ostra::ata::smartReturnStatus(handle, failing);
    case BUS_USB2SATA:
        return ostra::sat::smartReturnStatus(handle, failing);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

OSTRA_API int ostra_ata_read_log(int type, DEVICE_HANDLE handle, int gp, int logAddress, int page, int count,
                                 unsigned char *buf, int len)
{
    using namespace ostra::ata;
    const int maxPage = gp == 1 ? kMaxLogPage : 0;
    if ((gp != 0 && gp != 1) || logAddress < 0 || logAddress > kMaxLogAddress || page < 0 || page > maxPage ||
        count < 1 || count > kMaxLogPages) {
        return ERR_RANGE;
    }
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len < static_cast<int>(kBlockSize) * count) {
        return ERR_BUFFER_SIZE;
    }
    const auto address = static_cast<uint8_t>(logAddress);
    const auto first = static_cast<uint16_t>(page);
    const auto pages = static_cast<uint8_t>(count);
    switch (type) {
    case BUS_SATA:
        return readLog(handle, gp == 1, address, first, pages, buf);
    case BUS_USB2SATA:
        return ostra::sat::readLog(handle, gp == 1, address, first, pages, buf);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

OSTRA_API int ostra_ata_self_test(int type, DEVICE_HANDLE handle, int test)
{
    constexpr int kAbort = 0x7F;
    if (test != 1 && test != 2 && test != 3 && test != kAbort) {
        return ERR_RANGE;
    }
    const auto subcommand = static_cast<uint8_t>(test);
    switch (type) {
    case BUS_SATA:
        return ostra::ata::smartExecuteOffline(handle, subcommand);
    case BUS_USB2SATA:
        return ostra::sat::smartExecuteOffline(handle, subcommand);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

} // extern "C"
