/* SPDX-License-Identifier: GPL-3.0-or-later */
// The benchmark engine: a test file on one of the drive's volumes, the diskspd child started for
// five runs of each of four tests, the best run of each test as its score.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <sys/types.h>

#include "ostraAPI.h"
#include "work/work.h"

namespace benchmark {

// A test file needs strictly more free space than this on its volume.
constexpr quint64 kMinFreeBytes = 1073741824ull;

// The tests in the order they run.
constexpr work::TestType_E kOrder[] = {work::SequenceRead, work::RandomRead, work::SequenceWrite, work::RandomWrite};

// 0 up to 0.1 MB/s, else 30 x log10(10 x score) cut to an integer, at most 150.
uint scoreLevel(double mbPerSecond);
// 4 KiB requests per second at this many MB/s.
double toIops(double mbPerSecond);
// The child's throughput (units of 100 bytes per second) in MB/s, in steps of 1 kB/s.
double scoreOf(quint64 throughput100);
// The child's arguments for one test against the file, reporting to process pid.
QStringList arguments(work::TestType_E test, qint64 pid, const QString &file);
// The first volume with more than kMinFreeBytes free, in the library's order; -1 for none.
int chooseVolume(const VolumeInfo *volumes, uint32_t count);
// "TarnwellBench" and the tick in 8 upper-case hex digits, in folder dir.
QString testFilePath(const QString &dir, quint32 tick);

// No drive, interface or memory bus moves a terabyte a second: a child's figure above this is not
// a measurement.
constexpr double kMaxBytesPerSecond = 1e12;

struct RunResult {
    quint64 throughput100 = 0; // 0: the child failed, was stopped or could not start
    double latency = 0;        // the child's latency figure x 1000
    QString failure;           // why the run measured nothing, for the user; empty when it measured
    bool stopped = false;      // ended by a stop request
};

// The seconds a child's command line asks for (-W and -d), 0 when it names none.
int requestedSeconds(const QStringList &args);
// Why the child's figures cannot be a measurement, for the user; empty when they can be.
QString implausibleResult(const RunResult &r);

// The child processes of one benchmark and its stop request, shared by the worker thread (which
// runs everything) and the thread that stops it (which only calls requestStop).
class Runner {
public:
    explicit Runner(const BenchmarkSettings &settings) : settings_(settings) {}
    ~Runner();
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    // Ends the running child at once and makes file creation and the run loop give up; once.
    void requestStop();
    bool stopped() const { return stopped_.load(); }

    // The file is created new (never through a link, never over an existing file), allocated with
    // random data that does not repeat in 1 MiB direct writes, onMiB called after each. created
    // tells whether a file now exists that is ours; it stays open for the children, which get its
    // descriptor and never open its path. On failure, failure() says why.
    bool createTestFile(const QString &path, quint64 mib, bool &created, const std::function<void(quint64)> &onMiB);
    // Closes the test file and removes it, when path still names it.
    void deleteTestFile(const QString &path);
    // Why the test file could not be created or written, for the user.
    QString failure() const { return failure_; }

    // One child with args; the test file (when created) is its descriptor 3. A child that runs past
    // the seconds it was asked for and the grace period is stopped and its run fails.
    RunResult runDiskSpd(const QStringList &args);
    // runs runs of one test; the best score in MB/s and the lowest latency of the runs that scored
    // (-1 when none did). onRun is called after each run that was not stopped with its number
    // (1-based) and score. Returns why the test measured nothing (no run measured and none was
    // stopped), empty when a run measured.
    QString runTest(work::TestType_E test, const QString &file, double &bestScore, double &bestLatency,
                    const std::function<void(int run, double score)> &onRun);

private:
    BenchmarkSettings settings_;
    int fileFd_ = -1;
    QString failure_;
    std::atomic<bool> stopped_{false};
    std::mutex childMutex_;
    pid_t child_ = -1; // the running child, until it has been reaped
};

} // namespace benchmark
