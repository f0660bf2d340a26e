/* SPDX-License-Identifier: GPL-3.0-or-later */
// A POSIX extended regular expression matched against a whole string: the system's regcomp where
// there is one, the C++ library's POSIX grammar elsewhere (Windows).
#pragma once

#include <memory>
#include <string>

namespace core {

class PosixPattern {
public:
    explicit PosixPattern(const std::string &pattern);
    ~PosixPattern();
    PosixPattern(const PosixPattern &) = delete;
    PosixPattern &operator=(const PosixPattern &) = delete;

    // "" when the pattern compiled, else why not.
    const std::string &error() const { return error_; }
    // Whether the pattern matches all of subject; false for a pattern that did not compile.
    bool matchesWhole(const std::string &subject) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    std::string error_;
};

} // namespace core
