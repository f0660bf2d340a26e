// SPDX-License-Identifier: GPL-3.0-or-later
// S.M.A.R.T. configuration files: any text, loaded as a SATA and an NVMe family and applied to a
// full attribute table and a health log. The text stays in memory and the log lines go to a handler
// that drops them, so that each input costs the parsing and the rating only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/smart_analysis.h"
#include "ostraAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ostra::smart;
    static const bool quiet = [] {
        ostra_set_log_handler([](const char *, void *) {}, nullptr);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);

    static SmartInfo info;
    std::vector<ConfEntry> entries;
    if (loadFamilyFromText(text, "fuzz.json", "Q482", Protocol::Sata, entries) == ST_OK) {
        unsigned char table[512] = {};
        for (int slot = 0; slot < 30; ++slot) {
            unsigned char *entry = table + 2 + 12 * slot;
            entry[0] = static_cast<unsigned char>(slot == 0 ? 194 : slot * 7 + 1);
            for (int b = 1; b < 12; ++b) {
                entry[b] = static_cast<unsigned char>(slot * 13 + b);
            }
        }
        analyseSata(table, &info, entries);
    }
    entries.clear();
    if (loadFamilyFromText(text, "fuzz.json", "normal", Protocol::Nvme, entries) == ST_OK) {
        unsigned char log[512];
        for (int i = 0; i < 512; ++i) {
            log[i] = static_cast<unsigned char>(i * 31);
        }
        analyseNvme(log, &info, entries);
    }
    return 0;
}
