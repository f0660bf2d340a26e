/* SPDX-License-Identifier: GPL-3.0-or-later */
// Benchmark results kept per drive and profile, so that a run can be shown beside the previous one
// of the same drive and profile; and the results as text and CSV. The keeping is behind one small
// interface (ResultKeeper); the one here keeps one JSON file in the user's data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "benchmark_flow.h"

namespace core::bench {

struct KeptTest {
    std::string label; // testLabel ("SEQ1M Q8T1")
    std::string kind;  // testKind ("read", "write", "mix 70/30")
    double mbPerSecond = 0;
    double iops = 0;
    bool stopped = false;
};

struct KeptRun {
    std::string drive;   // driveKey
    std::string profile; // profileName, or "sustained"
    std::string time;    // when it ended, UTC, "2027-01-04T10:05:06Z"
    bool simulated = false;
    uint64_t fileMiB = 0;
    std::string folder; // where the test file was
    std::vector<KeptTest> tests;
    // The sustained write: MB/s of every second, where it fell (-1: it did not), the cache's size.
    std::vector<double> speeds;
    int fallSecond = -1;
    uint64_t cacheBytes = 0;
};

// The key of a drive across runs: its model and serial number, or its size when it tells neither.
std::string driveKey(const std::string &model, const std::string &serial, uint64_t sizeBytes);
// Now in the form of KeptRun::time.
std::string utcNow();

// The figures as everybody reads them: MB/s with two decimals, IOPS as whole numbers.
std::string formatMbPerSecond(double mbPerSecond);
std::string formatIops(double iops);

// The run as lines of text ("SEQ1M Q8T1 read: 512.34 MB/s, 488 IOPS"), with the previous run's
// figure after each test that both have, and what was measured where.
std::string resultsText(const KeptRun &run, const KeptRun *previous);
// The same as CSV: a header line, then one line per test (label, kind, MB/s, IOPS, previous MB/s,
// previous IOPS), fields quoted where they hold a comma or a quote; a sustained write's speeds
// follow after an empty line (second, MB/s).
std::string resultsCsv(const KeptRun &run, const KeptRun *previous);

class ResultKeeper {
public:
    virtual ~ResultKeeper() = default;
    // The last run kept for the drive and profile; false with an empty error when there is none,
    // with the reason when the keeping cannot be read.
    virtual bool previous(const std::string &drive, const std::string &profile, KeptRun &run, std::string &error) = 0;
    // Keeps the run as the latest of its drive and profile; false with the reason.
    virtual bool keep(const KeptRun &run, std::string &error) = 0;
};

// Writes text to path atomically (a reader sees the old file or the new one); false with why.
using ReplaceFile = std::function<bool(const std::string &path, const std::string &text, std::string &why)>;

// One JSON file: {"version": 1, "runs": [KeptRun, ...]}, the latest run of each drive and profile.
// A file that cannot be read as one is reported and never written over: the next keep moves it
// aside to path + ".damaged" first (the error then says so).
class JsonFileKeeper : public ResultKeeper {
public:
    JsonFileKeeper(std::string path, ReplaceFile replace) : path_(std::move(path)), replace_(std::move(replace)) {}
    bool previous(const std::string &drive, const std::string &profile, KeptRun &run, std::string &error) override;
    bool keep(const KeptRun &run, std::string &error) override;
    const std::string &path() const { return path_; }

private:
    // All runs of the file; false with the reason when it exists and is damaged.
    bool load(std::vector<KeptRun> &runs, std::string &error) const;
    std::string path_;
    ReplaceFile replace_;
};

// The results file in the user's data folder (userDataDir), the folder made when missing; empty
// when there is no such folder.
std::string resultsFilePath();

} // namespace core::bench
