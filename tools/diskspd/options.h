/* SPDX-License-Identifier: GPL-3.0-or-later */
// The command line of diskspd: what to run against which file.
#pragma once

#include <cstdint>
#include <string>

namespace diskspd {

struct Options {
    uint64_t blockBytes = 64 * 1024; // -b
    unsigned queueDepth = 2;         // -o: requests in flight per thread
    unsigned threads = 1;            // -t
    unsigned warmupSeconds = 0;      // -W
    unsigned durationSeconds = 10;   // -d
    bool direct = false;             // -S: no page cache (O_DIRECT)
    unsigned writePercent = 0;       // -w
    bool random = false;             // -r
    uint64_t randomWriteBytes = 0;   // -Z: size of the random write-source buffer, 0 for none
    bool latency = false;            // -L
    long resultPid = -1;             // -A: the process whose result block receives the figures
    int inheritedFd = -1;            // --fd: the target file, already open (the engine's own file)
    std::string target;
};

// Parses argv[1..argc); on failure returns false with the reason in error. help is set by
// --help / -h / -? (then nothing else is checked).
bool parseOptions(int argc, char **argv, Options &options, std::string &error, bool &help);

// "1024K" -> 1048576; false for anything that is not a positive size.
bool parseSize(const std::string &text, uint64_t &bytes);

const char *usageLine();
const char *helpText();

} // namespace diskspd
