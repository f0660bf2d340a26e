// SPDX-License-Identifier: GPL-3.0-or-later
// The exported header used from C++: declarations have C linkage and the same layouts.
#include <cstddef>
#include <type_traits>

#include "ostraAPI.h"

static_assert(std::is_standard_layout<SmartInfo>::value, "SmartInfo crosses the boundary by layout");
static_assert(sizeof(SsdInfo) == 112, "SsdInfo");
static_assert(offsetof(SmartInfo, attrs) == 16, "SmartInfo.attrs");

extern "C" int header_check_cxx();
extern "C" int header_check_cxx()
{
    int (*zelerror)() = ostra_get_zelerror;
    return zelerror != nullptr ? ST_OK : ERR_NOT_SUPPORTED;
}
