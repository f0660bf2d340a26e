// SPDX-License-Identifier: GPL-3.0-or-later
// The os-release file (the operating-system caption) and the UTF-8 to UTF-16 conversion of the
// computer record's wide fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostinfo/hostinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string name = ostra::hostinfo::prettyNameFromOsRelease(text);
    for (const std::size_t units : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        const std::vector<uint16_t> wide = ostra::hostinfo::utf8ToUtf16(name, units);
        if (wide.size() > units) {
            __builtin_trap();
        }
        // A high surrogate is never the last unit: a pair is never cut.
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() < 0xDC00) {
            __builtin_trap();
        }
    }
    return 0;
}
