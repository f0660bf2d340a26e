// SPDX-License-Identifier: GPL-3.0-or-later
// diskspd: measures a file's throughput and IOPS. Started by Tarnwell's benchmark engine with -A, it
// leaves its figures in the engine's shared-memory block; by hand it prints one line of results.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "options.h"
#include "runner.h"

namespace {

// Carries one measurement from the command line to its figures: parseOptions fills the options,
// diskspd::run fills the result, and main derives the rates from it and prints them. With -A the
// average latency and the throughput also go through writeResultBlock into shared memory. The
// printed line is flushed before the block is touched, so a failed block still leaves the figures
// on standard output. A bad command line exits with 2, a failed run or block with 1.
constexpr size_t kResultBlockBytes = 16;

// Bytes 0-7: the average latency in seconds (double); bytes 8-15: the throughput in units of
// 100 bytes per second (uint64). The block belongs to the process that started us. It is mapped
// before the run and its name removed then: the block needs no name once both of us hold it, and a
// name left behind by a kill would stay until the machine restarts.
unsigned char *mapResultBlock(long pid, std::string &error)
{
    char name[32];
    std::snprintf(name, sizeof name, "/Tarnwell%08lX", static_cast<unsigned long>(pid));
    const int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot open the result block ") + name + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kResultBlockBytes)) {
        close(fd);
        error = std::string("the result block ") + name + " is smaller than 16 bytes";
        return nullptr;
    }
    void *view = mmap(nullptr, kResultBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED) {
        error = std::string("cannot map the result block ") + name + ": " + std::strerror(errno);
        return nullptr;
    }
    shm_unlink(name);
    return static_cast<unsigned char *>(view);
}

void writeResultBlock(unsigned char *block, double latencySeconds, uint64_t throughput100)
{
    std::memcpy(block, &latencySeconds, sizeof latencySeconds);
    std::memcpy(block + 8, &throughput100, sizeof throughput100);
    munmap(block, kResultBlockBytes);
}

const char *kindOf(const diskspd::Options &o)
{
    if (o.writePercent == 0) {
        return "read";
    }
    return o.writePercent == 100 ? "write" : "mixed";
}

} // namespace

int main(int argc, char **argv)
{
    diskspd::Options options;
    std::string error;
    bool help = false;
    if (!diskspd::parseOptions(argc, argv, options, error, help)) {
        std::fprintf(stderr, "diskspd: %s\n%s\n", error.c_str(), diskspd::usageLine());
        return 2;
    }
    if (help) {
        std::printf("%s\n\n%s", diskspd::usageLine(), diskspd::helpText());
        return 0;
    }
    unsigned char *block = nullptr;
    if (options.resultPid >= 0 && (block = mapResultBlock(options.resultPid, error)) == nullptr) {
        std::fprintf(stderr, "diskspd: %s\n", error.c_str());
        return 1;
    }
    diskspd::Result result;
    if (!diskspd::run(options, result, error)) {
        std::fprintf(stderr, "diskspd: %s\n", error.c_str());
        return 1;
    }
    const double bytesPerSecond = static_cast<double>(result.bytes) / result.seconds;
    const double averageLatency = result.requests != 0 ? result.latencySum / static_cast<double>(result.requests) : 0;
    std::printf("%s %s: %.2f MB/s, %.2f IOPS", kindOf(options), options.random ? "random" : "sequential",
                bytesPerSecond / 1e6, static_cast<double>(result.requests) / result.seconds);
    if (options.latency) {
        std::printf(", latency %.3f ms average (%.3f to %.3f)", averageLatency * 1e3, result.latencyMin * 1e3,
                    result.latencyMax * 1e3);
    }
    std::printf(" over %u s, %llu-byte blocks, %u in flight x %u thread(s)\n", options.durationSeconds,
                static_cast<unsigned long long>(options.blockBytes), options.queueDepth, options.threads);
    std::fflush(stdout);
    if (block != nullptr) {
        writeResultBlock(block, averageLatency, static_cast<uint64_t>(bytesPerSecond / 100));
    }
    return 0;
}
