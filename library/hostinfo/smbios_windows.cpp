// SPDX-License-Identifier: LGPL-2.1-or-later
// Windows: the SMBIOS queries answered from the table the firmware hands over
// (GetSystemFirmwareTable), in dmidecode's text; no tool, no shell and no temporary file.
#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

#include "core/log.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/smbios_text.h"

namespace ostra::hostinfo {

namespace {

constexpr DWORD kRawSmbiosProvider = 0x52534D42; // 'RSMB'

// The firmware's raw SMBIOS block; false when the firmware interface gives none.
bool readFirmwareTable(SmbiosTable &table)
{
    const UINT size = GetSystemFirmwareTable(kRawSmbiosProvider, 0, nullptr, 0);
    if (size == 0) {
        return false;
    }
    std::vector<uint8_t> block(size);
    const UINT got = GetSystemFirmwareTable(kRawSmbiosProvider, 0, block.data(), size);
    return got != 0 && got <= size && parseRawSmbios(block.data(), got, table);
}

} // namespace

int runDmidecodeQuery(const std::vector<const char *> &switches, char *field, std::size_t fieldSize)
{
    SmbiosTable table;
    if (!readFirmwareTable(table)) {
        log_error("cannot read the SMBIOS table, error %lu\n", static_cast<unsigned long>(GetLastError()));
        return ERR_READ;
    }
    const std::string text = smbiosText(table, switches);
    if (text.empty()) {
        log_warning("readsize == 0\n");
        return ERR_NOT_SUPPORTED;
    }
    std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
    return 0;
}

} // namespace ostra::hostinfo
