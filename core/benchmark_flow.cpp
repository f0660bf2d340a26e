// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchmark_flow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core::bench {

// Holds the calculations and texts around a benchmark run: which tests a profile has, the command
// line for each, the scores made from raw figures, the choice of a volume, the test file's name
// and the wording of failures. A TestShape ties much of it together, as profiles and the classic
// tests both become shapes, and labels, request rates and arguments are derived from those. Two
// pairs must change together: testFilePath writes the name that testFileOwner takes apart, and
// requestedSeconds reads back the flags that arguments writes. Nothing here keeps changing state;
// the profile table is constant once built.
unsigned scoreLevel(double mbPerSecond)
{
    // At 0.1 the logarithm below is exactly 0 and under it negative, which must not reach the cast
    // to unsigned.
    if (mbPerSecond <= 0.1) {
        return 0;
    }
    // For example 3500 MB/s gives 30 x log10(35000) = 136.3, so level 136. The cap of 150 is
    // reached at 10000 MB/s.
    const double level = 30.0 * std::log10(10.0 * mbPerSecond);
    return level >= 150.0 ? 150u : static_cast<unsigned>(level);
}

double toIops(double mbPerSecond)
{
    return mbPerSecond * 1000.0 * 1000.0 / 4096.0;
}

double scoreOf(uint64_t throughput100)
{
    // The integer division drops the last digit, leaving whole kB/s: 35001239 becomes 3500123 and
    // then 3500.123 MB/s.
    return static_cast<double>(throughput100 / 10) / 1000.0;
}

bool isRandom(Test test)
{
    return test == RandomRead || test == RandomWrite;
}

// Threads keep their default of 1. The four results match the shapes of the Peak profile, so both
// ways of naming a test lead to the same run.
TestShape shapeOf(Test test)
{
    TestShape shape;
    shape.random = isRandom(test);
    shape.blockKiB = shape.random ? 4 : 1024;
    shape.queueDepth = shape.random ? 32 : 8;
    shape.writePercent = test == SequenceWrite || test == RandomWrite ? 100 : 0;
    return shape;
}

std::string testLabel(const TestShape &test)
{
    char text[48];
    // Whole MiB sizes are shown in M, others in K: 1024 gives "1M", 128 gives "128K".
    if (test.blockKiB % 1024 == 0) {
        std::snprintf(text, sizeof text, "%s%uM Q%uT%u", test.random ? "RND" : "SEQ", test.blockKiB / 1024,
                      test.queueDepth, test.threads);
    } else {
        std::snprintf(text, sizeof text, "%s%uK Q%uT%u", test.random ? "RND" : "SEQ", test.blockKiB, test.queueDepth,
                      test.threads);
    }
    return text;
}

std::string testKind(const TestShape &test)
{
    if (test.writePercent == 0) {
        return "read";
    }
    if (test.writePercent == 100) {
        return "write";
    }
    // Needs a share of at most 100, as the subtraction is unsigned and would wrap. A writePercent
    // of 30 gives "mix 70/30".
    return "mix " + std::to_string(100 - test.writePercent) + "/" + std::to_string(test.writePercent);
}

std::string testName(const TestShape &test)
{
    return std::string(test.random ? "random " : "sequential ") + testKind(test);
}

namespace {

struct ProfileEntry {
    Profile profile;
    const char *name;
    // Each runs as a read and then, after all the reads, as a write.
    std::vector<TestShape> tests;
};

// Leaves writePercent at 0; profileTests sets it on its copies.
TestShape shape(uint32_t blockKiB, unsigned depth, unsigned threads, bool random)
{
    TestShape t;
    t.blockKiB = blockKiB;
    t.queueDepth = depth;
    t.threads = threads;
    t.random = random;
    return t;
}

// The table is built on the first call, so it is ready even when another static object's
// constructor asks for a profile. Callers get a reference to it and must not change it.
const std::vector<ProfileEntry> &profiles()
{
    static const std::vector<ProfileEntry> table = {
        {Profile::Default,
         "default",
         {shape(1024, 8, 1, false), shape(1024, 1, 1, false), shape(4, 32, 1, true), shape(4, 1, 1, true)}},
        {Profile::Peak, "peak", {shape(1024, 8, 1, false), shape(4, 32, 1, true)}},
        {Profile::Real, "real", {shape(1024, 1, 1, false), shape(4, 1, 1, true)}},
        {Profile::Nvme,
         "nvme",
         {shape(1024, 8, 1, false), shape(128, 32, 1, false), shape(4, 32, 16, true), shape(4, 1, 1, true)}},
    };
    return table;
}

} // namespace

const char *profileName(Profile profile)
{
    for (const ProfileEntry &e : profiles()) {
        if (e.profile == profile) {
            return e.name;
        }
    }
    return "?";
}

// Matches the exact lower-case name; profile is left as it was when the result is false.
bool profileFromName(const std::string &name, Profile &profile)
{
    for (const ProfileEntry &e : profiles()) {
        if (name == e.name) {
            profile = e.profile;
            return true;
        }
    }
    return false;
}

std::vector<TestShape> profileTests(Profile profile, bool mixed)
{
    std::vector<TestShape> tests;
    for (const ProfileEntry &e : profiles()) {
        if (e.profile != profile) {
            continue;
        }
        // The write share is the outer loop, which puts all reads ahead of the first write.
        // Default has four shapes and so yields eight tests, nine with mixed.
        for (unsigned writes : {0u, 100u}) {
            // Copies each shape, so that setting the write share leaves the shared table alone.
            for (TestShape t : e.tests) {
                t.writePercent = writes;
                tests.push_back(t);
            }
        }
    }
    if (mixed) {
        TestShape t = shape(4, 32, 1, true);
        t.writePercent = 30;
        tests.push_back(t);
    }
    return tests;
}

// Splits the text into leading digits and a unit that must match the table whole, in either case.
// So "64m" is 67108864, while "1GB" or "1 G" is refused. On false, bytes is not touched.
bool parseByteSize(const std::string &text, uint64_t &bytes)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    // Twelve digits at most always fit 64 bits, so stoull below cannot throw.
    if (digits == 0 || digits > 12) {
        return false;
    }
    const uint64_t number = std::stoull(text.substr(0, digits));
    std::string unit = text.substr(digits);
    for (char &c : unit) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static const struct {
        const char *unit;
        unsigned shift;
    } units[] = {{"", 0},   {"K", 10},   {"KIB", 10}, {"M", 20},  {"MIB", 20},
                 {"G", 30}, {"GIB", 30}, {"T", 40},   {"TIB", 40}};
    for (const auto &u : units) {
        if (unit == u.unit) {
            // Checked before shifting, since the shift would lose high bits silently: with T the
            // limit is 16777215, and 16777216T is refused.
            if (number == 0 || number > (UINT64_MAX >> u.shift)) {
                return false;
            }
            bytes = number << u.shift;
            return true;
        }
    }
    return false;
}

// Bytes per second over the block in bytes: 1310.72 MB/s in 128 KiB blocks is 10000 requests.
double toIops(const TestShape &test, double mbPerSecond)
{
    return mbPerSecond * 1000.0 * 1000.0 / (test.blockKiB * 1024.0);
}

std::vector<std::string> arguments(Test test, long pid, const std::string &file)
{
    return arguments(shapeOf(test), pid, file);
}

std::vector<std::string> arguments(const TestShape &test, long pid, const std::string &file, int seconds)
{
    const std::string block = std::to_string(test.blockKiB) + "K";
    std::vector<std::string> args = {
        "-b" + block, "-o" + std::to_string(test.queueDepth),  "-t" + std::to_string(test.threads), "-W0",
        "-S",         "-w" + std::to_string(test.writePercent)};
    if (test.random) {
        args.push_back("-r");
    }
    if (test.writePercent > 0) {
        // Writes carry new random data: a drive that compresses gains nothing.
        args.push_back("-Z" + block);
    }
    args.push_back("-ag");
    // Together with the fixed -W0 this makes requestedSeconds return just the given seconds.
    args.push_back("-d" + std::to_string(seconds));
    args.push_back("-A" + std::to_string(pid));
    args.push_back("-L");
    args.push_back(file);
    return args;
}

// Adds up the -d and -W values, so "-W2" with "-d5" gives 7.
int requestedSeconds(const std::vector<std::string> &args)
{
    int seconds = 0;
    for (const std::string &a : args) {
        if (a.rfind("-d", 0) == 0 || a.rfind("-W", 0) == 0) {
            const std::string digits = a.substr(2);
            char *end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 10);
            // The whole rest must be a number from 1 to 999999; anything else, such as the 0 of
            // "-W0", adds nothing. The upper bound also keeps the cast to int exact.
            if (!digits.empty() && *end == '\0' && value > 0 && value < 1000000) {
                seconds += static_cast<int>(value);
            }
        }
    }
    return seconds;
}

uint64_t neededFreeBytes(uint64_t fileMiB)
{
    // The shift turns MiB into bytes. A 64 MiB file still asks for 1 GiB, a 4096 MiB file for 4
    // GiB.
    return std::max<uint64_t>(fileMiB << 20, kMinFreeBytes);
}

bool simulatedDrives()
{
    const char *lab = std::getenv("TARNWELL_LAB");
    // A variable that is set but empty counts as not set.
    return lab != nullptr && *lab != '\0';
}

int chooseVolume(const VolumeInfo *volumes, uint32_t count, uint64_t needed)
{
    for (uint32_t i = 0; i < count; ++i) {
        // A volume with exactly the needed bytes free is passed over.
        if (volumes[i].totalNumberOfFreeBytes > needed) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string testFilePath(const std::string &dir, uint32_t owner, uint64_t random)
{
    char name[48];
    // The fixed widths make every name 38 characters long, which testFileOwner relies on and which
    // fits the buffer.
    std::snprintf(name, sizeof name, "TarnwellBench%08X-%016llX", static_cast<unsigned>(owner),
                  static_cast<unsigned long long>(random));
    // Has to come before back(), which needs a character to look at.
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

uint32_t testFileOwner(const std::string &name)
{
    static const std::string prefix = "TarnwellBench";
    // The length is tested first, so the look at the dash's place stays inside the string.
    if (name.size() != prefix.size() + 8 + 1 + 16 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size() + 8] != '-') {
        return 0;
    }
    uint32_t owner = 0;
    // Checks both hex parts, but only the first eight digits build the owner: "000004D2" gives
    // 1234. Lower-case digits are refused, as testFilePath writes none. A process ID of 0 cannot
    // be told from a foreign name.
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == prefix.size() + 8) {
            continue;
        }
        if (!hex) {
            return 0;
        }
        if (i < prefix.size() + 8) {
            owner = owner * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        }
    }
    return owner;
}

Failure implausibleResult(const RunResult &r)
{
    Failure failure;
    const double bytesPerSecond = static_cast<double>(r.throughput100) * 100.0;
    // A NaN latency is not below 0 by comparison, so isfinite has to catch it. A throughput of
    // exactly the limit still passes, and so does 0.
    if (bytesPerSecond > kMaxBytesPerSecond || !std::isfinite(r.latency) || r.latency < 0) {
        failure.kind = FailureKind::Implausible;
        failure.figure = bytesPerSecond / 1e6;
    }
    return failure;
}

std::string failureText(const Failure &f)
{
    // Without an error number the text stays empty, so strerror's message for 0 never shows up.
    const std::string error = f.error != 0 ? std::strerror(f.error) : std::string();
    char figure[32];
    // Three significant digits keep absurd figures short: 1234567 prints as 1.23e+06.
    std::snprintf(figure, sizeof figure, "%.3g", f.figure);
    switch (f.kind) {
    case FailureKind::None:
        return {};
    case FailureKind::CreateFile:
        return "The test file " + f.path + " could not be created: " + error;
    case FailureKind::NoDirectIo:
        return "The file system of the test file does not support direct I/O (" + error + ").";
    case FailureKind::OutOfMemory:
        return "Out of memory.";
    case FailureKind::WriteFile:
        return "The test file " + f.path + " could not be written: " + error;
    case FailureKind::SharedMemory:
        return "The shared memory for the test results could not be created: " + error;
    case FailureKind::StartChild:
        return "The benchmark program " + f.path + " could not be started: " + error;
    case FailureKind::Overdue:
        return "The benchmark program did not end within " + std::to_string(f.number) + " seconds and was stopped.";
    case FailureKind::Signal:
        return "The benchmark program was ended by signal " + std::to_string(f.number) + ".";
    case FailureKind::ExitStatus:
        return "The benchmark program failed (exit status " + std::to_string(f.number) + ").";
    case FailureKind::NoResult:
        return "The benchmark program reported no result.";
    case FailureKind::Implausible:
        return std::string("The benchmark program reported an impossible result (") + figure +
               " MB/s); the run counts as failed.";
    }
    // Reached only by a value outside the enumeration, as each kind returns in the switch.
    return {};
}

} // namespace core::bench
