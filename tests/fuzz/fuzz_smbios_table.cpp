// SPDX-License-Identifier: GPL-3.0-or-later
// The SMBIOS block the firmware hands over on Windows (RawSMBIOSData: version, length, structure
// table), turned into dmidecode's text for every query the library makes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostinfo/smbios_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using ostra::hostinfo::SmbiosTable;
    static const std::vector<std::vector<const char *>> kQueries = {
        {"-s", "baseboard-product-name"},
        {"-s", "baseboard-serial-number"},
        {"-s", "baseboard-version"},
        {"-s", "bios-version"},
        {"-s", "bios-release-date"},
        {"-s", "bios-vendor"},
        {"-s", "processor-version"},
        {"-s", "processor-frequency"},
        {"-t", "processor"},
        {"-t", "memory"},
    };
    SmbiosTable table;
    if (!ostra::hostinfo::parseRawSmbios(data, size, table)) {
        return 0;
    }
    if (table.structures.size() > size) {
        __builtin_trap();
    }
    for (const auto &query : kQueries) {
        const std::string text = ostra::hostinfo::smbiosText(table, query);
        // Every line the text has is ended, so the record filling sees whole lines.
        if (!text.empty() && text.back() != '\n') {
            __builtin_trap();
        }
    }
    return 0;
}
