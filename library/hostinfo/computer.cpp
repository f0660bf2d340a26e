// SPDX-License-Identifier: LGPL-2.1-or-later
// Operating-system name, host name and user name of the computer the library runs on; each platform
// fills the three fields its own way (computer_posix.cpp, computer_windows.cpp).
#include "core/log.h"
#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

extern "C" {

OSTRA_API int ostraapi_getcomputerinfo(ComputerInfo *info)
{
    using namespace ostra::hostinfo;
    if (info == nullptr) {
        return ERR_NULL_ARG;
    }
    if (fillOs(info) != 0) {
        ostra::log_error("GET COMPUTER_INFO(OS) FAIL!");
        return ERR_HOST_INFO;
    }
    if (fillHostName(info) != 0) {
        ostra::log_error("GET COMPUTER_INFO(hostName) FAIL!");
        return ERR_HOST_INFO;
    }
    if (fillUserName(info) != 0) {
        ostra::log_error("GET COMPUTER_INFO(userName) FAIL!");
        return ERR_HOST_INFO;
    }
    return 0;
}

} // extern "C"
