/* SPDX-License-Identifier: GPL-3.0-or-later */
// Check results of the guest run. Every line meant for the host starts with "@@ "; a check line
// shows our reading beside the reference reading so that the log can be quoted as it stands.
#pragma once

#include <string>

namespace qemuguest {

class Report {
public:
    // Our reading beside a reference tool's; passes when the reference gave a value and both agree.
    void same(const std::string &check, const std::string &ours, const std::string &tool, const std::string &theirs);
    // A check against what the emulated device is known to answer.
    void expect(const std::string &check, bool ok, const std::string &ours, const std::string &expected);
    // A fact worth having in the log that is not itself a check.
    void info(const std::string &text);

    int passed() const { return passed_; }
    int failed() const { return failed_; }

private:
    void line(bool ok, const std::string &check, const std::string &body);

    int passed_ = 0;
    int failed_ = 0;
};

// printf-style formatting into a std::string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace qemuguest
