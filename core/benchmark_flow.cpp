// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchmark_flow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace core::bench {

unsigned scoreLevel(double mbPerSecond)
{
    if (mbPerSecond <= 0.1) {
        return 0;
    }
    const double level = 30.0 * std::log10(10.0 * mbPerSecond);
    return level >= 150.0 ? 150u : static_cast<unsigned>(level);
}

double toIops(double mbPerSecond)
{
    return mbPerSecond * 1000.0 * 1000.0 / 4096.0;
}

double scoreOf(uint64_t throughput100)
{
    return static_cast<double>(throughput100 / 10) / 1000.0;
}

bool isRandom(Test test)
{
    return test == RandomRead || test == RandomWrite;
}

std::vector<std::string> arguments(Test test, long pid, const std::string &file)
{
    const char *options = "";
    switch (test) {
    case SequenceRead:
        options = "-b1024K -o8 -t1 -W0 -S -w0 -ag";
        break;
    case RandomRead:
        options = "-b4K -o32 -t1 -W0 -S -w0 -r -ag";
        break;
    case SequenceWrite:
        options = "-b1024K -o8 -t1 -W0 -S -w100 -Z1024K -ag";
        break;
    case RandomWrite:
        options = "-b4K -o32 -t1 -W0 -S -w100 -r -Z4K -ag";
        break;
    }
    std::vector<std::string> args;
    std::istringstream words(options);
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    args.push_back("-d5");
    args.push_back("-A" + std::to_string(pid));
    args.push_back("-L");
    args.push_back(file);
    return args;
}

int requestedSeconds(const std::vector<std::string> &args)
{
    int seconds = 0;
    for (const std::string &a : args) {
        if (a.rfind("-d", 0) == 0 || a.rfind("-W", 0) == 0) {
            const std::string digits = a.substr(2);
            char *end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 10);
            if (!digits.empty() && *end == '\0' && value > 0 && value < 1000000) {
                seconds += static_cast<int>(value);
            }
        }
    }
    return seconds;
}

int chooseVolume(const VolumeInfo *volumes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (volumes[i].totalNumberOfFreeBytes > kMinFreeBytes) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string testFilePath(const std::string &dir, uint32_t owner, uint64_t random)
{
    char name[48];
    std::snprintf(name, sizeof name, "TarnwellBench%08X-%016llX", static_cast<unsigned>(owner),
                  static_cast<unsigned long long>(random));
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

uint32_t testFileOwner(const std::string &name)
{
    static const std::string prefix = "TarnwellBench";
    if (name.size() != prefix.size() + 8 + 1 + 16 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size() + 8] != '-') {
        return 0;
    }
    uint32_t owner = 0;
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
    if (bytesPerSecond > kMaxBytesPerSecond || !std::isfinite(r.latency) || r.latency < 0) {
        failure.kind = FailureKind::Implausible;
        failure.figure = bytesPerSecond / 1e6;
    }
    return failure;
}

std::string failureText(const Failure &f)
{
    const std::string error = f.error != 0 ? std::strerror(f.error) : std::string();
    char figure[32];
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
    return {};
}

} // namespace core::bench
