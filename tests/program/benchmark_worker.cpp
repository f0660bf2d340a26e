// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark worker on lab drives with a stand-in child: what it reports, which volume holds the
// test file, and stops from another thread. Plain standard threads and no Qt event loop or test
// runner thread, so that the thread sanitizer sees every hand-over between the task and the thread
// that stops it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "globalmap.h"
#include "program_test_support.h"
#include "work/work.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

constexpr quint64 kGiB = 1073741824ull;

struct Result {
    int test;
    double val;
    uint level;
    bool operator==(const Result &o) const
    {
        return test == o.test && qFuzzyCompare(val + 1, o.val + 1) && level == o.level;
    }
};

// Everything a task emitted, in order, recorded from the task's thread.
class Recorder {
public:
    explicit Recorder(work *worker)
    {
        auto add = [this](const QString &event) {
            std::lock_guard<std::mutex> lock(mutex_);
            events_ << event;
        };
        QObject::connect(
            worker, &work::sigPerformanceTestFinish, worker,
            [this, add](work::TestType_E test, double val, uint level) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    results_.append({int(test), val, level});
                }
                add(QStringLiteral("result %1").arg(int(test)));
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &work::sigPerformanceFinish, worker, [add]() { add("finish"); }, Qt::DirectConnection);
        QObject::connect(
            worker, &work::sigPerformanceFail, worker, [add]() { add("fail"); }, Qt::DirectConnection);
        QObject::connect(
            worker, &work::sigFinish, worker, [add]() { add("end"); }, Qt::DirectConnection);
        QObject::connect(
            worker, &work::sigFailWithText, worker,
            [this, add](const QString &text) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    texts_ << text;
                }
                add("text");
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &work::sigPerformanceTestStopped, worker,
            [add](work::TestType_E test) { add(QStringLiteral("stopped %1").arg(int(test))); }, Qt::DirectConnection);
    }
    QStringList texts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    QList<Result> results() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }

private:
    mutable std::mutex mutex_;
    QStringList events_;
    QStringList texts_;
    QList<Result> results_;
};

// A one-shot gate between the task's thread and the test's.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this]() { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The files left in the lab's mount folders.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir + "/mnt", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

// The processes whose parent is this one (running or not yet reaped).
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(getpid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        std::ifstream stat((dir + "/stat").toStdString());
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...; comm may hold blanks, so read after its closing parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        const QStringList fields = QString::fromStdString(line.substr(close + 2)).split(' ');
        if (fields.size() > 1 && fields[1] == self) {
            children << QString::fromStdString(line);
        }
    }
    return children;
}

std::ostream &operator<<(std::ostream &os, const Result &r)
{
    return os << "{test " << r.test << ", " << r.val << ", level " << r.level << "}";
}

} // namespace

// QString in the failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class BenchmarkWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.isValid());
        qputenv("FAKE_DISKSPD_LOG", QFile::encodeName(logPath()));
        qputenv("FAKE_DISKSPD_SCRIPT", QFile::encodeName(scratch_.filePath("script")));
    }

    QString logPath() const { return scratch_.filePath("runs.log"); }

    // A lab of one drive with these volumes, installed, and the stand-in's plan for its runs.
    void setUpLab(const QList<LabDrive::Volume> &volumes, const QStringList &plan)
    {
        LabDrive drive;
        drive.volumes = volumes;
        lab_ = std::make_unique<TestLab>(QList<LabDrive>{drive});
        lab_->install();
        QFile::remove(logPath());
        QFile script(scratch_.filePath("script"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(plan.join('\n').toUtf8() + '\n');
    }

    std::unique_ptr<work> makeWorker(const QString &program = QStringLiteral(FAKE_DISKSPD))
    {
        auto worker = std::make_unique<work>();
        worker->setTask(work::TaskPerformanceTest);
        core::Disk target;
        target.number = 0;
        worker->setTarget(target, -1);
        BenchmarkSettings settings;
        settings.program = program;
        settings.fileMiB = 4;
        worker->setBenchmarkSettings(settings);
        return worker;
    }

    // Runs the whole task on a thread of its own and waits for it.
    static void runToEnd(work &worker)
    {
        std::thread task([&worker]() { worker.doWork(); });
        task.join();
    }

    static QList<LabDrive::Volume> roomyVolume() { return {{"sdb1", 100 * kGiB, 50 * kGiB}}; }

    QTemporaryDir scratch_;
    std::unique_ptr<TestLab> lab_;
};

// Four tests in order, with five runs of their own command line each; the file is gone after.
TEST_F(BenchmarkWorker, aWholeBenchmark)
{
    setUpLab(roomyVolume(), {"4000000 0.001"});
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    // A thread that holds signals back (as tarnwell-cli's does) does not pass that on to the child.
    std::thread task([&worker]() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, nullptr);
        worker->doWork();
    });
    task.join();

    EXPECT_EQ(recorder.events(), QStringList({"result 0", "result 2", "result 1", "result 3", "finish", "end"}));
    const QList<Result> expected = {{work::SequenceRead, 400.0, 108},
                                    {work::RandomRead, 97656.25, 108},
                                    {work::SequenceWrite, 400.0, 108},
                                    {work::RandomWrite, 97656.25, 108}};
    EXPECT_EQ(recorder.results(), expected);

    const QStringList runs = readLines(logPath());
    ASSERT_EQ(runs.size(), 20);
    const QString file = runs.first().section(" | ", 0, 0).section(' ', -1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/mnt/sdb1/TarnwellBench[0-9A-F]{8}-[0-9A-F]{16}$")).match(file).hasMatch())
        << file.toStdString();
    const QString tail =
        QStringLiteral(" -d5 -A%1 -L --fd=3 %2 | size=4194304 | blocked=0000000000000000").arg(getpid()).arg(file);
    const QStringList lines = {"-b1024K -o8 -t1 -W0 -S -w0 -ag", "-b4K -o32 -t1 -W0 -S -w0 -r -ag",
                               "-b1024K -o8 -t1 -W0 -S -w100 -Z1024K -ag", "-b4K -o32 -t1 -W0 -S -w100 -r -Z4K -ag"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(runs[i], lines[i / 5] + tail) << "run " << i;
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// A benchmark whose child is missing measures nothing: its reason, then the failure, no results.
TEST_F(BenchmarkWorker, aMissingChildFailsWithItsReason)
{
    setUpLab(roomyVolume(), {});
    auto worker = makeWorker(scratch_.filePath("no-such-child"));
    Recorder recorder(worker.get());
    runToEnd(*worker);
    EXPECT_EQ(recorder.results(), QList<Result>());
    EXPECT_EQ(recorder.events(), QStringList({"text", "fail", "end"}));
    ASSERT_EQ(recorder.texts().size(), 1);
    EXPECT_TRUE(recorder.texts().first().contains(QStringLiteral("no-such-child")))
        << recorder.texts().first().toStdString();
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// Which volume holds the test file: the first, in the library's order, with more than 1 GiB free.
TEST_F(BenchmarkWorker, volumeChoice)
{
    const struct {
        const char *name;
        QList<LabDrive::Volume> volumes;
        QString chosen; // empty: the benchmark fails before any run
    } cases[] = {
        {"no volume", {}, QString()},
        {"exactly 1 GiB free", {{"sdb1", 10 * kGiB, kGiB}}, QString()},
        {"1 GiB and a byte", {{"sdb1", 10 * kGiB, kGiB + 1}}, QStringLiteral("sdb1")},
        {"first with room",
         {{"sdb1", 10 * kGiB, 512ull << 20}, {"sdb2", 10 * kGiB, 2 * kGiB}, {"sdb3", 900 * kGiB, 800 * kGiB}},
         QStringLiteral("sdb2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setUpLab(c.volumes, {"4000000 0.001"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        runToEnd(*worker);
        const QStringList runs = readLines(logPath());
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(recorder.events(), QStringList({"fail", "end"}));
            EXPECT_EQ(runs.size(), 0);
        } else {
            ASSERT_EQ(runs.size(), 20);
            EXPECT_TRUE(runs.first().contains(QStringLiteral("/mnt/%1/TarnwellBench").arg(c.chosen)))
                << runs.first().toStdString();
        }
        EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
    }
}

// A stop while the test file is written: no failure, no run, no file.
TEST_F(BenchmarkWorker, stopDuringFileCreation)
{
    setUpLab(roomyVolume(), {"4000000 0.001"});
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    Gate reached;
    Gate stopped;
    QObject::connect(
        worker.get(), &work::sigPerformancePreparing, worker.get(),
        [&](int written, int total) {
            EXPECT_EQ(total, 4);
            if (written == 2) {
                reached.open();
                stopped.wait();
            }
        },
        Qt::DirectConnection);
    std::thread task([&]() { worker->doWork(); });
    reached.wait();
    // The test file being written is open here and has no name any more.
    EXPECT_EQ(filesUnder(lab_->dir()).size(), 0);
    worker->stop();
    stopped.open();
    task.join();
    EXPECT_EQ(recorder.events(), QStringList({"end"})) << "a stop is no failure";
    EXPECT_EQ(readLines(logPath()).size(), 0);
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// A stop while the second test's second run is going: that test marked stopped with its best so
// far, then nothing.
TEST_F(BenchmarkWorker, stopDuringARun)
{
    setUpLab(roomyVolume(), {"4000000 0.001", "4000000 0.001", "4000000 0.001", "4000000 0.001", "4000000 0.001",
                             "2000000 0.001", "0 0 hang"});
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    std::thread task([&]() { worker->doWork(); });
    // The stand-in logs its line before it hangs.
    while (readLines(logPath()).size() < 7) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(readLines(logPath()).last().endsWith("| hang"));
    worker->stop();
    task.join();
    EXPECT_EQ(recorder.events(), QStringList({"result 0", "stopped 2", "result 2", "end"}));
    const QList<Result> expected = {{work::SequenceRead, 400.0, 108}, {work::RandomRead, 48828.125, 99}};
    EXPECT_EQ(recorder.results(), expected);
    EXPECT_EQ(readLines(logPath()).size(), 7);
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// A worker destroyed while its benchmark waits on a hanging child, on its own thread: the
// destructor stops the benchmark, which cuts the child short, and returns only once the task's
// thread has ended, by then the child reaped and the file deleted.
TEST_F(BenchmarkWorker, destroyingTheWorkerDuringARunStopsAndJoinsIt)
{
    setUpLab(roomyVolume(), {"0 0 hang"});
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    worker->launch();
    while (readLines(logPath()).size() < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(childProcesses().size(), 1u);
    EXPECT_EQ(filesUnder(lab_->dir()).size(), 0); // the test file is open for the child, nameless
    worker.reset();
    EXPECT_EQ(recorder.events(), QStringList({"stopped 0", "end"}));
    EXPECT_EQ(childProcesses(), QStringList());
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// A stop given before the task began: nothing runs, nothing is created.
TEST_F(BenchmarkWorker, stopBeforeTheStart)
{
    setUpLab(roomyVolume(), {"4000000 0.001"});
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    worker->stop();
    runToEnd(*worker);
    EXPECT_EQ(recorder.events(), QStringList({"end"}));
    EXPECT_EQ(readLines(logPath()).size(), 0);
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
}

// Soak tests: stops at random moments and registry refreshes while a benchmark runs.
class BenchmarkSoak : public BenchmarkWorker {
protected:
    // Runs the task on a thread of its own; the test fails if it has not ended within a minute (a
    // hang), and it is then stopped so that the test itself ends.
    static void runUntil(work &worker, const std::function<void(std::future<void> &)> &meanwhile)
    {
        std::future<void> task = std::async(std::launch::async, [&worker]() { worker.doWork(); });
        meanwhile(task);
        if (task.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the benchmark did not end";
            worker.stop();
        }
        task.get();
    }
};
using BenchmarkSoakStop = BenchmarkSoak;
using BenchmarkSoakThread = BenchmarkSoak;

// Wherever the stop falls (before the start, while the file is written, during a run, between
// tests, after the end): the events are those of a benchmark cut short at that point, the test file
// is gone and no child is left.
TEST_F(BenchmarkSoakStop, aStopAtARandomMomentLeavesNoFileAndNoChild)
{
    const char *given = std::getenv("BENCHMARK_SOAK_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : static_cast<unsigned>(std::random_device{}());
    std::printf("BENCHMARK_SOAK_SEED=%u\n", seed);
    std::mt19937 random(seed);
    setUpLab(roomyVolume(), {"4000000 0.001"});
    const QStringList whole = {"result 0", "result 2", "result 1", "result 3", "finish", "end"};
    // How long a whole benchmark takes here, to spread the stops over it.
    const auto begun = std::chrono::steady_clock::now();
    {
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        runToEnd(*worker);
        ASSERT_EQ(recorder.events(), whole);
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    std::uniform_int_distribution<qint64> moment(0, span.count());

    for (int round = 0; round < 10; ++round) {
        const qint64 at = moment(random);
        SCOPED_TRACE(testing::Message() << "round " << round << ", stop after " << at << " us");
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        runUntil(*worker, [&](std::future<void> &) {
            std::this_thread::sleep_for(std::chrono::microseconds(at));
            worker->stop();
        });
        const QStringList events = recorder.events();
        // Cut short: some of the tests in order and the end; or the failure while the file was
        // written; or the whole benchmark when the stop came after it.
        const bool cut = events.size() <= 4 && events.last() == "end" &&
                         events.mid(0, events.size() - 1) == whole.mid(0, events.size() - 1);
        const bool stoppedInATest = events.size() >= 2 && events.contains(QStringLiteral("end")) &&
                                    std::all_of(events.cbegin(), events.cend(), [&](const QString &e) {
                                        return whole.contains(e) || e.startsWith(QLatin1String("stopped "));
                                    });
        EXPECT_TRUE(cut || stoppedInATest || events == whole) << events.join(", ").toStdString();
        EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
        EXPECT_EQ(childProcesses(), QStringList());
    }
}

// The registry refreshed again and again from this thread while the benchmark runs on its own:
// the benchmark ends as it would without them.
TEST_F(BenchmarkSoakThread, registryRefreshesDuringABenchmark)
{
    setUpLab(roomyVolume(), {"4000000 0.001"});
    GlobalMap *registry = GlobalMap::instance();
    registry->resetForTesting();
    auto worker = makeWorker();
    Recorder recorder(worker.get());
    int refreshes = 0;
    runUntil(*worker, [&](std::future<void> &task) {
        while (refreshes < 3 || task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            registry->refreshDiskMap();
            ++refreshes;
            EXPECT_EQ(registry->diskCount, 1u);
        }
    });
    std::printf("%d refreshes during the benchmark\n", refreshes);
    EXPECT_EQ(recorder.events(), QStringList({"result 0", "result 2", "result 1", "result 3", "finish", "end"}));
    EXPECT_EQ(filesUnder(lab_->dir()), QStringList());
    registry->resetForTesting();
}
