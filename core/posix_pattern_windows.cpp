// SPDX-License-Identifier: GPL-3.0-or-later
#include "posix_pattern.h"

#include <regex>

namespace core {

// Compiles the pattern once, in the constructor, and keeps either the regex or the library's error
// text. When compiling throws, compiled_ stays null and matchesWhole answers false; otherwise
// std::regex_match requires the entire subject to match.
struct PosixPattern::Compiled {
    std::regex re;
};

PosixPattern::PosixPattern(const std::string &pattern)
{
    try {
        compiled_.reset(new Compiled{std::regex(pattern, std::regex::extended | std::regex::nosubs)});
    } catch (const std::regex_error &e) {
        error_ = e.what();
    }
}

PosixPattern::~PosixPattern() = default;

bool PosixPattern::matchesWhole(const std::string &subject) const
{
    return compiled_ && std::regex_match(subject, compiled_->re);
}

} // namespace core
