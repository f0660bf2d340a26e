// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build keeps no history (no SQLite there): opening one says so.
#include "history.h"

namespace core {

// Satisfies the History interface for a build in which no history can be opened. Both open
// functions go through notInThisBuild, which returns a null pointer and leaves the reason in the
// report. The members that would store or fetch data go through refused, which sets the caller's
// error text and returns false. Neither path creates a History, so a caller meets the refusal at
// opening.
struct History::Impl {};

History::History(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Deleting impl_ needs the complete Impl, so this has to stay below its definition even though
// Impl is empty.
History::~History() = default;

bool historyAvailable()
{
    return false;
}

namespace {

std::unique_ptr<History> notInThisBuild(OpenReport &report)
{
    // Clears what an earlier open left in a reused report, so that only the error is set.
    report = {};
    report.error = "the drive history is not in this build";
    return nullptr;
}

bool refused(std::string &error)
{
    error = "the drive history is not in this build";
    return false;
}

} // namespace

std::unique_ptr<History> History::open(const std::string &, OpenReport &report)
{
    return notInThisBuild(report);
}
std::unique_ptr<History> History::openReadOnly(const std::string &, OpenReport &report)
{
    return notInThisBuild(report);
}
bool History::record(const std::vector<Entry> &, std::vector<std::pair<std::string, Event>> *, std::string &error)
{
    return refused(error);
}
std::string History::movedAside() const
{
    return {};
}
bool History::recordOnce(const std::vector<Entry> &, std::vector<std::pair<std::string, Event>> *, std::string &error)
{
    return refused(error);
}
bool History::recordSelfTest(const std::string &, const SelfTestRecord &, std::string &error)
{
    return refused(error);
}
bool History::recordBenchmark(const std::string &, const BenchmarkResult &, std::string &error)
{
    return refused(error);
}
bool History::accept(const std::string &, EventKind, int64_t, std::string &error)
{
    return refused(error);
}
// The output vector is not cleared, here or in the other fetching members, so a caller that reuses
// one must go by the return value.
bool History::readings(const std::string &, int64_t, std::vector<Reading> &, std::string &error)
{
    return refused(error);
}
bool History::events(const std::string &, int64_t, std::vector<Event> &, std::string &error)
{
    return refused(error);
}
bool History::selfTests(const std::string &, std::vector<SelfTestRecord> &, std::string &error)
{
    return refused(error);
}
bool History::benchmarks(const std::string &, std::vector<BenchmarkResult> &, std::string &error)
{
    return refused(error);
}
bool History::accepted(const std::string &, std::vector<Accepted> &, std::string &error)
{
    return refused(error);
}
bool History::thin(int64_t, std::string &error)
{
    return refused(error);
}

} // namespace core
