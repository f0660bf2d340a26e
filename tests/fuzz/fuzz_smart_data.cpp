// SPDX-License-Identifier: GPL-3.0-or-later
// S.M.A.R.T. data and NVMe health logs as drives return them, rated with the shipped configurations.
// The families are loaded once: each input's work stays in memory (the configuration files have a
// target of their own).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/smart_analysis.h"
#include "ostraAPI.h"

namespace {

struct Families {
    std::vector<ostra::smart::ConfEntry> maker, sata, nvme;
    Families()
    {
#ifndef _WIN32
        // The NVMe analysis prints its figures on standard output.
        std::freopen("/dev/null", "w", stdout);
#endif
        using ostra::smart::loadFamily;
        using ostra::smart::Protocol;
        if (loadFamily(TARNWELL_DATA_DIR "/smart_config.json", "Q482", Protocol::Sata, maker) != ST_OK ||
            loadFamily(TARNWELL_DATA_DIR "/smart_config.json", "normal", Protocol::Sata, sata) != ST_OK ||
            loadFamily(TARNWELL_DATA_DIR "/smart_nvme_config.json", "normal", Protocol::Nvme, nvme) != ST_OK) {
            __builtin_trap();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Families families;
    unsigned char buf[512] = {};
    std::memcpy(buf, data, size < sizeof(buf) ? size : sizeof(buf));
    static SmartInfo info;
    ostra::smart::analyseSata(buf, &info, families.maker);
    ostra::smart::analyseSata(buf, &info, families.sata);
    if (info.attrCount < 0 || info.attrCount > OSTRA_MAX_SMART_ATTRS) {
        __builtin_trap();
    }
    unsigned char log[512];
    std::memcpy(log, buf, sizeof(log));
    ostra::smart::analyseNvme(log, &info, families.nvme);
    char firmware[3];
    ostra_opsata_analyse_firmware_in_smart_data(buf, firmware);
    ostra_is_zelssd("", buf);
    return 0;
}
