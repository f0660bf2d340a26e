// SPDX-License-Identifier: LGPL-2.1-or-later
// The maker check and the two placeholder exports of the key exchange.
#include <cstring>

#include "ostraAPI.h"

namespace {

constexpr char kModelPrefix[] = "VT-SSD";
constexpr char kCompanyName[] = "QUARNETIX";
constexpr char kVendorTag[] = "TEVLAR";
// Offsets in the vendor-specific part of the 512-byte S.M.A.R.T. data.
constexpr std::size_t kCompanyOffset = 400;
constexpr std::size_t kVendorTagOffset = 403;

} // namespace

extern "C" {

OSTRA_API unsigned char ostra_is_zelssd(const char *model, const unsigned char *smartData)
{
    // strncmp stops at a short model's terminator instead of reading past it.
    if (model != nullptr && std::strncmp(model, kModelPrefix, sizeof(kModelPrefix) - 1) == 0) {
        return 1;
    }
    if (smartData == nullptr) {
        return 0;
    }
    if (std::memcmp(smartData + kCompanyOffset, kCompanyName, sizeof(kCompanyName) - 1) == 0) {
        return 1;
    }
    if (std::memcmp(smartData + kVendorTagOffset, kVendorTag, sizeof(kVendorTag) - 1) == 0) {
        return 1;
    }
    return 0;
}

OSTRA_API int PELORN_GetRandomKey(void)
{
    return ERR_NOT_SUPPORTED;
}

OSTRA_API int PELORN_GetResult(void)
{
    return ERR_NOT_SUPPORTED;
}

} // extern "C"
