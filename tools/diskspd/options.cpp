// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace diskspd {

namespace {

// Accepts plain decimal digits up to max and nothing else. When the first character is not a
// digit, value is left as it was; on later failures it already holds the parsed number, so callers
// go by the return value alone.
bool parseCount(const char *text, unsigned long max, unsigned long &value)
{
    // strtoul itself would skip leading blanks and take a sign, turning "-1" into a huge number.
    // This test also refuses an empty string.
    if (*text < '0' || *text > '9') {
        return false;
    }
    // strtoul sets errno on overflow but never clears it, so an old error would otherwise count as
    // a failure here.
    errno = 0;
    char *end = nullptr;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && value <= max;
}

} // namespace

// A digit string with at most one suffix letter, in powers of 1024: "64K" is 64 << 10 = 65536,
// while "64KB" is refused. bytes is written only on success.
bool parseSize(const std::string &text, uint64_t &bytes)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || number == 0) {
        return false;
    }
    unsigned shift = 0;
    const std::string suffix(end);
    if (suffix == "K" || suffix == "k") {
        shift = 10;
    } else if (suffix == "M" || suffix == "m") {
        shift = 20;
    } else if (suffix == "G" || suffix == "g") {
        shift = 30;
    } else if (!suffix.empty()) {
        return false;
    }
    // Tested before shifting, since the shift would silently drop high bits. With G the largest
    // number is UINT64_MAX >> 30 = 17179869183.
    if (number > (UINT64_MAX >> shift)) {
        return false;
    }
    bytes = static_cast<uint64_t>(number) << shift;
    return true;
}

// Goes through the arguments from left to right, so a bad one ahead of --help still fails. A
// repeated option overrides the earlier one, but a second target is an error. On failure options
// may be partly filled, even with the refused value.
bool parseOptions(int argc, char **argv, Options &options, std::string &error, bool &help)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "-?") {
            help = true;
            return true;
        }
        // Has to come before the switch, which would see the letter '-' and call it unknown.
        // Descriptors 0 to 2 are refused because they are the standard streams.
        if (arg.rfind("--fd=", 0) == 0) {
            unsigned long count = 0;
            if (!parseCount(argv[i] + 5, 65535, count) || count < 3) {
                error = "bad value in " + arg;
                return false;
            }
            options.inheritedFd = static_cast<int>(count);
            continue;
        }
        // A lone "-" counts as a file name, and the length test keeps arg[1] below within the
        // string. A file whose name starts with a dash has to be given as "./-name".
        if (arg.size() < 2 || arg[0] != '-') {
            if (!options.target.empty()) {
                error = "one target file only: " + arg;
                return false;
            }
            options.target = arg;
            continue;
        }
        const char letter = arg[1];
        // The value is attached to its letter: "-b 64K" leaves it empty here and fails as a bad
        // value.
        const char *value = argv[i] + 2;
        unsigned long count = 0;
        bool ok = true;
        switch (letter) {
        case 'b':
            // The 1 GiB cap lets a block's length fit the int in which io_uring reports a
            // completed transfer. With the limits on -o and -t, the runner's buffer total stays at
            // or below 2^30 * 2^12 * 2^6 = 2^48 bytes, far from overflowing 64 bits.
            ok = parseSize(value, options.blockBytes) && options.blockBytes % 4096 == 0 &&
                 options.blockBytes <= (1u << 30);
            break;
        case 'Z':
            // parseSize refuses zero, so a randomWriteBytes of 0 can only mean that -Z was not
            // given.
            ok = parseSize(value, options.randomWriteBytes) && options.randomWriteBytes % 4096 == 0 &&
                 options.randomWriteBytes <= (1u << 30);
            break;
        case 'o':
            ok = parseCount(value, 4096, count) && count > 0;
            options.queueDepth = static_cast<unsigned>(count);
            break;
        case 't':
            ok = parseCount(value, 64, count) && count > 0;
            options.threads = static_cast<unsigned>(count);
            break;
        case 'W':
            ok = parseCount(value, 3600, count);
            options.warmupSeconds = static_cast<unsigned>(count);
            break;
        case 'd':
            // Zero is refused, unlike for -W, because the results are divided by this duration.
            ok = parseCount(value, 86400, count) && count > 0;
            options.durationSeconds = static_cast<unsigned>(count);
            break;
        case 'w':
            ok = parseCount(value, 100, count);
            options.writePercent = static_cast<unsigned>(count);
            break;
        case 'A':
            // The limit is the largest value that fits the 8 hex digits of the block's name. With
            // a 64-bit long the result stays non-negative, which is how main tells that -A was
            // given.
            ok = parseCount(value, 0xFFFFFFFFul, count);
            options.resultPid = static_cast<long>(count);
            break;
        case 'S':
            // Switches take no value, so "-Sx" is refused instead of being read as -S.
            ok = *value == '\0';
            options.direct = true;
            break;
        case 'r':
            ok = *value == '\0';
            options.random = true;
            break;
        case 'L':
            ok = *value == '\0';
            options.latency = true;
            break;
        case 'a':
            // Threads may run on any processor; Linux has no processor groups to spread them over.
            ok = std::strcmp(value, "g") == 0;
            break;
        default:
            error = "unknown option " + arg;
            return false;
        }
        if (!ok) {
            error = "bad value in " + arg;
            return false;
        }
    }
    if (options.target.empty()) {
        error = "no target file";
        return false;
    }
    // Checked after the loop because -b and -Z may come in either order. Without -b the default
    // block counts: -Z32K alone fails, as 32768 < 65536.
    if (options.randomWriteBytes != 0 && options.randomWriteBytes < options.blockBytes) {
        error = "the -Z buffer is smaller than a block";
        return false;
    }
    return true;
}

// Carries no newline at the end; main adds it, both after an error and ahead of the help text.
const char *usageLine()
{
    return "usage: diskspd [-b<size>] [-o<n>] [-t<n>] [-W<s>] [-d<s>] [-S] [-w<%>] [-r] [-Z<size>] [-ag] [-L] "
           "[-A<pid>] [--fd=<n>] FILE";
}

// The defaults in parentheses repeat the initial values in Options, and the exit statuses those
// main returns, so a change there has to be made here too.
const char *helpText()
{
    return "Measures a file's throughput and IOPS with io_uring, keeping a fixed number of requests in flight.\n"
           "\n"
           "  -b<size>   block size of every request, a multiple of 4K (64K); sizes take K, M or G\n"
           "  -o<n>      requests in flight per thread (2)\n"
           "  -t<n>      threads, each with its own ring and requests (1)\n"
           "  -W<s>      warm-up seconds, not measured (0)\n"
           "  -d<s>      measured seconds (10)\n"
           "  -S         bypass the page cache (O_DIRECT)\n"
           "  -w<%>      percentage of writes (0); writes overwrite the file's data\n"
           "  -r         random block-aligned offsets instead of sequential ones\n"
           "  -Z<size>   writes carry random bytes, new in every write (size: at least a block)\n"
           "  -ag        accepted; threads run on any processor\n"
           "  -L         measure the latency of every request\n"
           "  -A<pid>    write the figures into the shared-memory block /Tarnwell<pid in 8 hex digits>,\n"
           "             which that process created (16 bytes: the average latency in seconds as a\n"
           "             double, then the throughput in units of 100 bytes per second as a uint64);\n"
           "             it is mapped before the run, and its name removed then\n"
           "  --fd=<n>   use the regular file open on descriptor n (3 or more), inherited from the\n"
           "             starting process, instead of opening FILE, which then only names it\n"
           "\n"
           "The file must be a regular file (a link is not followed) and hold at least one block. The\n"
           "buffers (block size x requests in flight x threads) must fit in the memory available. The\n"
           "measured time starts with the first request. One line of results goes to standard output.\n"
           "A run in which no request completed within the measured time has failed.\n"
           "Exit status: 0 measured, 1 the run failed, 2 usage error.\n";
}

} // namespace diskspd
