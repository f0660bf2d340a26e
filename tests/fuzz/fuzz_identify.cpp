// SPDX-License-Identifier: GPL-3.0-or-later
// Identify data as a drive returns it: ATA IDENTIFY DEVICE or NVMe Identify Controller, any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ostraAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char raw[4096] = {};
    std::memcpy(raw, data, size < sizeof(raw) ? size : sizeof(raw));
    for (int type = 0; type <= 5; ++type) {
        IdentifyInfo info;
        ostra_analyse_identify_data(type, raw, &info);
        int features = 0;
        ostra_analyse_feature_info(type, raw, &features);
        if (type != BUS_NVME) { // the NVMe transfer mode asks the platform, not the data
            int mode = 0;
            ostra_analyse_transfer_mode(type, raw, &mode, 0);
        }
    }
    return 0;
}
