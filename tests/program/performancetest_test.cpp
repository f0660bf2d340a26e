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

struct RowNames {
    const char *result;
    const char *gauge;
};
const RowNames kRows[] = {{"sequenceReadLab", "sequenceReadProgressBar"},
                          {"sequenceWriteLab", "sequenceWriteProgressBar"},
                          {"randomReadLab", "randomReadProgressBar"},
                          {"randomWriteLab", "randomWriteProgressBar"}}; // indexed by work::TestType_E

QLabel *resultOf(QWidget &page, int test)
{
    return page.findChild<QLabel *>(kRows[test].result);
}

QProgressBar *gaugeOf(QWidget &page, int test)
{
    return page.findChild<QProgressBar *>(kRows[test].gauge);
}

void invoke(QWidget &page, const char *slot)
{
    QVERIFY(QMetaObject::invokeMethod(&page, slot));
}

void deliver(QWidget &page, work::TestType_E test, double val, uint level)
{
    QVERIFY(QMetaObject::invokeMethod(&page, "setTestVal", Q_ARG(work::TestType_E, test), Q_ARG(double, val),
                                      Q_ARG(uint, level)));
}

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
    StubWorker(Script script, std::shared_ptr<QSemaphore> gate) : script_(std::move(script)), gate_(std::move(gate)) {}
    void doPerformanceTest() override
    {
        if (!beginTask()) {
            return;
        }
        gate_->acquire();
        if (script_) {
            script_(this);
        }
    }

private:
    Script script_;
    std::shared_ptr<QSemaphore> gate_;
};

class StubPage : public PerformanceTestWidget {
public:
    StubWorker::Script nextScript;
    std::shared_ptr<QSemaphore> nextGate = std::make_shared<QSemaphore>(1);
    QList<work *> started; // only for connecting before the gate opens

protected:
    work *createWorker() override
    {
        auto *worker = new StubWorker(nextScript, nextGate);
        started << worker;
        return worker;
    }
};

void emitFailure(StubWorker *w, const QString &reason)
{
    if (!reason.isEmpty()) {
        emit w->sigFailWithText(reason);
    }
    emit w->sigPerformanceFail();
}

} // namespace

Q_DECLARE_METATYPE(QList<tarnwelltest::LabDrive::Volume>)

class PerformanceTestPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    std::unique_ptr<TestLab> lab_;

    // One lab drive, the registry's current one, and the stand-in's plan.
    void setUpDrive(quint64 freeBytes, const QStringList &plan)
    {
        LabDrive drive;
        drive.volumes = {{"sdb1", 100ull << 30, freeBytes}};
        lab_ = std::make_unique<TestLab>(QList<LabDrive>{drive});
        lab_->install();
        GlobalMap::instance()->resetForTesting();
        GlobalMap::instance()->refreshDiskMap();
        QFile::remove(scratch_.filePath("runs.log"));
        QFile script(scratch_.filePath("script"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(plan.join('\n').toUtf8() + '\n');
    }

    void useStandIn(PerformanceTestWidget &page)
    {
        BenchmarkSettings settings;
        settings.program = QStringLiteral(FAKE_DISKSPD);
        settings.runs = 2;
        settings.fileMiB = 4;
        page.setBenchmarkSettings(settings);
    }

    QStringList leftFiles() const { return QDir(lab_->dir() + "/mnt/sdb1").entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        qputenv("FAKE_DISKSPD_LOG", QFile::encodeName(scratch_.filePath("runs.log")));
        qputenv("FAKE_DISKSPD_SCRIPT", QFile::encodeName(scratch_.filePath("script")));
    }

    void cleanup() { QVERIFY(!myWidget::taskRunning()); }

    void idleAfterConstruction()
    {
        PerformanceTestWidget page;
        QCOMPARE(page.size(), QSize(888, 616));
        for (int test = 0; test < 4; ++test) {
            QVERIFY(resultOf(page, test)->isHidden());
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
        setUpDrive(50ull << 30, {"4000000 0.001", "12345678 0.001"});
        PerformanceTestWidget page;
        useStandIn(page);
        QStringList arrivals;
        auto *button = page.findChild<QPushButton *>("pushButton");
        auto *overall = page.findChild<QProgressBar *>("progressBar");
        // The rows as they become visible.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&]() {
            for (int test = 0; test < 4; ++test) {
                const QString name = kRows[test].result;
                if (resultOf(page, test)->isVisibleTo(&page) && !arrivals.contains(name)) {
                    arrivals << name;
                }
            }
        });
        watch.start(0);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QVERIFY(myWidget::taskRunning());
        QCOMPARE(button->text(), QStringLiteral("停止测试"));
        QVERIFY(page.findChild<QLabel *>("timeLab")->isVisibleTo(&page));
        QTRY_VERIFY_WITH_TIMEOUT(!page.isTestRunning(), 60000);
        watch.stop();

        QCOMPARE(arrivals, QStringList({"sequenceReadLab", "randomReadLab", "sequenceWriteLab", "randomWriteLab"}));
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("1234.57 MB/S"));
        QCOMPARE(resultOf(page, work::RandomRead)->text(), QStringLiteral("301408 IOPS"));
        QCOMPARE(resultOf(page, work::SequenceWrite)->text(), QStringLiteral("1234.57 MB/S"));
        QCOMPARE(resultOf(page, work::RandomWrite)->text(), QStringLiteral("301408 IOPS"));
        for (int test = 0; test < 4; ++test) {
            QCOMPARE(gaugeOf(page, test)->value(), 122); // 30 x log10(12345.67) = 122.7
        }
        QCOMPARE(overall->value(), 100);
        QVERIFY(overall->isHidden());
        QCOMPARE(button->text(), QStringLiteral("开始测试"));
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 8);
        QTRY_COMPARE(leftFiles(), QStringList());
    }

    // Each gauge cycles until its own result arrives, then keeps the result's level.
    void gaugesAnimateUntilTheirResult()
    {
        PerformanceTestWidget page;
        page.setTestRunning(true);
        invoke(page, "timeOut"); // tick 1: 30
        for (int test = 0; test < 4; ++test) {
            QCOMPARE(gaugeOf(page, test)->value(), 30);
        }
        deliver(page, work::RandomWrite, 97656.25, 108);
        QCOMPARE(gaugeOf(page, work::RandomWrite)->value(), 108);
        QVERIFY(resultOf(page, work::RandomWrite)->isVisibleTo(&page));
        QCOMPARE(resultOf(page, work::RandomWrite)->text(), QStringLiteral("97656.3 IOPS"));
        for (int tick = 2; tick <= 9; ++tick) {
            invoke(page, "timeOut");
        }
        QCOMPARE(gaugeOf(page, work::SequenceRead)->value(), 150); // tick 9
        invoke(page, "timeOut");                                   // tick 10 wraps to 15
        QCOMPARE(gaugeOf(page, work::SequenceRead)->value(), 15);
        QCOMPARE(gaugeOf(page, work::SequenceWrite)->value(), 15);
        QCOMPARE(gaugeOf(page, work::RandomRead)->value(), 15);
        QCOMPARE(gaugeOf(page, work::RandomWrite)->value(), 108);
        QCOMPARE(page.findChild<QProgressBar *>("progressBar")->value(), 25);
        // Out of range: only the overall bar moves.
        deliver(page, static_cast<work::TestType_E>(7), 1, 1);
        QCOMPARE(page.findChild<QProgressBar *>("progressBar")->value(), 50);
        page.setTestRunning(false);
    }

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
        for (int i = 0; i < ticks; ++i) {
            invoke(page, "timeOut");
        }
        QCOMPARE(page.findChild<QLabel *>("timeLab")->text(), text);
        page.setTestRunning(false);
    }

    // Stop during the first test: idle at once; the test's partial result still lands in its row.
    void stopDuringTheFirstTest()
    {
        setUpDrive(50ull << 30, {"4000000 0.001", "0 0 hang"});
        PerformanceTestWidget page;
        useStandIn(page);
        auto *button = page.findChild<QPushButton *>("pushButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lines(scratch_.filePath("runs.log")).size() == 2, 30000);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!page.isTestRunning());
        QVERIFY(!myWidget::taskRunning());
        QCOMPARE(button->text(), QStringLiteral("开始测试"));
        QVERIFY(page.findChild<QLabel *>("timeLab")->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(resultOf(page, work::SequenceRead)->isVisibleTo(&page), 30000);
        QCOMPARE(resultOf(page, work::SequenceRead)->text(), QStringLiteral("400 MB/S"));
        QCOMPARE(page.findChild<QProgressBar *>("progressBar")->value(), 25);
        QTRY_COMPARE(leftFiles(), QStringList());
        QCOMPARE(lines(scratch_.filePath("runs.log")).size(), 2);
        QVERIFY(resultOf(page, work::RandomRead)->isHidden());
        // Starting again hides the old results.
        setUpDrive(50ull << 30, {"0 0 hang"});
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(resultOf(page, work::SequenceRead)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(lines(scratch_.filePath("runs.log")).size() == 1, 30000);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(leftFiles(), QStringList());
    }

    // No volume with room: the failure message, and the page idle with the lock released.
    void aBenchmarkThatCannotStart()
    {
        setUpDrive(1ull << 30, {"4000000 0.001"});
        PerformanceTestWidget page;
        useStandIn(page);
        QString text;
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
        QVERIFY(myWidget::setTaskRunning(true));
        QString text;
        tarnwelltest::answerNextDialog(true, [&text](QWidget *dialog) { text = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("当前有其他任务正在进行，无法进行本次操作"));
        QVERIFY(!page.isTestRunning());
        QVERIFY(myWidget::taskRunning());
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
        auto oldGate = std::make_shared<QSemaphore>(0);
        page.nextGate = oldGate;
        page.nextScript = [](StubWorker *w) {
            emit w->sigPerformanceTestFinish(work::SequenceRead, 999, 99);
            emitFailure(w, QStringLiteral("old run"));
            emit w->sigPerformanceFinish();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QObject receiver;
        bool oldEnded = false;
        connect(
            page.started.last(), &work::sigFinish, &receiver, [&oldEnded] { oldEnded = true; }, Qt::QueuedConnection);
        QTest::mouseClick(button, Qt::LeftButton); // stop
        QVERIFY(!page.isTestRunning());
        QVERIFY(!myWidget::taskRunning());

        auto newGate = std::make_shared<QSemaphore>(0);
        page.nextGate = newGate;
        page.nextScript = [](StubWorker *w) {
            emit w->sigPerformanceTestFinish(work::RandomRead, 1234, 80);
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
        QCOMPARE(resultOf(page, work::RandomRead)->text(), QStringLiteral("1234 IOPS"));
        QVERIFY(resultOf(page, work::SequenceRead)->isHidden());
    }

    // While a benchmark runs the drive selection and a refresh leave the page's drive alone, and
    // the results name the drive they belong to.
    void theSelectorIsLockedWhileABenchmarkRuns()
    {
        QList<LabDrive> list = tarnwelltest::sataDrives(2);
        for (LabDrive &d : list) {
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
        page.nextScript = [](StubWorker *w) { emit w->sigPerformanceFinish(); };
        QVERIFY(bar.isEnabled());
        QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(page.isTestRunning());
        QCOMPARE(page.findChild<QLabel *>("driveLab")->text(), QStringLiteral("测试磁盘：物理磁盘0 Lab SSD 0"));
        QVERIFY(!bar.isEnabled());
        map->setCurrentIndex(1);
        QCOMPARE(map->currentIndex, 0u);
        map->refreshDiskMap();
        QVERIFY(map->isRefreshPending());

        gate->release();
        QTRY_VERIFY(!page.isTestRunning());
        QVERIFY(bar.isEnabled());
        QCOMPARE(page.findChild<QLabel *>("driveLab")->text(), QStringLiteral("测试磁盘：物理磁盘0 Lab SSD 0"));
        map->setCurrentIndex(1);
        QCOMPARE(map->currentIndex, 1u);
        QTRY_VERIFY(!map->isRefreshPending());
    }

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

QTEST_MAIN(PerformanceTestPageTest)
#include "performancetest_test.moc"
