/* SPDX-License-Identifier: GPL-3.0-or-later */
// The sustained write: one sequential write of many GiB to a new test file with the speed taken
// every second, to show where a drive's write speed falls once its cache is full.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "benchmark_flow.h"

namespace core::bench {

// The most the sustained write writes, and what it writes unless told: a quarter of the free space.
constexpr uint64_t kMaxSustainedBytes = 64ull << 30;
uint64_t defaultSustainedBytes(uint64_t freeBytes);

// Where the speed fell: the first second from which on the speed stays below 60 % of the speed
// before (the median of seconds 2 to 6: the first second holds the start), for 3 seconds and in
// the median of all the rest.
struct SustainedFall {
    bool fell = false;
    int second = -1;         // 0-based index into the speeds
    double before = 0;       // MB/s
    double after = 0;        // MB/s, the median from the fall on
    uint64_t cacheBytes = 0; // written before the fall: the cache's size as estimated
};
SustainedFall findFall(const std::vector<double> &mbPerSecond);

struct SustainedEvents {
    // One more second measured: its speed in MB/s and the bytes written so far.
    std::function<void(int second, double mbPerSecond, uint64_t writtenBytes, uint64_t totalBytes)> second;
};

struct SustainedResult {
    Outcome outcome = Outcome::Stopped;
    Failure failure;
    std::vector<double> speeds; // MB/s of every second
    uint64_t writtenBytes = 0;
    uint64_t totalBytes = 0;
    SustainedFall fall;
    std::string folder; // where the test file was (it is gone)
};

// The sustained write of bytes (0: defaultSustainedBytes of the chosen volume's free space, rounded
// down to a MiB) on the first volume of drive diskNumber with room for it. A stop ends it at the
// next MiB with the seconds measured so far; the file is gone however it ends.
SustainedResult runSustained(int diskNumber, uint64_t bytes, const SustainedEvents &events, const AbortFlag &abort);

} // namespace core::bench
