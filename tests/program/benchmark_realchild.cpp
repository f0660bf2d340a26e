// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark engine with the real benchmark child on a small test file in a lab volume's folder:
// the figures it reports are checked against what the children really moved, as the kernel counts
// it for them (their block I/O, read back with getrusage once they have been reaped). One run of
// each test, so that the whole benchmark takes about twenty seconds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "program_test_support.h"
#include "work/work.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

constexpr quint64 kGiB = 1073741824ull;
constexpr double kRunSeconds = 5; // the engine's -d5

struct Moved {
    double readBytes = 0;
    double writtenBytes = 0;
};

// The block I/O of this process's reaped children so far (ru_inblock / ru_oublock count 512 bytes).
Moved childrenSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return {static_cast<double>(usage.ru_inblock) * 512, static_cast<double>(usage.ru_oublock) * 512};
}

struct Reported {
    work::TestType_E test;
    double value; // MB/s for the sequential tests, 4 KiB IOPS for the random ones
    uint level;
    Moved moved; // by this test's child
};

} // namespace

TEST(BenchmarkRealChild, figuresMatchWhatTheChildMoved)
{
    LabDrive drive;
    drive.volumes = {{"sdb1", 100 * kGiB, 50 * kGiB}};
    TestLab lab({drive});
    lab.install();

    work worker;
    worker.setTask(work::TaskPerformanceTest);
    core::Disk target;
    target.number = 0;
    worker.setTarget(target, -1);
    BenchmarkSettings settings;
    settings.program = QStringLiteral(DISKSPD_BINARY);
    settings.runs = 1;
    settings.fileMiB = 64;
    worker.setBenchmarkSettings(settings);

    std::mutex mutex;
    std::vector<Reported> reported;
    Moved before = childrenSoFar();
    bool failed = false;
    QObject::connect(
        &worker, &work::sigPerformanceTestFinish, &worker,
        [&](work::TestType_E test, double value, uint level) {
            const Moved now = childrenSoFar();
            std::lock_guard<std::mutex> lock(mutex);
            reported.push_back(
                {test, value, level, {now.readBytes - before.readBytes, now.writtenBytes - before.writtenBytes}});
            before = now;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &work::sigPerformanceFail, &worker, [&]() { failed = true; }, Qt::DirectConnection);
    std::thread task([&worker]() { worker.doWork(); });
    task.join();

    ASSERT_FALSE(failed);
    ASSERT_EQ(reported.size(), 4u);
    for (const Reported &r : reported) {
        const bool sequential = r.test == work::SequenceRead || r.test == work::SequenceWrite;
        const bool reads = r.test == work::SequenceRead || r.test == work::RandomRead;
        SCOPED_TRACE(testing::Message() << "test " << int(r.test) << ": reported " << r.value << ", level " << r.level
                                        << "; the child read " << r.moved.readBytes << " and wrote "
                                        << r.moved.writtenBytes << " bytes");
        std::printf("test %d: %s %.1f, level %u; the child moved %.0f bytes\n", int(r.test),
                    sequential ? "MB/s" : "IOPS", r.value, r.level, reads ? r.moved.readBytes : r.moved.writtenBytes);
        // The bytes the child moved in its five seconds, per second, in the reported unit.
        const double bytesPerSecond = (reads ? r.moved.readBytes : r.moved.writtenBytes) / kRunSeconds;
        const double measured = sequential ? bytesPerSecond / 1e6 : bytesPerSecond / 4096;
        ASSERT_GT(measured, 0);
        EXPECT_GT(r.value, 0);
        // The child's own clock and the kernel's count of its transfers agree within a tenth
        // (start-up and the last requests in flight fall on one side or the other).
        EXPECT_NEAR(r.value / measured, 1.0, 0.1);
        // The other direction stays (almost) quiet: a read test writes nothing of its own.
        EXPECT_LT(reads ? r.moved.writtenBytes : r.moved.readBytes,
                  0.05 * (reads ? r.moved.readBytes : r.moved.writtenBytes) + (1 << 20));
        // The level follows the throughput in MB/s: 30 x log10(10 x MB/s), within the tenth.
        const double mbPerSecond = bytesPerSecond / 1e6;
        const double level = 30 * std::log10(10 * mbPerSecond);
        EXPECT_NEAR(double(r.level), std::min(150.0, std::max(0.0, level)), 30 * std::log10(1.1) + 1);
    }
}
