// SPDX-License-Identifier: GPL-3.0-or-later
// The performance page: results in their rows as they arrive, the gauges, the elapsed time, stop,
// the failure message and the task lock; whole benchmarks run with the stand-in child on a lab drive.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <QSemaphore>
#include <functional>
#include <memory>

#include "MainWindow/maindiskselectbar.h"
#include "MainWindow/mywidget.h"
#include "MainWindow/wmessagedialog.h"
#include "PerformanceTest/performancetestwidget.h"
#include "globalmap.h"
#include "program_test_support.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// Object names of the two widgets that make up a row, as findChild() looks them up.
struct RowNames {
    const char *result;
    const char *gauge;
};
// This order differs from the engine's, where index 1 is random read. An index carried by the
// sigBench signals must therefore not be used here directly.
const RowNames kRows[] = {{"sequenceReadLab", "sequenceReadProgressBar"},
                          {"sequenceWriteLab", "sequenceWriteProgressBar"},
                          {"randomReadLab", "randomReadProgressBar"},
                          {"randomWriteLab", "randomWriteProgressBar"}}; // indexed by work::TestType_E

// Expects test in 0 to 3 and does no check. A renamed label gives a null pointer, which the
// callers dereference, so a rename in the page has to be repeated in kRows.
QLabel *resultOf(QWidget &page, int test)
{
    return page.findChild<QLabel *>(kRows[test].result);
}

QProgressBar *gaugeOf(QWidget &page, int test)
{
    return page.findChild<QProgressBar *>(kRows[test].gauge);
}

// Calls the slot by name, directly, since page and test share a thread. QVERIFY here returns from
// this helper alone: a wrong slot name is recorded as a failure, but the calling test goes on.
void invoke(QWidget &page, const char *slot)
{
    QVERIFY(QMetaObject::invokeMethod(&page, slot));
}

// The type names in Q_ARG have to match the slot's declared parameters, or invokeMethod() finds
// nothing and returns false.
void deliver(QWidget &page, work::TestType_E test, double val, uint level)
{
    QVERIFY(QMetaObject::invokeMethod(&page, "setTestVal", Q_ARG(work::TestType_E, test), Q_ARG(double, val),
                                      Q_ARG(uint, level)));
}

// A file that doesn't exist reads as an empty list, so a log nobody has written yet counts as zero
// runs. Skipping empty parts keeps the final newline from counting as a line.
QStringList lines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

// A benchmark worker that waits at its gate, then plays its script (emits what the test gives) in
// its own thread.
class StubWorker : public work {
public:
    using Script = std::function<void(StubWorker *)>;
    // The gate is shared, not borrowed, so it stays alive for a worker still waiting on it after
    // the test has dropped its own pointer.
    StubWorker(Script script, std::shared_ptr<QSemaphore> gate) : script_(std::move(script)), gate_(std::move(gate)) {}
    void doPerformanceTest() override
    {
        // A worker refused here leaves before the gate, so it uses up no permit and plays nothing.
        if (!beginTask()) {
            return;
        }
        // Blocks the worker's thread until a permit is there: a gate made with 1 lets the first
        // worker through at once, one made with 0 holds it until the test calls release().
        gate_->acquire();
        if (script_) {
            script_(this);
        }
    }

private:
    Script script_;
    std::shared_ptr<QSemaphore> gate_;
};

// Replaces only the worker; the button, the task lock and the signal handling are the page's own.
// Set nextScript and nextGate before the click that starts a run.
class StubPage : public PerformanceTestWidget {
public:
    StubWorker::Script nextScript;
    // One permit, and acquire() uses it up, so a second run on this same gate would wait. Tests
    // that need control over the timing put in a gate of their own.
    std::shared_ptr<QSemaphore> nextGate = std::make_shared<QSemaphore>(1);
    QList<work *> started; // only for connecting before the gate opens

protected:
    work *createWorker() override
    {
        // The worker gets copies of the script and the gate pointer, so setting new ones for the
        // next run doesn't touch a run already waiting.
        auto *worker = new StubWorker(nextScript, nextGate);
        started << worker;
        return worker;
    }
};

// The real worker; the results' indexes as they arrive.
class RecordingPage : public PerformanceTestWidget {
public:
    QList<int> results;

protected:
    work *createWorker() override
    {
        auto *worker = new work;
        // With the page as context object the lambda runs in the page's thread, so results needs
        // no lock although the signal comes from the worker's side.
        connect(worker, &work::sigBenchTestResult, this, [this](int index, double, double, uint) { results << index; });
        return worker;
    }
};

// The reason goes out before the failure itself, so the page has it when the failure arrives. With
// an empty reason only sigPerformanceFail is sent and the page has to find its own words.
void emitFailure(StubWorker *w, const QString &reason)
{
    if (!reason.isEmpty()) {
        emit w->sigFailWithText(reason);
    }
    emit w->sigPerformanceFail();
}

} // namespace

// Lets a data column hold a list of volumes, as aFailureShowsItsReason_data() needs. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(QList<tarnwelltest::LabDrive::Volume>)

class PerformanceTestPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    // Outlives a single test: it is replaced by the next setUpDrive(). leftFiles() dereferences
    // it, so a drive has to be set up first.
    std::unique_ptr<TestLab> lab_;

    // One lab drive, the registry's current one, and the stand-in's plan.
    void setUpDrive(quint64 freeBytes, const QStringList &plan)
    {
        LabDrive drive;
        // Name, size and free bytes. The ull suffix matters: 100 << 30 would overflow an int.
        drive.volumes = {{"sdb1", 100ull << 30, freeBytes}};
        lab_ = std::make_unique<TestLab>(QList<LabDrive>{drive});
        // The assignment above has already destroyed the previous lab, so the new one is installed
        // last, and before the refresh that fills the registry.
        lab_->install();
        qputenv("TARNWELL_LAB", QFile::encodeName(lab_->labFile()));
        GlobalMap::instance()->resetForTesting();
        GlobalMap::instance()->refreshDiskMap();
        // Each setup starts the count of runs at zero, which lets tests compare the log's length
        // with an exact number.
        QFile::remove(scratch_.filePath("runs.log"));
        QFile script(scratch_.filePath("script"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One plan line after another. The plan may be shorter than the benchmark:
        // aWholeBenchmark() gets eight runs out of two lines.
        script.write(plan.join('\n').toUtf8() + '\n');
    }

    // Call before the click. The settings stay with the page, so a second benchmark on it needs no
    // second call. Four tests of two runs make eight runs in all, the base of the overall bar's
    // percentages below.
    void useStandIn(PerformanceTestWidget &page)
    {
        BenchmarkSettings settings;
        settings.program = QStringLiteral(FAKE_DISKSPD);
        settings.runs = 2;
        settings.fileMiB = 4;
        page.setBenchmarkSettings(settings);
    }

    // Files still on the lab volume; an empty list after a run shows that the benchmark removed
    // its test file.
    QStringList leftFiles() const { return QDir(lab_->dir() + "/mnt/sdb1").entryList(QDir::Files); }

private slots:
    // The paths are set once for all tests; setUpDrive() only changes what lies behind them. Child
    // processes inherit these variables.
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        qputenv("FAKE_DISKSPD_LOG", QFile::encodeName(scratch_.filePath("runs.log")));
        // The results kept by the page go to the scratch folder, not the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch_.filePath("data")));
        qputenv("FAKE_DISKSPD_SCRIPT", QFile::encodeName(scratch_.filePath("script")));
    }

    // Runs after every test function and data row. A lock left behind would make the page refuse
    // later benchmarks, so it is reported at the test that left it.
    void cleanup() { QVERIFY(!myWidget::taskRunning()); }

    void idleAfterConstruction()
    {
        PerformanceTestWidget page;
        QCOMPARE(page.size(), QSize(888, 616));
        for (int test = 0; test < 4; ++test) {
            QVERIFY(resultOf(page, test)->isHidden());
            // The scale of the levels is 30 x log10 of ten times the MB/s, so a full gauge of 150
            // stands for 10000 MB/s.
            QCOMPARE(gaugeOf(page, test)->maximum(), 150);
            QCOMPARE(gaugeOf(page, test)->value(), 0);
        }
        QVERIFY(page.findChild<QLabel *>("timeLab")->isHidden());
        QVERIFY(page.findChild<QProgressBar *>("progressBar")->isHidden());
        QCOMPARE(page.findChild<QPushButton *>("pushButton")->text(), QStringLiteral("开始测试"));
    }

    // A whole benchmark: every row filled, in the engine's order, and the page idle again.
    void aWholeBenchmark()
    {
        // The first plan line gives 400.00 MB/s, the second 1234.57 MB/s; the rows are expected to
        // show the faster one.
        setUpDrive(50ull << 30, {"4000000 0.001", "12345678 0.001"});
        RecordingPage page;
        useStandIn(page);
        auto *button = page.findChild<QPushButton *>("pushButton");
        auto *overall = page.findChild<QProgressBar *>("progressBar");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QVERIFY(myWidget::taskRunning());
        QCOMPARE(button->text(), QStringLiteral("停止测试"));
        QVERIFY(page.findChild<QLabel *>("timeLab")->isVisibleTo(&page));
        // Waits with the event loop running, which the page needs to receive the signals of a
        // worker in another thread.
        QTRY_VERIFY_WITH_TIMEOUT(!page.isTestRunning(), 60000);

        // The engine's order, each in the row of its test.
        QCOMPARE(page.results, QList<int>({0, 1, 2, 3}));
        QStringList rows;
        for (core::bench::Test test : core::bench::kOrder) {
            rows << resultOf(page, test)->objectName();
        }
        QCOMPARE(rows, QStringList({"sequenceReadLab", "randomReadLab", "sequenceWriteLab", "randomWriteLab"}));
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("1234.57 MB/s"));
        // Random rows show operations per second: 1234567800 bytes / 4096 = 301408.2.
        QCOMPARE(resultOf(page, work::RandomRead)->text(), QStringLiteral("301408 IOPS"));
        QCOMPARE(resultOf(page, work::SequenceWrite)->text(), QStringLiteral("1234.57 MB/s"));
        QCOMPARE(resultOf(page, work::RandomWrite)->text(), QStringLiteral("301408 IOPS"));
        const QString where = page.findChild<QLabel *>("whereLab")->text();
        QVERIFY2(where.startsWith(QStringLiteral("测试文件：4 MiB，位于 ")) &&
                     where.contains(QStringLiteral("/mnt/sdb1")) && where.contains(QStringLiteral("模拟")),
                 qPrintable(where));
        // Kept, and shown beside the next run of the same drive and profile; copied as text.
        QVERIFY(QFile::exists(scratch_.filePath("data/tarnwell/benchmark-results.json")));
        // Same rate in 1 MiB blocks: 1234567800 / 1048576 = 1177.4, shown as 1177.
        QVERIFY(page.resultsText().contains(QStringLiteral("SEQ1M Q8T1 read: 1234.57 MB/s, 1177 IOPS\n")));
        for (int test = 0; test < 4; ++test) {
            QCOMPARE(gaugeOf(page, test)->value(), 122); // 30 x log10(12345.67) = 122.7
        }
        QCOMPARE(overall->value(), 100);
        QVERIFY(overall->isHidden());
        QCOMPARE(button->text(), QStringLiteral("开始测试"));
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 8);
        // Waits, since the page can be idle before the test file is gone.
        QTRY_COMPARE(leftFiles(), QStringList());
        // Same page, drive and profile with a slower plan, so that the earlier figures must appear
        // as the previous ones.
        setUpDrive(50ull << 30, {"4000000 0.001"});
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isTestRunning(), 60000);
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("400.00 MB/s"));
        QCOMPARE(page.findChild<QLabel *>("previous0")->text(), QStringLiteral("上次 1234.57"));
        // The previous labels are numbered in the engine's order, so previous1 belongs to random
        // read.
        QCOMPARE(page.findChild<QLabel *>("previous1")->text(), QStringLiteral("上次 301408"));
        QVERIFY(page.resultsText().contains(
            QStringLiteral("SEQ1M Q8T1 read: 400.00 MB/s, 381 IOPS; previous run 1234.57 MB/s")));
    }

    // Each test's gauge shows its runs as they end, then the result's level; the overall bar the
    // runs of all tests; every profile's rows name their block size, depth and threads.
    void gaugesShowHowFarEachTestIs()
    {
        // The plan is empty because StubWorker plays its signals without starting any program.
        setUpDrive(50ull << 30, {});
        StubPage page;
        useStandIn(page); // two runs per test
        auto gate = std::make_shared<QSemaphore>(0);
        page.nextGate = gate;
        // A second semaphore stops the script halfway, so the page can be checked at a known point
        // with no further signal on its way.
        auto step = std::make_shared<QSemaphore>(0);
        page.nextScript = [step](StubWorker *w) {
            emit w->sigBenchTestStarted(0);
            emit w->sigBenchRun(0, 1, 400);
            step->acquire();
            emit w->sigBenchRun(0, 2, 200);
            // 400 MB/s in 1 MiB blocks is 400000000 / 1048576 = 381.47 per second, and its level
            // is 30 x log10(4000) = 108.
            emit w->sigBenchTestResult(0, 400, 381.47, 108);
            emit w->sigBenchTestStarted(1);
            emit w->sigBenchRun(1, 1, 40);
            step->acquire();
        };
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        gate->release();
        // One run of two fills half the gauge: 150 / 2 = 75.
        QTRY_COMPARE(gaugeOf(page, work::SequenceRead)->value(), 75);
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("第1/2次"));
        QCOMPARE(gaugeOf(page, work::RandomRead)->value(), 0);
        QCOMPARE(page.findChild<QProgressBar *>("progressBar")->value(), 12); // 1 of 8 runs
        step->release();
        // Signals of one worker arrive in the order sent, so once this run shows, the first test's
        // result is in place and the lines below need no waiting.
        QTRY_COMPARE(gaugeOf(page, work::RandomRead)->value(), 75);
        QCOMPARE(gaugeOf(page, work::SequenceRead)->value(), 108);
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("400.00 MB/s"));
        // Three of eight runs are 37.5 %, cut to 37.
        QCOMPARE(page.findChild<QProgressBar *>("progressBar")->value(), 37);
        // Stop: the running test says so, the others stay empty.
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(resultOf(page, work::RandomRead)->text(), QStringLiteral("已停止"));
        QVERIFY(resultOf(page, work::SequenceWrite)->isHidden());
        // The stopped worker still sits in its second acquire(); without this permit its thread
        // could not end.
        step->release();
        QTRY_VERIFY(!myWidget::taskRunning());

        const struct {
            core::bench::Profile profile;
            bool mixed;
            // How many rows the profile shows. They are numbered from 0, so the last one is rows -
            // 1 and the first hidden one is rows.
            int rows;
            const char *lastCaption;
            const char *lastDetail;
        } profiles[] = {
            {core::bench::Profile::Default, false, 8, "RND4K Q1T1 写入", "块 4 KiB · 队列深度 1 · 线程 1"},
            {core::bench::Profile::Nvme, true, 9, "RND4K Q32T1 混合 70/30", "块 4 KiB · 队列深度 32 · 线程 1"},
            {core::bench::Profile::Real, false, 4, "RND4K Q1T1 写入", "块 4 KiB · 队列深度 1 · 线程 1"},
        };
        for (const auto &p : profiles) {
            page.choose(p.profile, p.mixed, 64, 3);
            const QString last = QString::number(p.rows - 1);
            QCOMPARE(page.findChild<QLabel *>("caption" + last)->text(), QString::fromUtf8(p.lastCaption));
            QCOMPARE(page.findChild<QLabel *>("detail" + last)->text(), QString::fromUtf8(p.lastDetail));
            QVERIFY(page.findChild<QLabel *>("caption" + last)->isVisibleTo(&page));
            // Nine is the largest count in the table, so no label with index 9 is looked up.
            if (p.rows < 9) {
                QVERIFY(page.findChild<QLabel *>("caption" + QString::number(p.rows))->isHidden());
            }
        }
        page.choose(core::bench::Profile::Nvme, false, 64, 3);
        QCOMPARE(page.findChild<QLabel *>("detail2")->text(), QStringLiteral("块 4 KiB · 队列深度 32 · 线程 16"));
        // The classic signal lands in its row in any profile that has the test, rounded alike.
        page.choose(core::bench::Profile::Peak, false, 64, 3);
        // 400000000 bytes / 4096 = 97656.25, shown without its fraction.
        deliver(page, work::RandomWrite, 97656.25, 108);
        QCOMPARE(resultOf(page, work::RandomWrite)->text(), QStringLiteral("97656 IOPS"));
        QCOMPARE(gaugeOf(page, work::RandomWrite)->value(), 108);
    }

    // One tick is half a second and a half is cut off: 130 ticks are 65 s, and 7322 ticks are 3661
    // s, which is 1 h 1 min 1 s.
    void elapsedTime_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << QStringLiteral("已用时:00:00:00");
        QTest::newRow("half a second") << 1 << QStringLiteral("已用时:00:00:00");
        QTest::newRow("65 s") << 130 << QStringLiteral("已用时:00:01:05");
        QTest::newRow("1 h 1 min 1 s") << 7322 << QStringLiteral("已用时:01:01:01");
    }
    void elapsedTime()
    {
        QFETCH(int, ticks);
        QFETCH(QString, text);
        PerformanceTestWidget page;
        page.setTestRunning(true);
        // The slot is called directly and no events are processed in between, so a real timer
        // can't add ticks to the count.
        for (int i = 0; i < ticks; ++i) {
            invoke(page, "timeOut");
        }
        QCOMPARE(page.findChild<QLabel *>("timeLab")->text(), text);
        page.setTestRunning(false);
    }

    // Stop during the first test: idle at once; the test's partial result still lands in its row.
    void stopDuringTheFirstTest()
    {
        // The second run hangs, so the stop is sure to come with one run finished and the test
        // incomplete.
        setUpDrive(50ull << 30, {"4000000 0.001", "0 0 hang"});
        PerformanceTestWidget page;
        useStandIn(page);
        auto *button = page.findChild<QPushButton *>("pushButton");
        QTest::mouseClick(button, Qt::LeftButton);
        // The second log line shows that the hanging run has begun; stopping earlier could leave
        // no finished run to report.
        QTRY_VERIFY_WITH_TIMEOUT(lines(scratch_.filePath("runs.log")).size() == 2, 30000);
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked without waiting: the page must be idle when the click returns, though the worker
        // is still winding up.
        QVERIFY(!page.isTestRunning());
        QVERIFY(!myWidget::taskRunning());
        QCOMPARE(button->text(), QStringLiteral("开始测试"));
        QVERIFY(page.findChild<QLabel *>("timeLab")->isHidden());
        // The stop shows at once; the test's best run before it follows.
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("已停止"));
        QTRY_COMPARE_WITH_TIMEOUT(resultOf(page, work::SequenceRead)->text(), QStringLiteral("400.00 MB/s"), 30000);
        // The mark of the stop moves beside the partial result, so that 400.00 isn't taken for a
        // complete one.
        QCOMPARE(page.findChild<QLabel *>("previous0")->text(), QStringLiteral("已停止"));
        QTRY_COMPARE(leftFiles(), QStringList());
        // Still two lines: no further run was started after the stop.
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 2);
        QVERIFY(resultOf(page, work::RandomRead)->isHidden());
        // Starting again hides the old results.
        setUpDrive(50ull << 30, {"0 0 hang"});
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(resultOf(page, work::SequenceRead)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(lines(scratch_.filePath("runs.log")).size() == 1, 30000);
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits until the test file is gone, so this run is done with the volume before the next
        // setup replaces the lab.
        QTRY_COMPARE(leftFiles(), QStringList());
    }

    // No volume with room: the failure message, and the page idle with the lock released.
    void aBenchmarkThatCannotStart()
    {
        // Exactly 1 GiB free is not enough, because the volume must have more than that.
        setUpDrive(1ull << 30, {"4000000 0.001"});
        PerformanceTestWidget page;
        useStandIn(page);
        QString text;
        // Set up before the click, as the dialog can open while the click is still being handled.
        tarnwelltest::answerNextDialog(true, [&text](QWidget *dialog) { text = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        // The reason is the engine's when it gives one, else the page's; either names the volume.
        QTRY_VERIFY(text.startsWith(QStringLiteral("性能测试失败：")));
        QVERIFY2(text.contains(QStringLiteral("sdb1")), qPrintable(text));
        QVERIFY(!page.isTestRunning());
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 0);
    }

    // Another long task holds the lock: the refusal, and no benchmark.
    void refusedWhileAnotherTaskRuns()
    {
        setUpDrive(50ull << 30, {"4000000 0.001"});
        PerformanceTestWidget page;
        useStandIn(page);
        // The test itself plays the other task by taking the lock.
        QVERIFY(myWidget::setTaskRunning(true));
        QString text;
        tarnwelltest::answerNextDialog(true, [&text](QWidget *dialog) { text = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        // No waiting here: the refusal is shown and answered within the click.
        QCOMPARE(text, QStringLiteral("当前有其他任务正在进行，无法进行本次操作"));
        QVERIFY(!page.isTestRunning());
        // The refused page must leave alone a lock it didn't take.
        QVERIFY(myWidget::taskRunning());
        // Given back by its holder, or cleanup() would fail.
        QVERIFY(myWidget::setTaskRunning(false));
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 0);
    }

    // A stopped run's signals arriving while a newer run goes on change nothing of the newer run:
    // no old result, no idle page, no dialog, no released lock.
    void lateSignalsOfAnOlderRunAreDropped()
    {
        setUpDrive(50ull << 30, {});
        StubPage page;
        auto *button = page.findChild<QPushButton *>("pushButton");
        // Closed, so the first worker is still waiting when the page is stopped and started again.
        auto oldGate = std::make_shared<QSemaphore>(0);
        page.nextGate = oldGate;
        // One signal for each thing that could go wrong: a result for row 0, a failure with its
        // dialog, and an end that would make the page idle.
        page.nextScript = [](StubWorker *w) {
            emit w->sigBenchTestResult(0, 999, 952, 99);
            emitFailure(w, QStringLiteral("old run"));
            emit w->sigPerformanceFinish();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QObject receiver;
        bool oldEnded = false;
        // Connected while the gate is closed, so the end can't be missed. The queued connection
        // puts it behind the earlier signals in this thread's event queue.
        connect(
            page.started.last(), &work::sigFinish, &receiver, [&oldEnded] { oldEnded = true; }, Qt::QueuedConnection);
        QTest::mouseClick(button, Qt::LeftButton); // stop
        QVERIFY(!page.isTestRunning());
        QVERIFY(!myWidget::taskRunning());

        // A semaphore of its own: on a shared one, either worker could take the permit meant for
        // the other.
        auto newGate = std::make_shared<QSemaphore>(0);
        page.nextGate = newGate;
        page.nextScript = [](StubWorker *w) {
            // Index 1 lands in the random read row, so it can't be mixed up with the old run's
            // index 0.
            emit w->sigBenchTestResult(1, 5.05, 1234, 80);
            emit w->sigPerformanceFinish();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        oldGate->release();
        QTRY_VERIFY(oldEnded); // every signal of the old run has been delivered before this one
        QVERIFY(page.isTestRunning());
        QVERIFY(myWidget::taskRunning());
        QVERIFY(resultOf(page, work::SequenceRead)->isHidden());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(button->text(), QStringLiteral("停止测试"));

        newGate->release();
        QTRY_VERIFY(!page.isTestRunning());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(resultOf(page, work::RandomRead)->isVisibleTo(&page));
        // The row shows the 1234 operations per second, not the rate of 5.05.
        QCOMPARE(resultOf(page, work::RandomRead)->text(), QStringLiteral("1234 IOPS"));
        QVERIFY(resultOf(page, work::SequenceRead)->isHidden());
    }

    // While a benchmark runs the drive selection and a refresh leave the page's drive alone, and
    // the results name the drive they belong to.
    void theSelectorIsLockedWhileABenchmarkRuns()
    {
        QList<LabDrive> list = tarnwelltest::sataDrives(2);
        for (LabDrive &d : list) {
            // Each drive gets its own volume name from its number: 0 gives sda, 1 gives sdb.
            d.volumes = {{QStringLiteral("sd%1").arg(QChar('a' + d.number)), 100ull << 30, 50ull << 30}};
        }
        TestLab lab(list);
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->resetForTesting();
        map->refreshDiskMap();
        map->setCurrentIndex(0);
        mainDiskSelectBar bar;
        StubPage page;
        auto gate = std::make_shared<QSemaphore>(0);
        page.nextGate = gate;
        // Finishes without any result; here it matters only that a run is going on until the gate
        // opens.
        page.nextScript = [](StubWorker *w) { emit w->sigPerformanceFinish(); };
        QVERIFY(bar.isEnabled());
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QCOMPARE(page.findChild<QLabel *>("driveLab")->text(), QStringLiteral("测试磁盘：物理磁盘0 Lab SSD 0"));
        QVERIFY(!bar.isEnabled());
        map->setCurrentIndex(1);
        // The selection made during the run is ignored, not kept for later: the index has to be
        // set again after the end.
        QCOMPARE(map->currentIndex, 0u);
        map->refreshDiskMap();
        // Unlike the selection, the refresh is put off and stays pending until the run is over.
        QVERIFY(map->isRefreshPending());

        gate->release();
        QTRY_VERIFY(!page.isTestRunning());
        QVERIFY(bar.isEnabled());
        // The end of the run must not change the drive named beside the results.
        QCOMPARE(page.findChild<QLabel *>("driveLab")->text(), QStringLiteral("测试磁盘：物理磁盘0 Lab SSD 0"));
        map->setCurrentIndex(1);
        QCOMPARE(map->currentIndex, 1u);
        // The postponed refresh is carried out through the event loop, hence the wait.
        QTRY_VERIFY(!map->isRefreshPending());
    }

    // An engine reason is shown as it stands. With an empty one the page makes its own from the
    // drive's volumes: none mounted, none with enough room, or the one it tried.
    void aFailureShowsItsReason_data()
    {
        QTest::addColumn<QList<LabDrive::Volume>>("volumes");
        QTest::addColumn<QString>("engineReason");
        QTest::addColumn<QString>("shown");
        const QList<LabDrive::Volume> big{{QStringLiteral("sdb1"), 100ull << 30, 50ull << 30}};
        QTest::newRow("the engine's reason")
            << big << QStringLiteral("测试文件无法创建") << QStringLiteral("性能测试失败：测试文件无法创建");
        QTest::newRow("no mounted volume")
            << QList<LabDrive::Volume>() << QString()
            << QStringLiteral("性能测试失败：物理磁盘0上没有已挂载的分区。测试需要一个可用空间大于1 GiB的已挂载分区");
        // 1 << 29 bytes are 0.50 GiB and 1 << 30 exactly 1.00 GiB; both are turned down, and the
        // message lists each volume checked.
        QTest::newRow("no volume with more than 1 GiB free")
            << QList<LabDrive::Volume>{{QStringLiteral("sdb1"), 4ull << 30, 1ull << 29},
                                       {QStringLiteral("sdb2"), 4ull << 30, 1ull << 30}}
            << QString()
            << QStringLiteral("性能测试失败：物理磁盘0上没有可用空间大于1 GiB的已挂载分区（已检查：sdb1（可用0.50 "
                              "GiB），sdb2（可用1.00 GiB））");
        QTest::newRow("the volume tried")
            << big << QString() << QStringLiteral("性能测试失败：无法在分区sdb1上创建测试文件或完成测试");
    }

    void aFailureShowsItsReason()
    {
        QFETCH(QList<LabDrive::Volume>, volumes);
        QFETCH(QString, engineReason);
        QFETCH(QString, shown);
        LabDrive drive;
        drive.volumes = volumes;
        TestLab lab({drive});
        lab.install();
        GlobalMap::instance()->resetForTesting();
        GlobalMap::instance()->refreshDiskMap();
        StubPage page;
        page.nextScript = [engineReason](StubWorker *w) { emitFailure(w, engineReason); };
        QString text;
        tarnwelltest::answerNextDialog(true, [&text](QWidget *dialog) { text = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QTRY_COMPARE(text, shown);
        QVERIFY(!page.isTestRunning());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(PerformanceTestPageTest)
#include "performancetest_test.moc"
