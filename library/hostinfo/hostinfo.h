/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Host information internals: running dmidecode, reading the operating-system name. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ostraAPI.h"

namespace ostra::hostinfo {

// The three steps of ostraapi_getcomputerinfo: 0, or ERR_HOST_INFO with the error slot set and the
// step's own line written.
int fillOs(ComputerInfo *info);
int fillHostName(ComputerInfo *info);
int fillUserName(ComputerInfo *info);

// Size of the buffer one dmidecode query is read into; longer output is read and dropped.
constexpr std::size_t kToolOutputSize = 8192;
// How long one dmidecode run may take before it is killed.
constexpr int kToolTimeoutMs = 10000;

// Where the library looks for dmidecode, in this order.
extern const char *const kDmidecodeCandidates[3];

// Runs dmidecode with the given switches and copies at most fieldSize - 1 bytes of its standard
// output into field (which the caller has cleared). Returns 0, ERR_READ when the tool cannot be
// started, or ERR_NOT_SUPPORTED when it gave no output, failed or did not finish in time; the
// failure lines are written here. On Windows no tool runs: the same text is made from the SMBIOS
// table that the firmware hands over (smbios_text.h); ERR_READ when the table cannot be read.
int runDmidecodeQuery(const std::vector<const char *> &switches, char *field, std::size_t fieldSize);

// Tests point the library at a stand-in tool and shorten the wait. An empty path restores the
// search; a timeout of 0 restores kToolTimeoutMs.
void setDmidecodePathForTesting(const std::string &path);
void setDmidecodeTimeoutForTesting(int milliseconds);

// The PRETTY_NAME of os-release text, unquoted and unescaped; "Linux" when the text has none (the
// os-release default).
std::string prettyNameFromOsRelease(const std::string &text);

// UTF-8 to UTF-16 in host byte order, at most maxUnits code units (a surrogate pair is never cut);
// invalid input bytes become U+FFFD.
std::vector<uint16_t> utf8ToUtf16(const std::string &text, std::size_t maxUnits);

// Tests replace the os-release files that are tried in turn; an empty list restores the defaults.
void setOsReleasePathsForTesting(const std::vector<std::string> &paths);

} // namespace ostra::hostinfo
