// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-16 record fields as UTF-8, with the system's conversion.
#include <string>
#include <windows.h>

#include "utf8_text.h"

namespace core {

std::string utf8FromUtf16(const uint16_t *text, std::size_t maxUnits)
{
    std::size_t units = 0;
    while (units < maxUnits && text[units] != 0) {
        ++units;
    }
    if (units == 0) {
        return {};
    }
    std::wstring wide(reinterpret_cast<const wchar_t *>(text), units);
    // A lone surrogate would make the conversion fail as a whole: it becomes '?' first.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        const bool low = wide[i] >= 0xDC00 && wide[i] <= 0xDFFF;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            wide[i] = L'?';
        }
    }
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace core
