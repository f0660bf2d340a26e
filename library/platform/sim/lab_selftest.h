/* SPDX-License-Identifier: LGPL-2.1-or-later */
// A lab drive's self-test: it runs in the background for the seconds the lab file sets, its
// progress worked out from the start time, and its log of finished tests. Both are kept in the side
// file "<image>.selftest" and read again on every request, so that a test started by one process is
// followed, ended or aborted by the next, as a drive runs its test whoever asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostra::lab {

struct Drive;

// The tests, numbered as ATA's EXECUTE OFF-LINE IMMEDIATE and NVMe's Device Self-test number them.
enum LabTest : uint8_t { kNoTest = 0, kShortTest = 1, kExtendedTest = 2, kConveyanceTest = 3 };

// How a finished test ended, in words both command sets have.
enum class LabResult : uint8_t { Passed = 0, Aborted = 1, Interrupted = 2, Failed = 3 };

struct LabSelfTestEntry {
    uint8_t test = kNoTest;
    LabResult result = LabResult::Passed;
    uint64_t failingLba = 0; // Failed only
};

class SelfTestRunner {
public:
    static constexpr size_t kKept = 21; // the most either log holds

    explicit SelfTestRunner(Drive &drive) : drive_(drive) {}

    bool offers(uint8_t test) const;
    // The polling time of a test for the drive's data, in whole minutes (at least 1).
    uint32_t minutes(uint8_t test) const;

    enum class Start { Started, Running, NotOffered };
    Start start(uint8_t test);
    // Ends a running test with why (Aborted or Interrupted); nothing when none runs.
    void stop(LabResult why);

    struct Now {
        uint8_t running = kNoTest;
        uint32_t percentDone = 0; // 0..99 while one runs
    };
    // The state now: a test whose time is up has ended and is in the log.
    Now now();
    // Finished tests, newest first (as of the last now()).
    const std::vector<LabSelfTestEntry> &log() const { return log_; }

private:
    uint32_t seconds(uint8_t test) const;
    void load();
    void save() const;

    Drive &drive_;
    uint8_t running_ = kNoTest;
    int64_t startMs_ = 0; // wall-clock time, so that it means the same to the next process
    std::vector<LabSelfTestEntry> log_;
};

} // namespace ostra::lab
