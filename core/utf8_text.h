/* SPDX-License-Identifier: GPL-3.0-or-later */
// Texts of the library's records as UTF-8: fixed fields read up to their terminator, with bytes
// that are not UTF-8 shown as U+FFFD, and the UTF-16 fields converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// The bytes up to the first NUL (at most size), every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8Field(const char *field, std::size_t size);
template <std::size_t N> std::string utf8Field(const char (&field)[N])
{
    return utf8Field(field, N);
}

// The UTF-16 units up to the first 0 (at most maxUnits) as UTF-8; an unpaired surrogate becomes '?'
// (iconv on Linux, the system's conversion on Windows).
std::string utf8FromUtf16(const uint16_t *text, std::size_t maxUnits);

// value with runs of blanks (space, tab, line feed, carriage return, vertical tab, form feed)
// made one space and the ends trimmed.
std::string simplifiedText(const std::string &value);

} // namespace core
