// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_selftest.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "platform/sim/lab_drive.h"
#include "platform/sim/lab_file.h"

namespace ostra::lab {

namespace {

// Simulates a background self-test with no thread or timer: the running test and its start time
// sit in a side file, and progress is the wall-clock time gone since then. now() is the centre: it
// reloads the file and, once the test's time is up, logs the result and saves. start() and stop()
// call it first, so they act on the stored state, then change the members and save. load() and
// save() must agree on the text format.
constexpr uint64_t kMaxSideFileBytes = 4096;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string sideFilePath(const Drive &drive)
{
    return drive.config.imagePath + ".selftest";
}

} // namespace

uint32_t SelfTestRunner::seconds(uint8_t test) const
{
    const SelfTestConfig &cfg = drive_.config.selfTest;
    switch (test) {
    case kShortTest:
        return cfg.shortSeconds;
    case kExtendedTest:
        return cfg.extendedSeconds;
    case kConveyanceTest:
        return cfg.conveyanceSeconds;
    default:
        return 0;
    }
}

bool SelfTestRunner::offers(uint8_t test) const
{
    const SelfTestConfig &cfg = drive_.config.selfTest;
    if (!cfg.offered) {
        return false;
    }
    return test == kShortTest || test == kExtendedTest || (test == kConveyanceTest && cfg.conveyance);
}

uint32_t SelfTestRunner::minutes(uint8_t test) const
{
    // Rounds up to whole minutes: 60 seconds give 1, 61 give 2, and 0 is lifted to 1.
    return std::max<uint32_t>(1, (seconds(test) + 59) / 60);
}

SelfTestRunner::Start SelfTestRunner::start(uint8_t test)
{
    if (!offers(test)) {
        return Start::NotOffered;
    }
    if (now().running != kNoTest) {
        return Start::Running;
    }
    running_ = test;
    // now() has just refilled log_ from the file, so save() writes the earlier results back along
    // with the new test.
    startMs_ = nowMs();
    save();
    now(); // a test of no seconds is over at once
    return Start::Started;
}

void SelfTestRunner::stop(LabResult why)
{
    // A test whose time has already passed is logged here with its own result, and stop() then
    // adds no second entry for it.
    if (now().running == kNoTest) {
        return;
    }
    log_.insert(log_.begin(), LabSelfTestEntry{running_, why, 0});
    log_.resize(std::min(log_.size(), kKept));
    running_ = kNoTest;
    save();
}

SelfTestRunner::Now SelfTestRunner::now()
{
    load();
    Now state;
    if (running_ == kNoTest) {
        return state;
    }
    // If the clock was set back the difference is negative, and the test counts as just started.
    const int64_t elapsed = std::max<int64_t>(0, nowMs() - startMs_);
    const int64_t length = static_cast<int64_t>(seconds(running_)) * 1000;
    if (elapsed >= length) {
        const SelfTestConfig &cfg = drive_.config.selfTest;
        const bool fails = cfg.fails == running_;
        log_.insert(log_.begin(),
                    LabSelfTestEntry{running_, fails ? LabResult::Failed : LabResult::Passed, fails ? cfg.failLba : 0});
        // The insert can make 22 entries; the oldest, at the end, is dropped.
        log_.resize(std::min(log_.size(), kKept));
        running_ = kNoTest;
        save();
        return state;
    }
    state.running = running_;
    // elapsed is below length here, so length is above zero and the quotient stays under 100:
    // 30000 ms of a 120000 ms test give 25.
    state.percentDone = static_cast<uint32_t>(std::min<int64_t>(99, elapsed * 100 / length));
    return state;
}

// The side file: "running TEST START_MS" or "idle", then one line "TEST RESULT LBA" per finished
// test, newest first. A missing or unreadable file is a drive that never ran a test.
void SelfTestRunner::load()
{
    running_ = kNoTest;
    startMs_ = 0;
    log_.clear();
    RegularFile file;
    std::string why;
    if (!RegularFile::open({sideFilePath(drive_), drive_.labDir, Access::Read, false, false}, file, why) ||
        file.size() > kMaxSideFileBytes) {
        return;
    }
    std::string text(static_cast<size_t>(file.size()), '\0');
    uint64_t got = 0;
    if (file.readAt(0, reinterpret_cast<uint8_t *>(&text[0]), text.size(), got) != 0) {
        return;
    }
    text.resize(static_cast<size_t>(got));
    std::istringstream in(text);
    std::string word;
    in >> word;
    unsigned test = 0;
    if (word == "running" && in >> test >> startMs_ && offers(static_cast<uint8_t>(test))) {
        running_ = static_cast<uint8_t>(test);
    }
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && log_.size() < kKept) {
        std::istringstream entry(line);
        unsigned result = 0;
        uint64_t lba = 0;
        // A line that does not parse or holds a value out of range is dropped; the result check
        // keeps the cast inside LabResult.
        if (entry >> test >> result >> lba && test >= kShortTest && test <= kConveyanceTest &&
            result <= static_cast<unsigned>(LabResult::Failed)) {
            log_.push_back({static_cast<uint8_t>(test), static_cast<LabResult>(result), lba});
        }
    }
}

void SelfTestRunner::save() const
{
    std::ostringstream out;
    if (running_ != kNoTest) {
        out << "running " << unsigned{running_} << ' ' << startMs_ << '\n';
    } else {
        out << "idle\n";
    }
    for (const auto &e : log_) {
        out << unsigned{e.test} << ' ' << static_cast<unsigned>(e.result) << ' ' << e.failingLba << '\n';
    }
    const std::string text = out.str();
    RegularFile file;
    std::string why;
    // The text is written from the start and the file then cut to its length, or a shorter text
    // would leave the tail of the old one to be read as log lines.
    if (RegularFile::open({sideFilePath(drive_), drive_.labDir, Access::ReadWrite, true, false}, file, why)) {
        (void)file.writeAt(0, reinterpret_cast<const uint8_t *>(text.data()), text.size());
        (void)file.truncate(text.size());
    }
}

} // namespace ostra::lab
