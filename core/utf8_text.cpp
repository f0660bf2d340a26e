// SPDX-License-Identifier: GPL-3.0-or-later
#include "utf8_text.h"

namespace core {

namespace {

// Makes record texts fit to show. utf8Field walks a field and asks sequenceLength at each position
// for a valid character: it copies that whole, or puts this replacement, U+FFFD in UTF-8, for one
// byte. simplifiedText is separate and only tidies blanks.
const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at text[0] (at most length bytes), or 0.
std::size_t sequenceLength(const unsigned char *text, std::size_t length)
{
    // C0 and C1 could only start overlong forms and F5 and above would pass U+10FFFF, so neither
    // is accepted as a lead byte.
    const unsigned char lead = text[0];
    std::size_t need;
    uint32_t cp;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (length < need) {
        return 0;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (text[i] & 0x3F);
    }
    const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : need;
}

} // namespace

std::string utf8Field(const char *field, std::size_t size)
{
    std::size_t length = 0;
    while (length < size && field[length] != '\0') {
        ++length;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(field);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = sequenceLength(bytes + i, length - i);
        if (n == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a valid character right after a broken one is still
            // found.
            ++i;
        } else {
            out.append(field + i, n);
            i += n;
        }
    }
    return out;
}

std::string simplifiedText(const std::string &value)
{
    std::string out;
    bool blank = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            // Blanks are only noted here and written before the next character, so leading and
            // trailing ones never reach the output.
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out.push_back(' ');
            blank = false;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace core
