// S.M.A.R.T. configuration files: any text, applied to a full attribute table and a health log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "ostraAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/tarnwell-fuzz-smart-config-" + std::to_string(::getpid()) + ".json";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    unsigned char table[512] = {};
    for (int slot = 0; slot < 30; ++slot) {
        unsigned char *entry = table + 2 + 12 * slot;
        entry[0] = static_cast<unsigned char>(slot == 0 ? 194 : slot * 7 + 1);
        for (int b = 1; b < 12; ++b) {
            entry[b] = static_cast<unsigned char>(slot * 13 + b);
        }
    }
    static SmartInfo info;
    ostra_opsata_analyse_smart_data_withconf(table, &info, path.c_str(), "Q482");
    unsigned char log[512];
    for (int i = 0; i < 512; ++i) {
        log[i] = static_cast<unsigned char>(i * 31);
    }
    ostra_opnvme_analyse_smart_data_withconf(log, &info, path.c_str(), "normal");
    return 0;
}
