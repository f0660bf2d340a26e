// SPDX-License-Identifier: GPL-3.0-or-later
// Drive database texts: any text parsed as a drivedb.h; when it loads, three drives (a model from
// the text's first line, and two fixed ones of each kind) are looked up, every pattern is compiled,
// and each attribute the lookups name is decoded from a fixed slot and given its meaning.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivedb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace core::drivedb;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const Database db = Database::parse(text, "fuzz.h");
    if (!db.loaded()) {
        // One line, "line N: ...".
        if (db.error().rfind("line ", 0) != 0 || db.error().find('\n') != std::string::npos) {
            __builtin_trap();
        }
    } else {
        db.badPatterns();
    }
    const std::string model = text.substr(0, text.find('\n'));
    const struct {
        std::string model;
        const char *firmware;
        DriveKind kind;
    } drives[] = {{model, "FW1", DriveKind::Unknown},
                  {"Samsung SSD 860 EVO 500GB", "RVT01B6Q", DriveKind::Ssd},
                  {"ST3000DM001-9YN166", "CC4H", DriveKind::Hdd}};
    uint8_t slot[12];
    for (int i = 0; i < 12; ++i) {
        slot[i] = static_cast<uint8_t>(size > 0 ? data[i % size] : i * 37);
    }
    for (const auto &d : drives) {
        const Family family = db.lookup(d.model, d.firmware, d.kind);
        for (const auto &attribute : family.attributes) {
            const DecodedRaw raw = decodeRaw(attribute.second, slot);
            if (raw.text.empty()) {
                __builtin_trap();
            }
            meaningOf(attribute.first, attribute.second.name);
        }
    }
    return 0;
}
