/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The SMBIOS table turned into the text dmidecode prints for the library's queries, for platforms
// where the table comes from the firmware interface rather than from the tool (Windows:
// GetSystemFirmwareTable). Only the records and fields the library's records and the system
// information page use are written, in dmidecode's words and units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::hostinfo {

struct SmbiosTable {
    uint8_t major = 0;
    uint8_t minor = 0;
    std::vector<uint8_t> structures; // the structure table: formatted areas and string sets
};

// The RawSMBIOSData block of GetSystemFirmwareTable('RSMB'): byte 1 major, byte 2 minor version,
// bytes 4-7 the table's length, the table from byte 8. False when the block is too short for the
// length it states.
bool parseRawSmbios(const uint8_t *block, std::size_t size, SmbiosTable &table);

// The text of one query: "-s" with a keyword (baseboard-product-name, baseboard-serial-number,
// baseboard-version, bios-version, bios-release-date, bios-vendor, processor-version,
// processor-frequency) gives one line per matching structure; "-t processor" and "-t memory" give
// the records of types 4 and 17 with a header. Empty when the table holds no such structure or the
// query is not one of these.
std::string smbiosText(const SmbiosTable &table, const std::vector<const char *> &switches);

} // namespace ostra::hostinfo
