/* SPDX-License-Identifier: GPL-3.0-or-later */
// Small text helpers the core's parsers share.
#pragma once

#include <string>

namespace core {

// text without leading and trailing white space (blank, tab, line ends, vertical tab, form feed).
std::string trimmedText(const std::string &text);

} // namespace core
