// SPDX-License-Identifier: GPL-3.0-or-later
#include "posix_pattern.h"

#include <regex.h>

namespace core {

struct PosixPattern::Compiled {
    regex_t re{};
};

PosixPattern::PosixPattern(const std::string &pattern) : compiled_(new Compiled)
{
    const int rc = regcomp(&compiled_->re, pattern.c_str(), REG_EXTENDED);
    if (rc != 0) {
        char message[256];
        regerror(rc, &compiled_->re, message, sizeof message);
        error_ = message;
        regfree(&compiled_->re);
        compiled_.reset();
    }
}

PosixPattern::~PosixPattern()
{
    if (compiled_) {
        regfree(&compiled_->re);
    }
}

// regexec finds the leftmost-longest match, so a match of the whole string is found when one
// exists; anchoring the pattern instead could make a pattern that does not compile compile.
bool PosixPattern::matchesWhole(const std::string &subject) const
{
    if (!compiled_) {
        return false;
    }
    regmatch_t match;
    return regexec(&compiled_->re, subject.c_str(), 1, &match, 0) == 0 && match.rm_so == 0 &&
           static_cast<std::size_t>(match.rm_eo) == subject.size();
}

} // namespace core
