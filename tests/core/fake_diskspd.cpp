// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the benchmark child in the engine tests. Every run appends one line to the log
// named by FAKE_DISKSPD_LOG: its arguments, the size of its target file (the one of --fd when given)
// and its blocked signals. What the run does is line n of FAKE_DISKSPD_SCRIPT for the nth run (the
// last line once they run out):
//   THROUGHPUT LATENCY [exit=N] [hang] [crash]
// THROUGHPUT (units of 100 bytes per second) and LATENCY (seconds) go into the result block named
// by -A, which it maps and unlinks at its start as the real child does; exit=N ends with status N;
// hang waits until the engine kills it (after logging "hang"); crash ends it with SIGSEGV.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const char *path)
{
    std::vector<std::string> out;
    std::ifstream in(path != nullptr ? path : "");
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const char *logPath = std::getenv("FAKE_DISKSPD_LOG");
    const std::vector<std::string> script = lines(std::getenv("FAKE_DISKSPD_SCRIPT"));
    const size_t run = lines(logPath).size();
    const std::string plan = script.empty() ? "0 0" : script[std::min(run, script.size() - 1)];

    std::string pid;
    int fileFd = -1;
    std::ostringstream logLine;
    for (int i = 1; i < argc; ++i) {
        logLine << (i > 1 ? " " : "") << argv[i];
        if (std::strncmp(argv[i], "-A", 2) == 0) {
            pid = argv[i] + 2;
        }
        if (std::strncmp(argv[i], "--fd=", 5) == 0) {
            fileFd = std::atoi(argv[i] + 5);
        }
    }
    unsigned char *block = nullptr;
    if (!pid.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/Tarnwell%08lX", std::strtoul(pid.c_str(), nullptr, 10));
        const int fd = shm_open(name, O_RDWR, 0);
        if (fd >= 0) {
            void *view = mmap(nullptr, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            block = view == MAP_FAILED ? nullptr : static_cast<unsigned char *>(view);
            close(fd);
            shm_unlink(name);
        }
    }
    struct stat st {};
    const bool sized = fileFd >= 0 ? fstat(fileFd, &st) == 0 : stat(argv[argc - 1], &st) == 0;
    logLine << " | size=" << (sized ? static_cast<long long>(st.st_size) : -1LL);
    for (const std::string &status : lines("/proc/self/status")) {
        if (status.rfind("SigBlk:", 0) == 0) {
            logLine << " | blocked=" << status.substr(status.find_first_not_of(" \t", 7));
        }
    }
    const bool hang = plan.find("hang") != std::string::npos;
    {
        std::ofstream log(logPath, std::ios::app);
        log << logLine.str() << (hang ? " | hang" : "") << "\n";
    }
    if (hang) {
        for (;;) {
            pause();
        }
    }

    std::istringstream in(plan);
    uint64_t throughput = 0;
    double latency = 0;
    in >> throughput >> latency;
    const char *exitText = std::strstr(plan.c_str(), "exit=");
    if (plan.find("crash") != std::string::npos) {
        raise(SIGSEGV);
    }
    if (block != nullptr) {
        std::memcpy(block, &latency, 8);
        std::memcpy(block + 8, &throughput, 8);
    }
    return exitText != nullptr ? std::atoi(exitText + 5) : 0;
}
