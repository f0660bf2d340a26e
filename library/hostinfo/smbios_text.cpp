// SPDX-License-Identifier: LGPL-2.1-or-later
#include "hostinfo/smbios_text.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"

namespace ostra::hostinfo {

namespace {

constexpr uint8_t kTypeBios = 0;
constexpr uint8_t kTypeBaseboard = 2;
constexpr uint8_t kTypeProcessor = 4;
constexpr uint8_t kTypeMemoryDevice = 17;
constexpr uint8_t kTypeEndOfTable = 127;

// One structure: its formatted area (header included) and its strings.
struct Structure {
    uint8_t type = 0;
    uint16_t handle = 0;
    // Points into the table given to walk, so that vector must neither change nor go away while
    // the structure is in use.
    const uint8_t *area = nullptr;
    uint8_t length = 0;
    std::vector<std::string> strings;

    // Older SMBIOS versions have shorter structures, so a field may be absent. With length 0x1A, a
    // word at 0x18 is present and one at 0x19 is not.
    bool has(std::size_t offset, std::size_t width) const { return offset + width <= length; }
    // An absent field reads as 0, as do the wider reads below. Callers that must tell absent from
    // zero ask has() first.
    uint8_t byteAt(std::size_t offset) const { return has(offset, 1) ? area[offset] : 0; }
    uint16_t wordAt(std::size_t offset) const
    {
        return has(offset, 2) ? static_cast<uint16_t>(getLe(area + offset, 2)) : 0;
    }
    uint32_t dwordAt(std::size_t offset) const
    {
        return has(offset, 4) ? static_cast<uint32_t>(getLe(area + offset, 4)) : 0;
    }
    // dmidecode's words for a string field: the string without trailing blanks, "Not Specified"
    // for index 0, "<BAD INDEX>" past the string set.
    std::string text(std::size_t offset) const
    {
        // The byte is a string number counted from 1. A field beyond the structure reads as 0 and
        // so also gives "Not Specified".
        const uint8_t index = byteAt(offset);
        if (index == 0) {
            return "Not Specified";
        }
        if (index > strings.size()) {
            return "<BAD INDEX>";
        }
        std::string value = strings[index - 1];
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        return value;
    }
};

// The structures in table order up to the end-of-table record; a truncated one ends the walk.
std::vector<Structure> walk(const std::vector<uint8_t> &table)
{
    std::vector<Structure> out;
    std::size_t at = 0;
    while (at + 4 <= table.size()) {
        Structure s;
        s.type = table[at];
        s.length = table[at + 1];
        s.handle = static_cast<uint16_t>(getLe(&table[at + 2], 2));
        s.area = &table[at];
        // The length includes the 4-byte header, so a smaller value is malformed, and a length of
        // 0 would make the string scan start at the header itself.
        if (s.length < 4 || at + s.length > table.size()) {
            break;
        }
        std::size_t next = at + s.length;
        // The string set: NUL-terminated strings, ended by an empty one (two NULs when there are none).
        bool ended = false;
        while (next < table.size()) {
            const auto *start = reinterpret_cast<const char *>(&table[next]);
            const std::size_t n = strnlen(start, table.size() - next);
            // No NUL was found before the end of the table, so the string is cut off; ended stays
            // false and the whole structure is dropped.
            if (next + n >= table.size()) {
                break;
            }
            if (n == 0) {
                // A structure without strings closes with 00 00, so both bytes are skipped. After
                // the string "A" (41 00 00) its own terminator has already been passed, so one NUL
                // remains.
                next += (s.strings.empty() && next + 1 < table.size() && table[next + 1] == 0) ? 2 : 1;
                ended = true;
                break;
            }
            s.strings.emplace_back(start, n);
            next += n + 1;
        }
        if (!ended) {
            break;
        }
        // Tested after the string set, and before the push, so the end record never appears in the
        // result.
        if (s.type == kTypeEndOfTable) {
            break;
        }
        out.push_back(std::move(s));
        at = next;
    }
    return out;
}

// The pattern must contain exactly one conversion, for an unsigned value. Output beyond 63
// characters is cut.
std::string format(const char *pattern, unsigned value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string speedMhz(uint16_t mhz)
{
    return mhz == 0 ? "Unknown" : format("%u MHz", mhz);
}

// A size in kB in the largest unit that holds it exactly ("16 GB", "512 MB").
std::string memorySize(uint64_t kilobytes)
{
    static const char *const kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
    std::size_t unit = 0;
    // 16777216 kB becomes 16384 MB and then 16 GB, while 1572864 kB stops at 1536 MB because 1536
    // is not a multiple of 1024. Zero is excluded, as it would divide evenly all the way up to PB.
    while (unit + 1 < sizeof(kUnits) / sizeof(kUnits[0]) && kilobytes != 0 && kilobytes % 1024 == 0) {
        kilobytes /= 1024;
        ++unit;
    }
    return std::to_string(kilobytes) + " " + kUnits[unit];
}

// Type 17 size: word 0Ch, in kB when bit 15 is set, else MB; 7FFFh defers to the dword at 1Ch (MB).
std::string moduleSize(const Structure &s)
{
    const uint16_t size = s.wordAt(0x0C);
    if (size == 0) {
        return "No Module Installed";
    }
    // This must come before the bit 15 test, which would otherwise print the marker as 32767 kB.
    if (size == 0xFFFF) {
        return "Unknown";
    }
    if (size == 0x7FFF && s.has(0x1C, 4)) {
        // The top bit of the dword is not part of the size. The widening comes before the
        // multiplication because 4194304 MB times 1024 no longer fits in 32 bits.
        return memorySize(static_cast<uint64_t>(s.dwordAt(0x1C) & 0x7FFFFFFF) * 1024);
    }
    // 0x4000 is 16384 MB and prints as "16 GB"; 0x8200 has bit 15 set, leaving 0x200, and prints
    // as "512 kB".
    return (size & 0x8000) != 0 ? memorySize(size & 0x7FFF) : memorySize(static_cast<uint64_t>(size) * 1024);
}

// Type 17 speed: word 15h in MT/s; FFFFh defers to the dword at 54h.
std::string moduleSpeed(const Structure &s, std::size_t word, std::size_t extended)
{
    // memoryDeviceRecord also uses this for the configured speed, with the word at 0x20 and the
    // dword at 0x58. If the structure is too short for the dword, the value 65535 is printed as it
    // stands.
    uint32_t speed = s.wordAt(word);
    if (speed == 0xFFFF && s.has(extended, 4)) {
        speed = s.dwordAt(extended);
    }
    return speed == 0 ? "Unknown" : std::to_string(speed) + " MT/s";
}

// Type 4 counts: the byte, or the word at wordOffset when the byte says FFh (SMBIOS 3.0).
std::string count(const Structure &s, std::size_t byteOffset, std::size_t wordOffset)
{
    const uint8_t small = s.byteAt(byteOffset);
    // A byte of 0xFF with a word of 0x0180 gives "384"; without the word the result is "255".
    return std::to_string(small == 0xFF && s.has(wordOffset, 2) ? s.wordAt(wordOffset) : small);
}

using Field = std::pair<const char *, std::string>;

// Builds one block in dmidecode's layout: a handle line, the title, one tab-indented line per
// field and an empty line that separates it from the next block.
std::string record(const Structure &s, const char *title, const std::vector<Field> &fields)
{
    char head[64];
    std::snprintf(head, sizeof(head), "Handle 0x%04X, DMI type %u, %u bytes\n", s.handle, s.type, s.length);
    std::string out = std::string(head) + title + "\n";
    for (const Field &f : fields) {
        out += std::string("\t") + f.first + ": " + f.second + "\n";
    }
    return out + "\n";
}

std::string processorRecord(const Structure &s)
{
    std::vector<Field> fields = {{"Socket Designation", s.text(0x04)},
                                 {"Manufacturer", s.text(0x07)},
                                 {"Version", s.text(0x10)},
                                 {"Max Speed", speedMhz(s.wordAt(0x14))},
                                 {"Current Speed", speedMhz(s.wordAt(0x16))}};
    // 0x25 is the last of the three count bytes, so this one test covers 0x23 and 0x24 as well.
    if (s.has(0x25, 1)) { // SMBIOS 2.5
        fields.push_back({"Core Count", count(s, 0x23, 0x2A)});
        fields.push_back({"Core Enabled", count(s, 0x24, 0x2C)});
        fields.push_back({"Thread Count", count(s, 0x25, 0x2E)});
    }
    return record(s, "Processor Information", fields);
}

std::string memoryDeviceRecord(const Structure &s)
{
    std::vector<Field> fields = {{"Size", moduleSize(s)}, {"Locator", s.text(0x10)}, {"Bank Locator", s.text(0x11)}};
    if (s.has(0x1B, 1)) { // SMBIOS 2.3
        fields.push_back({"Speed", moduleSpeed(s, 0x15, 0x54)});
        fields.push_back({"Manufacturer", s.text(0x17)});
        fields.push_back({"Serial Number", s.text(0x18)});
        fields.push_back({"Asset Tag", s.text(0x19)});
        fields.push_back({"Part Number", s.text(0x1A)});
    }
    if (s.has(0x22, 2)) { // SMBIOS 2.7
        fields.push_back({"Configured Memory Speed", moduleSpeed(s, 0x20, 0x58)});
    }
    return record(s, "Memory Device", fields);
}

// Maps a "-s" keyword to a structure type and a field offset. The field is a string number, or a
// word in MHz when isFrequency is set.
struct Keyword {
    const char *name;
    uint8_t type;
    std::size_t offset;
    bool isFrequency;
};

// Every keyword that smbios.cpp asks for needs an entry here; a keyword without one gives empty
// text.
const Keyword kKeywords[] = {
    {"bios-vendor", kTypeBios, 0x04, false},
    {"bios-version", kTypeBios, 0x05, false},
    {"bios-release-date", kTypeBios, 0x08, false},
    {"baseboard-product-name", kTypeBaseboard, 0x05, false},
    {"baseboard-version", kTypeBaseboard, 0x06, false},
    {"baseboard-serial-number", kTypeBaseboard, 0x07, false},
    {"processor-version", kTypeProcessor, 0x10, false},
    {"processor-frequency", kTypeProcessor, 0x16, true},
};

} // namespace

// Takes the block that Windows returns for the raw SMBIOS table: the version in bytes 1 and 2, the
// table length in the four bytes from 4, the structures from byte 8. On false, table is left
// unchanged.
bool parseRawSmbios(const uint8_t *block, std::size_t size, SmbiosTable &table)
{
    constexpr std::size_t kHeader = 8;
    if (block == nullptr || size < kHeader) {
        return false;
    }
    const uint64_t length = getLe(block + 4, 4);
    // size is at least 8 here, so the subtraction cannot wrap. A block of 108 bytes may announce
    // up to 100; bytes beyond the announced length are ignored.
    if (length > size - kHeader) {
        return false;
    }
    table.major = block[1];
    table.minor = block[2];
    table.structures.assign(block + kHeader, block + kHeader + length);
    return true;
}

// Answers the two switch forms that smbios.cpp uses, "-s keyword" and "-t processor" or "-t
// memory". The table is split by walk, then matching structures are printed in table order.
// Anything else gives empty text.
std::string smbiosText(const SmbiosTable &table, const std::vector<const char *> &switches)
{
    if (switches.size() != 2) {
        return {};
    }
    const std::vector<Structure> structures = walk(table.structures);
    std::string out;
    if (std::strcmp(switches[0], "-s") == 0) {
        for (const Keyword &k : kKeywords) {
            if (std::strcmp(switches[1], k.name) != 0) {
                continue;
            }
            for (const Structure &s : structures) {
                // Structures too short for the field are skipped, and every other match adds a
                // line, so a machine with two processors gives two lines for processor-version.
                if (s.type == k.type && s.has(k.offset, k.isFrequency ? 2 : 1)) {
                    out += (k.isFrequency ? speedMhz(s.wordAt(k.offset)) : s.text(k.offset)) + "\n";
                }
            }
        }
        return out;
    }
    if (std::strcmp(switches[0], "-t") != 0) {
        return {};
    }
    const bool processor = std::strcmp(switches[1], "processor") == 0;
    const bool memory = std::strcmp(switches[1], "memory") == 0;
    for (const Structure &s : structures) {
        if (processor && s.type == kTypeProcessor) {
            out += processorRecord(s);
        } else if (memory && s.type == kTypeMemoryDevice) {
            out += memoryDeviceRecord(s);
        }
    }
    // The version header goes out only together with records, so a table without a match still
    // yields empty text.
    if (out.empty()) {
        return {};
    }
    return "SMBIOS " + std::to_string(table.major) + "." + std::to_string(table.minor) + " present.\n\n" + out;
}

} // namespace ostra::hostinfo
