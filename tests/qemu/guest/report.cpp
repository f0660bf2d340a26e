// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qemuguest {

// Prints each result as one line and keeps the pass and fail counts. same and expect both go
// through line, the one place that counts; info prints without counting. Output is flushed per
// line, so finished results are not held back in the stdio buffer.
void Report::same(const std::string &check, const std::string &ours, const std::string &tool, const std::string &theirs)
{
    const bool ok = !theirs.empty() && ours == theirs;
    line(ok, check, "ours \"" + ours + "\" | " + tool + " \"" + theirs + "\"");
}

void Report::expect(const std::string &check, bool ok, const std::string &ours, const std::string &expected)
{
    line(ok, check, "ours " + ours + " | expected " + expected);
}

void Report::info(const std::string &text)
{
    std::printf("@@ INFO %s\n", text.c_str());
    std::fflush(stdout);
}

void Report::line(bool ok, const std::string &check, const std::string &body)
{
    (ok ? passed_ : failed_)++;
    std::printf("@@ %s %s: %s\n", ok ? "PASS" : "FAIL", check.c_str(), body.c_str());
    std::fflush(stdout);
}

std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy. n leaves out the terminator: "rc
    // 0" measures 4 and needs 5 bytes.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    return std::string(text.data());
}

} // namespace qemuguest
