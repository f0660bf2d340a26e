// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

namespace core {

// Cuts the text from its first to its last non-blank character; empty or all-blank text gives an
// empty string.
std::string trimmedText(const std::string &text)
{
    const char *blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace core
