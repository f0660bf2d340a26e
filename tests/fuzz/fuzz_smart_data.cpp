// S.M.A.R.T. data and NVMe health logs as drives return them, rated with the shipped configurations.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ostraAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char buf[512] = {};
    std::memcpy(buf, data, size < sizeof(buf) ? size : sizeof(buf));
    static SmartInfo info;
    ostra_opsata_analyse_smart_data_withconf(buf, &info, TARNWELL_DATA_DIR "/smart_config.json", "Q482");
    ostra_opsata_analyse_smart_data_withconf(buf, &info, TARNWELL_DATA_DIR "/smart_config.json", "normal");
    ostra_opnvme_analyse_smart_data_withconf(buf, &info, TARNWELL_DATA_DIR "/smart_nvme_config.json", "normal");
    char firmware[3];
    ostra_opsata_analyse_firmware_in_smart_data(buf, firmware);
    ostra_is_zelssd("", buf);
    return 0;
}
