// The benchmark engine on lab drives with a stand-in child: what it reports, which volume holds the
// test file, and stops from another thread. The task runs on a plain standard thread, so that the
// thread sanitizer sees every hand-over between it and the stopping thread.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "program_test_support.h"
#include "work/benchmark.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

// Lets QList<LabDrive::Volume> serve as a column type for QFETCH. The macro has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(LabDrive::Volume)

namespace {

constexpr quint64 kGiB = 1073741824ull;

struct Result {
    int test;
    double val;
    uint level;
    bool operator==(const Result &o) const
    {
        // qFuzzyCompare is relative, so its tolerance shrinks to nothing at zero: 0 against 1e-13
        // would differ. With 1 added to both sides they compare equal.
        return test == o.test && qFuzzyCompare(val + 1, o.val + 1) && level == o.level;
    }
};

// Everything a task emitted, in order, recorded from the task's thread.
class Recorder {
public:
    // Must be constructed before the task's thread starts, or early signals go unrecorded.
    explicit Recorder(work *worker)
    {
        auto add = [this](const QString &event) {
            std::lock_guard<std::mutex> lock(mutex_);
            events_ << event;
            changed_.notify_all();
        };
        // The worker belongs to the test's thread, which sits in join() and runs no event loop. A
        // queued call would never arrive before the checks, so the connections are direct and the
        // lambdas run in the emitting thread.
        QObject::connect(
            worker, &work::sigPerformanceTestFinish, worker,
            [this, add](work::TestType_E test, double val, uint level) {
                {
                    // The inner block releases the mutex before add() locks it again; std::mutex
                    // isn't recursive, so holding it would deadlock. The figures go in before the
                    // event, so whoever sees the event also finds its result.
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
        // The tests expect this event last, whether the benchmark completed, failed or was
        // stopped.
        QObject::connect(
            worker, &work::sigFinish, worker, [add]() { add("end"); }, Qt::DirectConnection);
    }
    // Returns a copy made under the lock, so the caller can read it while the task goes on
    // recording.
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
    // Mutable because the const getters lock it as well.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QStringList events_;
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
        // The predicate covers a gate opened before anyone waits, as well as spurious wake-ups.
        // The flag is never reset, so later waits return at once.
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
    // A log that doesn't exist reads as no lines, which is how the tests recognise that no child
    // ran.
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

} // namespace

// A test calls setUpLab first, then makes the worker, attaches a Recorder and runs doWork on a
// thread of its own. It joins that thread before reading the final results.
class BenchmarkWorkerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLab> lab_;
    QTemporaryDir scratch_;

    QString logPath() const { return scratch_.filePath("runs.log"); }

    // A lab of one drive with these volumes, installed, and the stand-in's plan for its runs.
    void setUpLab(const QList<LabDrive::Volume> &volumes, const QStringList &plan)
    {
        LabDrive drive;
        drive.volumes = volumes;
        // The assignment destroys the previous test's lab, so whatever its destructor does is over
        // before install() runs for the new one.
        lab_ = std::make_unique<TestLab>(QList<LabDrive>{drive});
        lab_->install();
        // Lines left by an earlier test would upset the run counts.
        QFile::remove(logPath());
        QFile script(scratch_.filePath("script"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each run takes the next line, and the last line serves all runs after it: a single line
        // covers the 20 runs of a whole benchmark. A line gives the throughput in units of 100
        // bytes per second and the latency in seconds, then optionally an exit code or a hang.
        script.write(plan.join('\n').toUtf8() + '\n');
    }

    std::unique_ptr<work> makeWorker(const QString &program = QStringLiteral(FAKE_DISKSPD))
    {
        auto worker = std::make_unique<work>();
        worker->setTask(work::TaskPerformanceTest);
        DiskTarget target;
        target.diskNumber = 0;
        worker->setTarget(target);
        BenchmarkSettings settings;
        settings.program = program;
        // Four MiB keeps the test quick. It reappears as size=4194304 in the log and as the total
        // of 4 in the preparing signal. The number of runs stays at its default, five per test.
        settings.fileMiB = 4;
        worker->setBenchmarkSettings(settings);
        return worker;
    }

    // The figures are the volume's size and its free space, here far above the 1 GiB that
    // volumeChoice tests.
    static QList<LabDrive::Volume> roomyVolume() { return {{"sdb1", 100 * kGiB, 50 * kGiB}}; }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        // Child processes inherit the environment, so setting the two paths once is enough;
        // setUpLab then changes just the files behind them.
        qputenv("FAKE_DISKSPD_LOG", QFile::encodeName(logPath()));
        qputenv("FAKE_DISKSPD_SCRIPT", QFile::encodeName(scratch_.filePath("script")));
    }

    void levels_data()
    {
        QTest::addColumn<double>("mbPerSecond");
        QTest::addColumn<uint>("level");
        // The level is 30 x log10(10 x MB/s), held between 0 and 150. At 400 MB/s that is 30 x
        // 3.602 = 108. Zero has no logarithm and must still give 0, while 1e9 would reach 300
        // without the upper limit.
        QTest::newRow("nothing") << 0.0 << 0u;
        QTest::newRow("0.1 MB/s") << 0.1 << 0u;
        QTest::newRow("0.11 MB/s") << 0.11 << 1u; // 30 x log10(1.1) = 1.24
        QTest::newRow("1 MB/s") << 1.0 << 30u;
        QTest::newRow("10 MB/s") << 10.0 << 60u;
        QTest::newRow("100 MB/s") << 100.0 << 90u;
        QTest::newRow("400 MB/s") << 400.0 << 108u;
        QTest::newRow("1000 MB/s") << 1000.0 << 120u;
        QTest::newRow("10000 MB/s") << 10000.0 << 150u;
        QTest::newRow("beyond") << 1e9 << 150u;
    }
    void levels()
    {
        QFETCH(double, mbPerSecond);
        QFETCH(uint, level);
        QCOMPARE(benchmark::scoreLevel(mbPerSecond), level);
    }

    void unitsAndNames()
    {
        // 400 MB/s is 400,000,000 bytes per second; divided by 4096 that makes 97656.25 transfers
        // of 4 KiB.
        QCOMPARE(benchmark::toIops(400.0), 97656.25);
        QCOMPARE(benchmark::scoreOf(4000000), 400.0);
        // Ten units make one kB/s and the remainder is cut, so 9 units score nothing, and 12345
        // units become 1234 kB/s or 1.234 MB/s.
        QCOMPARE(benchmark::scoreOf(9), 0.0);
        QCOMPARE(benchmark::scoreOf(12345), 1.234); // whole kB/s
        QCOMPARE(benchmark::testFilePath("/mnt/x", 0xAB12u), QStringLiteral("/mnt/x/TarnwellBench0000AB12"));
    }

    // One test's five runs: the best score, the lowest latency of the runs that scored.
    void runTest_data()
    {
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<bool>("childExists");
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("latency");
        // The best score comes from the second run and the lowest latency from the third: 0.001 s,
        // reported as 1.0 ms. The last two runs score 0, so their shorter 0.0001 s must not count.
        QTest::newRow("best of five") << QStringList{"1000000 0.002", "4000000 0.005", "2000000 0.001", "0 0.0001",
                                                     "9 0.0001"}
                                      << true << 400.0 << 1.0;
        // The child prints good figures but exits with 3, so they are discarded. A latency of -1
        // stands for no run that scored.
        QTest::newRow("child fails") << QStringList{"4000000 0.002 exit=3"} << true << 0.0 << -1.0;
        QTest::newRow("below ten units") << QStringList{"9 0.002"} << true << 0.0 << -1.0;
        QTest::newRow("child missing") << QStringList{"4000000 0.002"} << false << 0.0 << -1.0;
    }
    void runTest()
    {
        QFETCH(QStringList, plan);
        QFETCH(bool, childExists);
        QFETCH(double, score);
        QFETCH(double, latency);
        setUpLab(roomyVolume(), plan);
        BenchmarkSettings settings;
        settings.program = childExists ? QStringLiteral(FAKE_DISKSPD) : scratch_.filePath("no-such-child");
        benchmark::Runner runner(settings);
        // Neither start value is a possible result, so the comparisons below show that runTest
        // sets both, even when nothing scores.
        double best = -5;
        double bestLatency = -5;
        QList<double> runs;
        runner.runTest(work::SequenceRead, scratch_.filePath("target"), best, bestLatency,
                       [&runs](int, double s) { runs << s; });
        // The callback comes once per run, also for runs that fail or can't start, so a bad run
        // doesn't cut the series short.
        QCOMPARE(runs.size(), 5);
        QCOMPARE(best, score);
        QCOMPARE(bestLatency, latency);
        QCOMPARE(readLines(logPath()).size(), childExists ? 5 : 0);
    }

    // Four tests in order, with five runs of their own command line each; the file is gone after.
    void aWholeBenchmark()
    {
        setUpLab(roomyVolume(), {"4000000 0.001"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        std::thread task([&]() { worker->doWork(); });
        task.join();

        // The numbers are those of TestType_E. Both read tests come before both write tests, so
        // the order is 0, 2, 1, 3.
        QCOMPARE(recorder.events(), QStringList({"result 0", "result 2", "result 1", "result 3", "finish", "end"}));
        // Random tests report IOPS, but their level is taken from the throughput: 97656.25 x 4096
        // bytes is again 400 MB/s, hence 108 for all four.
        const QList<Result> expected = {{work::SequenceRead, 400.0, 108},
                                        {work::RandomRead, 97656.25, 108},
                                        {work::SequenceWrite, 400.0, 108},
                                        {work::RandomWrite, 97656.25, 108}};
        QCOMPARE(recorder.results(), expected);

        const QStringList runs = readLines(logPath());
        QCOMPARE(runs.size(), 20);
        // A log line holds the arguments, then " | " and the file's size. The test file is the
        // last argument, and its random name has to be read from the log before it can be
        // compared.
        const QString file = runs.first().section(" | ", 0, 0).section(' ', -1);
        QVERIFY2(QRegularExpression(QStringLiteral("/mnt/sdb1/TarnwellBench[0-9A-F]{8}$")).match(file).hasMatch(),
                 qPrintable(file));
        // The task is a thread of this process, so the process id in the arguments is the test's
        // own.
        const QString tail = QStringLiteral(" -d5 -A%1 -L %2 | size=4194304").arg(getpid()).arg(file);
        const QStringList lines = {"-b1024K -o8 -t1 -W0 -S -w0 -ag", "-b4K -o32 -t1 -W0 -S -w0 -r -ag",
                                   "-b1024K -o8 -t1 -W0 -S -w100 -Z1024K -ag",
                                   "-b4K -o32 -t1 -W0 -S -w100 -r -Z4K -ag"};
        for (int i = 0; i < 20; ++i) {
            // Integer division picks the command line: runs 0 to 4 belong to the first test, 5 to
            // 9 to the second, and so on.
            QCOMPARE(runs[i], lines[i / 5] + tail);
        }
        QVERIFY(!QFile::exists(file));
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }

    void aMissingChildScoresNothing()
    {
        setUpLab(roomyVolume(), {});
        auto worker = makeWorker(scratch_.filePath("no-such-child"));
        Recorder recorder(worker.get());
        std::thread task([&]() { worker->doWork(); });
        task.join();
        const QList<Result> expected = {{work::SequenceRead, 0, 0},
                                        {work::RandomRead, 0, 0},
                                        {work::SequenceWrite, 0, 0},
                                        {work::RandomWrite, 0, 0}};
        QCOMPARE(recorder.results(), expected);
        // The first four events are the results. A child that can't be started leads to zero
        // scores and a normal "finish", not to "fail".
        QCOMPARE(recorder.events().mid(4), QStringList({"finish", "end"}));
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }

    // Which volume holds the test file: the first, in the library's order, with more than 1 GiB free.
    void volumeChoice_data()
    {
        QTest::addColumn<QList<LabDrive::Volume>>("volumes");
        QTest::addColumn<QString>("chosen"); // empty: the benchmark fails before any run
        QTest::newRow("no volume") << QList<LabDrive::Volume>{} << QString();
        QTest::newRow("exactly 1 GiB free") << QList<LabDrive::Volume>{{"sdb1", 10 * kGiB, kGiB}} << QString();
        QTest::newRow("1 GiB and a byte")
            << QList<LabDrive::Volume>{{"sdb1", 10 * kGiB, kGiB + 1}} << QStringLiteral("sdb1");
        // The first volume has just 512 MiB free and is passed over. The second is taken although
        // the third has far more room, so the choice is the first that fits, not the largest.
        QTest::newRow("first with room") << QList<LabDrive::Volume>{{"sdb1", 10 * kGiB, 512ull << 20},
                                                                    {"sdb2", 10 * kGiB, 2 * kGiB},
                                                                    {"sdb3", 900 * kGiB, 800 * kGiB}}
                                         << QStringLiteral("sdb2");
    }
    void volumeChoice()
    {
        QFETCH(QList<LabDrive::Volume>, volumes);
        QFETCH(QString, chosen);
        setUpLab(volumes, {"4000000 0.001"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        std::thread task([&]() { worker->doWork(); });
        task.join();
        const QStringList runs = readLines(logPath());
        if (chosen.isEmpty()) {
            QCOMPARE(recorder.events(), QStringList({"fail", "end"}));
            QCOMPARE(runs.size(), 0);
        } else {
            QCOMPARE(runs.size(), 20);
            QVERIFY2(runs.first().contains(QStringLiteral("/mnt/%1/TarnwellBench").arg(chosen)),
                     qPrintable(runs.first()));
        }
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }

    // A stop while the test file is written: the failure signal, no run, no file.
    void stopDuringFileCreation()
    {
        setUpLab(roomyVolume(), {"4000000 0.001"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        // One gate tells the test that two of the four MiB are written; the other holds the task
        // at that point until stop() has been called.
        Gate reached;
        Gate stopped;
        // The direct connection makes the lambda block the task's own thread inside the signal,
        // with the file half written.
        QObject::connect(
            worker.get(), &work::sigPerformancePreparing, worker.get(),
            [&](int written, int total) {
                QCOMPARE(total, 4);
                if (written == 2) {
                    reached.open();
                    stopped.wait();
                }
            },
            Qt::DirectConnection);
        std::thread task([&]() { worker->doWork(); });
        reached.wait();
        // Shows that the file did exist, so that its absence at the end proves a removal.
        QCOMPARE(filesUnder(lab_->dir()).size(), 1);
        // The stop comes before the gate opens; the other way round the task could write on and
        // start runs first.
        worker->stop();
        stopped.open();
        task.join();
        QCOMPARE(recorder.events(), QStringList({"fail", "end"}));
        QCOMPARE(readLines(logPath()).size(), 0);
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }

    // A stop while the second test's second run is going: that test's best so far, then nothing.
    void stopDuringARun()
    {
        // The first five lines serve the sequential read test, the sixth is the random read test's
        // first run and the seventh hangs in its second.
        setUpLab(roomyVolume(), {"4000000 0.001", "4000000 0.001", "4000000 0.001", "4000000 0.001", "4000000 0.001",
                                 "2000000 0.001", "0 0 hang"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        std::thread task([&]() { worker->doWork(); });
        // The stand-in logs its line before it hangs.
        while (readLines(logPath()).size() < 7) {
            // The child is a separate process that no gate can reach, so its log is polled.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QVERIFY(readLines(logPath()).last().endsWith("| hang"));
        // The hanging child won't end by itself, so the join below returns only if the stop also
        // ends the child.
        worker->stop();
        task.join();
        QCOMPARE(recorder.events(), QStringList({"result 0", "result 2", "end"}));
        // The one finished run of 2000000 units is 200 MB/s, which gives 200,000,000 / 4096 =
        // 48828.125 IOPS and level 30 x log10(2000) = 99.
        const QList<Result> expected = {{work::SequenceRead, 400.0, 108}, {work::RandomRead, 48828.125, 99}};
        QCOMPARE(recorder.results(), expected);
        QCOMPARE(readLines(logPath()).size(), 7);
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }

    // A stop given before the task began: nothing runs, nothing is created.
    void stopBeforeTheStart()
    {
        setUpLab(roomyVolume(), {"4000000 0.001"});
        auto worker = makeWorker();
        Recorder recorder(worker.get());
        // The request has to outlast the start of the task: a doWork that cleared it on entry
        // would run the whole benchmark.
        worker->stop();
        std::thread task([&]() { worker->doWork(); });
        task.join();
        // A stop before the start counts neither as a failure nor as a finish.
        QCOMPARE(recorder.events(), QStringList({"end"}));
        QCOMPARE(readLines(logPath()).size(), 0);
        QCOMPARE(filesUnder(lab_->dir()), QStringList());
    }
};

// Creates a QCoreApplication without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(BenchmarkWorkerTest)
#include "benchmarkWorker_test.moc"
