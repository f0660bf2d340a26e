// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the program while a benchmark runs: every close is refused with the title bar's message,
// and SIGTERM stops the benchmark (its child ended, its test file deleted) before the program may
// quit. The benchmark is the stand-in child on a lab drive, held in its first run.
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "MainWindow/mainwidget.h"
#include "MainWindow/mywidget.h"
#include "PerformanceTest/performancetestwidget.h"
#include "globalmap.h"
#include "platform/quitsignals.h"
#include "program_test_support.h"
#include "work/work.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

QStringList lines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    std::unique_ptr<TestLab> lab_;

    QStringList leftFiles() const { return QDir(lab_->dir() + "/mnt/sdb1").entryList(QDir::Files); }

    // A window on one lab drive whose benchmark hangs in its first run.
    void startHangingBenchmark(mainWidget &window)
    {
        auto *page = window.findChild<PerformanceTestWidget *>();
        BenchmarkSettings settings;
        settings.program = QStringLiteral(FAKE_DISKSPD);
        settings.runs = 2;
        settings.fileMiB = 4;
        page->setBenchmarkSettings(settings);
        QTest::mouseClick(page->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(page->isTestRunning());
        QTRY_VERIFY_WITH_TIMEOUT(lines(scratch_.filePath("runs.log")).size() == 1, 30000);
        // The test file is open for the child and has no name any more.
        QCOMPARE(leftFiles().size(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        qputenv("FAKE_DISKSPD_LOG", QFile::encodeName(scratch_.filePath("runs.log")));
        qputenv("FAKE_DISKSPD_SCRIPT", QFile::encodeName(scratch_.filePath("script")));
        QFile script(scratch_.filePath("script"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("0 0 hang\n");
        script.close();
        LabDrive drive;
        drive.volumes = {{"sdb1", 100ull << 30, 50ull << 30}};
        lab_ = std::make_unique<TestLab>(QList<LabDrive>{drive});
        lab_->install();
        GlobalMap::instance()->resetForTesting();
        mainWidget::setTrayCheckForTesting([]() { return true; });
    }

    void cleanupTestCase() { mainWidget::setTrayCheckForTesting({}); }

    void everyCloseIsRefusedWhileATaskRunsAndSigtermStopsItFirst()
    {
        QFile::remove(scratch_.filePath("runs.log"));
        mainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        startHangingBenchmark(window);

        // The title bar's button, and what Alt+F4, the taskbar or the window manager send.
        QString seen;
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        window.closeTheWidget();
        QVERIFY2(seen.contains(QStringLiteral("有其他任务正在进行中，当前窗口无法关闭")), qPrintable(seen));
        seen.clear();
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        QVERIFY(!window.close());
        QVERIFY2(seen.contains(QStringLiteral("有其他任务正在进行中，当前窗口无法关闭")), qPrintable(seen));
        QVERIFY(window.isVisible());
        QVERIFY(myWidget::taskRunning());
        QCOMPARE(leftFiles().size(), 0); // open for the child, nameless

        // SIGTERM: the benchmark stops, its worker ends after deleting the file, then the quit.
        QSignalSpy ready(&window, &mainWidget::sigQuitReady);
        QVERIFY(routeQuitSignals(&window, [&window]() { window.quitWhenIdle(); }));
        QVERIFY(std::raise(SIGTERM) == 0);
        QVERIFY(ready.wait(30000));
        QCOMPARE(ready.count(), 1);
        QVERIFY(!myWidget::taskRunning());
        QCOMPARE(work::liveCount(), 0);
        QCOMPARE(leftFiles(), QStringList());
        QVERIFY(!window.findChild<PerformanceTestWidget *>()->isTestRunning());
    }

    void quittingWithoutATaskIsImmediate()
    {
        mainWidget window;
        QSignalSpy ready(&window, &mainWidget::sigQuitReady);
        window.quitWhenIdle();
        QCOMPARE(ready.count(), 1);
    }

    void aQuitAskedDuringAnEraseWaitsForItsEnd()
    {
        // A secure erase cannot be broken off: the quit comes when its lock and worker are gone,
        // and a close meanwhile asks nothing.
        mainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(myWidget::setTaskRunning(true));
        auto *worker = new work;
        QSignalSpy ready(&window, &mainWidget::sigQuitReady);
        window.quitWhenIdle();
        QVERIFY(!window.close());
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        QVERIFY(myWidget::setTaskRunning(false));
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        delete worker;
        QVERIFY(ready.wait(10000));
    }
};

QTEST_MAIN(SessionEndTest)
#include "sessionend_test.moc"
