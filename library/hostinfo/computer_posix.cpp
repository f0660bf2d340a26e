// SPDX-License-Identifier: LGPL-2.1-or-later
// Linux: the operating-system name from os-release, the host name, the effective user's account name.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <iconv.h>
#include <pwd.h>
#include <unistd.h>

#include "core/errorslot.h"
#include "core/log.h"
#include "core/text.h"
#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

namespace ostra::hostinfo {

namespace {

// os-release(5): /etc/os-release, falling back to /usr/lib/os-release.
const std::vector<std::string> kDefaultOsReleasePaths = {"/etc/os-release", "/usr/lib/os-release"};
// While this list is empty, readOsRelease uses kDefaultOsReleasePaths. The choice is made again on
// each read, so a new list takes effect at the next fillOs call.
std::vector<std::string> g_osReleasePaths;

// Unquotes a shell-style os-release value: "..." with backslash escapes, '...' literal, or bare.
std::string unquote(const std::string &raw)
{
    std::string value = raw;
    // Trailing blanks and the carriage return of a CRLF line go first, because the quote tests
    // below look at the last character.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
        value.pop_back();
    }
    // A lone quote character is both front and back, so the size test lets it through as a bare
    // value.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return value.substr(1, value.size() - 2);
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            // A backslash is dropped and the character after it taken as it is: "a\"b" in quotes
            // gives a"b. The bound leaves out a backslash directly before the closing quote, which
            // stays in the result.
            if (value[i] == '\\' && i + 2 < value.size()) {
                ++i;
            }
            out.push_back(value[i]);
        }
        return out;
    }
    return value;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The byte order is named outright because plain "UTF-16" makes iconv put a byte order mark in
// front of the text.
constexpr const char *kUtf16Host = "UTF-16LE";
#else
constexpr const char *kUtf16Host = "UTF-16BE";
#endif

bool isHighSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

std::string prettyNameFromOsRelease(const std::string &text)
{
    std::string pretty = "Linux";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        static const std::string key = "PRETTY_NAME=";
        // The comparison starts after the leading blanks. A line shorter than the key compares as
        // unequal, so no separate length test is needed.
        if (line.compare(start, key.size(), key) == 0) {
            pretty = unquote(line.substr(start + key.size())); // the last assignment wins, as in a shell
        }
    }
    return pretty;
}

// Converts the whole text first and cuts it to maxUnits afterwards. The result carries no
// terminator; fillOs adds it. If iconv has no such conversion, the result is empty.
std::vector<uint16_t> utf8ToUtf16(const std::string &text, std::size_t maxUnits)
{
    std::vector<uint16_t> units;
    iconv_t cd = iconv_open(kUtf16Host, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return units;
    }
    std::vector<char> in(text.begin(), text.end());
    char *inPtr = in.data();
    std::size_t inLeft = in.size();
    // Every input byte gives at most one code unit (a 4-byte sequence gives two).
    std::vector<uint16_t> out(in.size() + 1);
    char *outPtr = reinterpret_cast<char *>(out.data());
    std::size_t outLeft = out.size() * sizeof(uint16_t);
    while (inLeft > 0) {
        // iconv moves the pointers and the remaining counts past what it has converted, so after
        // an error inPtr stands at the offending byte and the next round resumes there.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            break;
        }
        // An invalid or truncated sequence: one replacement character, skip one byte.
        const uint16_t replacement = 0xFFFD;
        std::memcpy(outPtr, &replacement, sizeof(replacement));
        outPtr += sizeof(replacement);
        outLeft -= sizeof(replacement);
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    std::size_t count = (reinterpret_cast<uint16_t *>(outPtr) - out.data());
    if (count > maxUnits) {
        count = maxUnits;
        // With maxUnits 199, a high surrogate in out[198] has its partner in out[199], past the
        // cut, so the count drops to 198.
        if (count > 0 && isHighSurrogate(out[count - 1])) {
            --count;
        }
    }
    units.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
    return units;
}

void setOsReleasePathsForTesting(const std::vector<std::string> &paths)
{
    g_osReleasePaths = paths;
}

namespace {

// Reads the first os-release file that opens; false with errno kept when none does.
bool readOsRelease(std::string *text, std::string *tried)
{
    const std::vector<std::string> &paths = g_osReleasePaths.empty() ? kDefaultOsReleasePaths : g_osReleasePaths;
    int error = ENOENT;
    for (const std::string &path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // With several unreadable paths, the error of the last one is the one reported, while
            // tried collects the names of all of them for the log line.
            error = errno != 0 ? errno : ENOENT;
            if (!tried->empty()) {
                tried->append(", ");
            }
            tried->append(path);
            continue;
        }
        std::ostringstream all;
        // An empty file still counts as read: the text stays empty and prettyNameFromOsRelease
        // answers "Linux".
        all << in.rdbuf();
        *text = all.str();
        return true;
    }
    // Set again at the end because the stream and string work in the loop may have changed errno
    // since the failure.
    errno = error;
    return false;
}

} // namespace

int fillOs(ComputerInfo *info)
{
    std::string text;
    std::string tried;
    if (!readOsRelease(&text, &tried)) {
        // Fetched before logging, since log_error may make system calls that change the error
        // value.
        const int error = lastOsError();
        log_error("cannot read %s, error code = %x", tried.c_str(), static_cast<unsigned>(error));
        storeError(&zelerror, static_cast<uint32_t>(error));
        return ERR_HOST_INFO;
    }
    // 199 units plus the terminator written below mean that info->os must hold at least 200 units.
    const std::vector<uint16_t> os = utf8ToUtf16(prettyNameFromOsRelease(text), 199);
    std::memcpy(info->os, os.data(), os.size() * sizeof(uint16_t));
    info->os[os.size()] = 0;
    return 0;
}

int fillHostName(ComputerInfo *info)
{
    // gethostname may leave a truncated name without a terminator. It is told of one byte less
    // than the zeroed array has, so the last byte stays zero.
    char name[sizeof(info->hostName) + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) {
        const int error = lastOsError();
        log_error("Linux: gethostname failed, host name unavailable, error code = %x", static_cast<unsigned>(error));
        storeError(&zelerror, static_cast<uint32_t>(error));
        return ERR_HOST_INFO;
    }
    copyField(info->hostName, name);
    return 0;
}

int fillUserName(ComputerInfo *info)
{
    const uid_t uid = geteuid();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit; 1024 bytes is then the first try.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd entry{};
    passwd *found = nullptr;
    int error = 0;
    // getpwuid_r returns its error instead of setting errno. On ERANGE the buffer doubles, for
    // example from 1024 to 2048 bytes, until it has reached 1 MiB; if that is still too small,
    // ERANGE is reported as the failure.
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        if (error == 0) {
            error = ENOENT; // no account for this user id
        }
        log_trace("getpwuid_r(%u) failed: %d", static_cast<unsigned>(uid), error);
        storeError(&zelerror, static_cast<uint32_t>(error));
        return ERR_HOST_INFO;
    }
    // pw_name points into buffer, so the name has to be copied before this function returns.
    copyField(info->userName, found->pw_name);
    return 0;
}

} // namespace ostra::hostinfo
