// SPDX-License-Identifier: GPL-3.0-or-later
// The migration page against lab drives: the refusals before anything is written, a whole-disk
// clone of a GPT disk and a system clone of an MBR disk, a failing target, the stop button and the
// task lock.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <cstring>

#include "MainWindow/mywidget.h"
#include "MainWindow/wmessagedialog.h"
#include "MainWindow/wroundprogressbar.h"
#include "SysMigration/migrationwidget.h"
#include "globalmap.h"
#include "partition_fixture.h"
#include "program_test_support.h"
#include "tarnwell_resources.h"
#include "work/migration.h"
#include "clone_layout.h"

using tarnwelltest::LabDrive;
using tarnwelltest::readLabSectors;
using tarnwelltest::TestLab;
using tarnwelltest::writeLabSectors;

namespace {

// The tests here drive the migration page as a user would: they pick disks in its combo boxes,
// click its button and answer its dialogs, then read sectors of the target back to see what was
// written. Each test builds a TestLab, loads the registry from it, writes partition tables to the
// drives it needs and then sets up the page or a Migration. Dialogs are modal and the clone
// reports from its own threads, so timers answer the dialogs while the test keeps the event loop
// running. The task lock and the registry belong to the whole process and outlive a single test.
constexpr quint64 kMiB = 1ull << 20;

// The constructor copies the bytes, so the result stays valid when a temporary vector passed in is
// gone.
QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<int>(v.size()));
}

// With the default of 64 MiB a drive has 131072 sectors of 512 bytes. Tests change single drives
// of the list before they hand it to TestLab.
QList<LabDrive> drives(int n, quint64 sizeBytes = 64 * kMiB)
{
    QList<LabDrive> list = tarnwelltest::sataDrives(n);
    for (LabDrive &d : list) {
        d.sizeBytes = sizeBytes;
    }
    return list;
}

// Sectors filled with a byte per sector number, so that a misplaced sector shows.
QByteArray content(quint64 first, quint32 sectors)
{
    QByteArray bytes(static_cast<int>(sectors) * 512, '\0');
    for (quint32 i = 0; i < sectors; ++i) {
        // The value runs from 1 to 251 and is never 0, so a copied sector also differs from an
        // untouched zeroed one. Sector 2048 gives 14336 % 251 + 1 = 30 and sector 2049 gives 37;
        // the pattern repeats after 251 sectors.
        std::memset(bytes.data() + i * 512, static_cast<int>((first + i) * 7 % 251 + 1), 512);
    }
    return bytes;
}

// Records, and closes so that the test goes on, every modal dialog that opens while it lives.
struct DialogWatch {
    DialogWatch()
    {
        timer.setInterval(5);
        // The timer also fires inside the nested event loop of a modal dialog, which is what lets
        // a dialog be closed while the code that opened it is still waiting. The lambda holds
        // this, so the object must stay where it was made; the QTimer member already rules out
        // copying.
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog != nullptr && dialog->isVisible()) {
                texts << tarnwelltest::dialogText(dialog);
                dialog->close();
            }
        });
        timer.start();
    }
    QStringList texts;
    // Declared after texts and so destroyed before it: no timeout can reach a list that is already
    // gone.
    QTimer timer;
};

// A migration page with shortcuts to its controls, found by object name. The strings must match
// the names set in the page to the letter, "targeComboBox" included, or findChild returns null.
struct Page {
    MigrationWidget widget;
    QComboBox *combo(const char *name) { return widget.findChild<QComboBox *>(QLatin1String(name)); }
    QPushButton *button() { return widget.findChild<QPushButton *>(QStringLiteral("migrateBt")); }
    // Waits until the clone's threads have ended and what they reported has reached the page.
    bool settle()
    {
        // Null when the page has no Migration child at the moment; then only the pending events
        // are delivered. False means that the threads were still running after 30 seconds.
        auto *engine = widget.findChild<Migration *>();
        if (engine != nullptr && !QTest::qWaitFor([engine]() { return !engine->isRunning(); }, 30000)) {
            return false;
        }
        // The threads posted their reports before they ended: one pass delivers them.
        QCoreApplication::processEvents();
        return true;
    }
    // The mode goes first because switching it can move the source: changing to mode 0 selects the
    // system disk, which would undo a source chosen earlier. Mode 0 is the system clone, mode 1
    // the whole disk.
    void choose(int mode, int source, int target)
    {
        combo("modeComboBox")->setCurrentIndex(mode);
        combo("sourceComboBox")->setCurrentIndex(source);
        combo("targeComboBox")->setCurrentIndex(target);
    }
    // What a dialog showed: a notice (mode 0) or a question with its confirming button.
    struct Shown {
        int mode;
        QString text;
        QString confirmText;
        // Taken from the noBt button, so it tells whether pressing Enter would decline.
        bool cancelIsDefault;
    };
    // Hands every message box that opens while poll runs to answer, with its two buttons.
    template <typename Answer> static void answerDialogs(QTimer &poll, Answer answer)
    {
        // The answer is copied into the connection, but what it captured by reference is not:
        // those variables must outlive poll. Callers declare them before the timer, so that the
        // timer is destroyed first.
        QObject::connect(&poll, &QTimer::timeout, [answer] {
            auto *dialog = qobject_cast<wMessageDialog *>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                answer(dialog, dialog->findChild<QPushButton *>(QStringLiteral("yesBt")),
                       dialog->findChild<QPushButton *>(QStringLiteral("noBt")));
            }
        });
    }
    // Clicks start and answers every dialog, declining questions, until the page is idle again.
    QList<Shown> startAndDecline()
    {
        // Declared before poll because the answering lambda appends to it.
        QList<Shown> shown;
        QTimer poll;
        poll.setInterval(10);
        answerDialogs(poll, [&](wMessageDialog *dialog, QPushButton *yes, QPushButton *no) {
            // Recorded before the click below, since the click closes the dialog and its texts and
            // buttons should be read while it is still up.
            shown.append({dialog->mode(), tarnwelltest::dialogText(dialog), yes->text(), no->isDefault()});
            (dialog->mode() == 1 ? no : yes)->click();
        });
        // Running before the click, so that a message box opened from within the click handler is
        // answered too instead of blocking the test.
        poll.start();
        button()->click();
        QElapsedTimer waited;
        waited.start();
        // Checking covers the planning before the question, migrating the clone itself. After 30
        // seconds the loop gives up and the caller gets whatever was shown up to then.
        while ((widget.isChecking() || widget.isMigrating()) && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return shown;
    }
    // Clicks start, confirms the question before the clone (its text kept in question), answers
    // the message that follows and gives its text.
    QString startAndAnswer(int timeoutMs = 30000, QString *question = nullptr)
    {
        QString text;
        QString asked;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<wMessageDialog *>(QApplication::activeModalWidget());
            // Once a notice has been taken, later dialogs are left alone, so the text returned is
            // that of the first notice. A test can then look for a second dialog with DialogWatch.
            if (dialog == nullptr || !dialog->isVisible() || !text.isEmpty()) {
                return;
            }
            const QString shown = tarnwelltest::dialogText(dialog);
            // A question is confirmed and the wait goes on; if several are asked, the last one's
            // text is kept. A notice fills text, which ends the loop below.
            if (dialog->mode() == 1) {
                asked = shown;
            } else {
                text = shown;
            }
            dialog->findChild<QPushButton *>(QStringLiteral("yesBt"))->click();
        });
        poll.start();
        button()->click();
        QElapsedTimer waited;
        waited.start();
        // An empty result means that no notice came within the timeout. The page may still be busy
        // on return, as the notice's text ends the wait, not the end of the clone; callers that
        // need an idle page wait for isMigrating() to turn false.
        while (text.isEmpty() && waited.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (question != nullptr) {
            *question = asked;
        }
        return text;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row where a
// function of the same name ending in _data exists.
class MigrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }
    // Runs after each test and each data row, also a failed one, so that a lock left held does not
    // make the next test's start be refused.
    void cleanup() { myWidget::setTaskRunning(false); }

    void refusals_data();
    void refusals();
    void wholeDiskCloneOfAGptDisk();
    void systemCloneOfAnMbrDiskKeepsTheEntriesUpToTheSystemPartition();
    void aFailingTargetShowsOneDialogAndFreesTheLock();
    void stopKeepsTheLockUntilTheThreadsEndAndSaysWhatIsLeft();
    void anotherTaskKeepsTheMigrationFromStarting();
    void aRefreshKeepsTheSelectedDisks();
    void theQuestionNamesTheTargetAndCancelWritesNothing();
    void aValidPairIsPreselected_data();
    void aValidPairIsPreselected();
    void refusedTargetsAreMarkedWithTheReasonOnThePage();
    void planningRunsOffTheCallersThreadAndRefusesBySignal();
    void deletingThePageDuringACloneDoesNotWaitForItsThreads();
    void aRunningSourceIsFrozenByDefaultAndVerifiedOnRequest();
};

// The scenario number selects how refusals() sets up the drives and tables; mode, source and
// target are the indexes given to the combo boxes. Scenario 1 is three plain drives without any
// table and serves three rows, which differ in what is selected. An empty message marks the pair
// that is accepted.
void MigrationTest::refusals_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("one disk listed") << 0 << 0 << 0 << 0 << QStringLiteral("源盘与目标盘不能相同");
    QTest::newRow("system mode, source not the system disk")
        << 1 << 0 << 1 << 2 << QStringLiteral("源盘不是系统盘，不能进行系统迁移");
    QTest::newRow("whole disk, target is the system disk")
        << 1 << 1 << 1 << 0 << QStringLiteral("系统盘不能作为目标盘");
    QTest::newRow("source without a partition table") << 1 << 1 << 1 << 2 << QStringLiteral("获取源盘信息失败");
    QTest::newRow("GPT target with 4096-byte sectors")
        << 2 << 1 << 1 << 2 << QStringLiteral("目标盘的扇区大小不是512字节，不能迁移");
    QTest::newRow("target smaller than the partitions' end")
        << 3 << 1 << 1 << 2 << QStringLiteral("目标盘容量不足以用来迁移");
    QTest::newRow("target with a mounted partition")
        << 4 << 1 << 1 << 2 << QStringLiteral("目标盘的分区sdc1正在使用中（已挂载或被占用），请先卸载后再迁移");
    QTest::newRow("system partition in a logical partition")
        << 5 << 0 << 0 << 2 << QStringLiteral("获取系统盘分区失败");
    // A pair that can be cloned: the question, with its button named for the clone.
    QTest::newRow("valid pair") << 6 << 1 << 1 << 2 << QString();
}

void MigrationTest::refusals()
{
    QFETCH(int, scenario);
    QFETCH(int, mode);
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QString, message);
    // Every refusal is said without a question; only a clone that can be done is asked about.

    QList<LabDrive> list = drives(scenario == 0 ? 1 : 3);
    if (scenario == 2) {
        list[2].sectorSize = 4096;
    } else if (scenario == 3) {
        // 16 MiB are 32768 sectors, while the source's partition ends at sector 40000.
        list[2].sizeBytes = 16 * kMiB;
    } else if (scenario == 4) {
        list[2].volumes = {{QStringLiteral("sdc1"), kMiB, kMiB / 2}};
    }
    // The last two arguments are the system disk and the number of its system partition. MBR
    // primary partitions have the numbers 1 to 4, so 5 puts the system on a logical one.
    TestLab lab(list, 0, scenario == 5 ? 5 : 1);
    tarnwelltest::loadRegistry(lab);
    const auto head = tarnwelltest::gptHead(64 * kMiB / 512, {{2048, 40000}});
    // These scenarios need a source that can be read as GPT, so that the outcome depends on the
    // target. Scenario 1 leaves the source blank, which is what its "without a partition table"
    // row is refused for.
    if ((scenario >= 2 && scenario <= 4) || scenario == 6) {
        QVERIFY(writeLabSectors(1, 0, toBytes(head)));
    }
    if (scenario == 5) {
        // Two primary entries and none with number 5, so the system partition cannot be found
        // among them.
        QVERIFY(writeLabSectors(0, 0, toBytes(tarnwelltest::mbrSector({{2048, 4095}, {4096, 9999}}))));
    }
    Page page;
    page.choose(mode, source, target);
    const QList<Page::Shown> shown = page.startAndDecline();
    // Exactly one dialog: a refusal is not followed by a second message, nor the declined question
    // by a notice.
    QCOMPARE(shown.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(shown.at(0).mode, 1);
        QVERIFY2(shown.at(0).text.contains(QStringLiteral("确定要迁移到物理磁盘2")), qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(0).confirmText, QStringLiteral("迁移到磁盘2"));
        QVERIFY(shown.at(0).cancelIsDefault);
    } else {
        QCOMPARE(shown.at(0).mode, 0);
        QCOMPARE(shown.at(0).text, message);
    }
    QVERIFY(!page.widget.isMigrating());
    QVERIFY(!myWidget::taskRunning());
    // The drives start zeroed and the test writes nothing to these targets, so a zero first sector
    // shows that the page did not write there either. Scenario 2 is left out because its sectors
    // have 4096 bytes and the comparison expects 512, scenario 0 because source and target are the
    // same disk.
    if (scenario != 0 && scenario != 2) {
        QCOMPARE(readLabSectors(target, 0, 1), QByteArray(512, '\0'));
    }
}

void MigrationTest::wholeDiskCloneOfAGptDisk()
{
    QList<LabDrive> list = drives(3);
    // Larger than the source, so that the place of the backup GPT tells whether it was put at the
    // target's own end.
    list[2].sizeBytes = 96 * kMiB;
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    const quint64 sourceSectors = 64 * kMiB / 512;
    const auto head = tarnwelltest::gptHead(sourceSectors, {{2048, 20479}, {20480, 60000}});
    QVERIFY(writeLabSectors(1, 0, toBytes(head)));
    QVERIFY(writeLabSectors(1, 2048, content(2048, 60000 - 2048 + 1)));
    QVERIFY(writeLabSectors(1, 60001, QByteArray(512, 'X'))); // past the last partition: not copied

    Page page;
    page.choose(1, 1, 2);
    auto *gauge = page.widget.findChild<wRoundProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(page.startAndAnswer(), QStringLiteral("迁移成功,请重新插拔该盘"));
    QCOMPARE(gauge->value(), 100.0f);
    // The notice can be answered before the page has gone idle, hence the wait rather than a plain
    // check.
    QTRY_VERIFY(!page.widget.isMigrating());
    QVERIFY(!myWidget::taskRunning());
    QCOMPARE(page.button()->text(), QStringLiteral("开始迁移"));
    // The range 2048 to 60000 has 57953 sectors; 34 for the head area and 33 for the backup GPT
    // make 58020.
    QCOMPARE(page.widget.plan().needSectors, quint64(60000 - 2048 + 68));

    // 196608 sectors, so the backup GPT is expected in sectors 196575 to 196607, not near sector
    // 131072 where the source ends.
    const quint64 t = 96 * kMiB / 512;
    QCOMPARE(readLabSectors(2, 2048, 60000 - 2048 + 1), content(2048, 60000 - 2048 + 1));
    QCOMPARE(readLabSectors(2, 60001, 1), QByteArray(512, '\0'));
    const migration::GptTargetArea area = migration::gptTargetArea(head.data(), t, migration::Mode::WholeDisk, 0);
    QCOMPARE(readLabSectors(2, 0, 34), toBytes(area.head));
    QCOMPARE(readLabSectors(2, t - 33, 33), toBytes(area.backup));
}

void MigrationTest::systemCloneOfAnMbrDiskKeepsTheEntriesUpToTheSystemPartition()
{
    // The system is on partition 2 of disk 0, so the clone has to end with sector 12000, the end
    // of that partition.
    TestLab lab(drives(3), 0, 2);
    tarnwelltest::loadRegistry(lab);
    const auto mbr = tarnwelltest::mbrSector({{2048, 4095}, {4096, 12000}, {12001, 30000}});
    QVERIFY(writeLabSectors(0, 0, toBytes(mbr)));
    // The third partition gets content as well. As content() never gives zeros, the zero sector
    // 12001 on the target proves that the copy stopped before it.
    QVERIFY(writeLabSectors(0, 2048, content(2048, 30000 - 2048 + 1)));

    Page page;
    page.choose(0, 0, 2);
    QCOMPARE(page.startAndAnswer(), QStringLiteral("迁移成功,请重新插拔该盘"));
    QCOMPARE(readLabSectors(2, 2048, 12000 - 2048 + 1), content(2048, 12000 - 2048 + 1));
    QCOMPARE(readLabSectors(2, 12001, 1), QByteArray(512, '\0'));
    QCOMPARE(readLabSectors(2, 0, 1), toBytes(migration::mbrTargetSector(mbr.data(), migration::Mode::System, 2)));
}

void MigrationTest::aFailingTargetShowsOneDialogAndFreesTheLock()
{
    QList<LabDrive> list = drives(3);
    // Inside the range 2048 to 30000 and not at its start, so the clone fails after the copy has
    // begun.
    list[2].writeErrorSectors = {5000};
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));

    Page page;
    page.choose(1, 1, 2);
    QCOMPARE(page.startAndAnswer(60000), QStringLiteral("迁移失败，请检查目标磁盘"));
    QTRY_VERIFY(!page.widget.isMigrating());
    QVERIFY(!myWidget::taskRunning());
    // Set up after the first message has been answered, so whatever it records is an extra dialog,
    // brought by reports that settle() still delivers.
    DialogWatch watch;
    QVERIFY(page.settle());
    QCOMPARE(watch.texts, QStringList()); // no second dialog
}

void MigrationTest::stopKeepsTheLockUntilTheThreadsEndAndSaysWhatIsLeft()
{
    QList<LabDrive> list = drives(3);
    // The first sector of the range, so the copy cannot get past its start and is still running
    // when the test clicks stop.
    list[2].writeErrorSectors = {2048}; // the writer retries there until stopped
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));

    Page page;
    page.choose(1, 1, 2);
    // Arranged before the click, so that the answer is in place when the question opens.
    tarnwelltest::answerNextDialog(true);
    page.button()->click();
    QTRY_VERIFY(page.widget.isMigrating());
    QVERIFY(myWidget::taskRunning());
    QCOMPARE(page.button()->text(), QStringLiteral("停止迁移"));
    QVERIFY(!page.combo("targeComboBox")->isEnabled());
    auto *clone = page.widget.findChild<Migration *>();
    QVERIFY(clone != nullptr);
    QTRY_VERIFY(clone->copyStarted()); // planned on its thread, now writing
    QString said;
    tarnwelltest::answerNextDialog(true, [&said](QWidget *d) { said = tarnwelltest::dialogText(d); });
    // The same button now stops the clone. The checks that follow run without waiting, to catch
    // the state in between: stop requested, threads not yet ended.
    page.button()->click();
    // Until both threads have ended the page is busy and the lock held.
    QVERIFY(page.widget.isMigrating());
    QVERIFY(myWidget::taskRunning());
    // Disabled, so that stop cannot be clicked a second time while the threads wind down.
    QVERIFY(!page.button()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(
        said, QStringLiteral("迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用"), 30000);
    // Checked without a wait: once the final message has been read, the page must be idle and both
    // the lock and the hold on registry refreshes released.
    QVERIFY(!page.widget.isMigrating());
    QVERIFY(!myWidget::taskRunning());
    QVERIFY(!GlobalMap::instance()->isRefreshHeld());
    QCOMPARE(page.button()->text(), QStringLiteral("开始迁移"));
    QVERIFY(page.button()->isEnabled());
    QVERIFY(!page.widget.findChild<QLabel *>(QStringLiteral("timeLab"))->isVisible());
    DialogWatch watch;
    QVERIFY(page.settle());
    QCOMPARE(watch.texts, QStringList());
}

void MigrationTest::anotherTaskKeepsTheMigrationFromStarting()
{
    TestLab lab(drives(3));
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));
    // Taken as another task would take it. The pair itself can be cloned, so the lock is the one
    // reason left for a refusal; cleanup() releases it.
    QVERIFY(myWidget::setTaskRunning(true));
    Page page;
    page.choose(1, 1, 2);
    QCOMPARE(page.startAndAnswer(), QStringLiteral("当前有其他任务正在进行，无法进行本次操作"));
    QVERIFY(!page.widget.isMigrating());
    QCOMPARE(readLabSectors(2, 0, 1), QByteArray(512, '\0'));
}

void MigrationTest::aRefreshKeepsTheSelectedDisks()
{
    TestLab lab(drives(4));
    tarnwelltest::loadRegistry(lab);
    Page page;
    page.choose(1, 3, 1);
    GlobalMap::instance()->refreshDiskMap();
    // Compared by text, not index, since the text names the disk and the lists are filled anew by
    // the refresh.
    QCOMPARE(page.combo("sourceComboBox")->currentText(), QStringLiteral("物理磁盘3 Lab SSD 3"));
    QCOMPARE(page.combo("targeComboBox")->currentText(), QStringLiteral("物理磁盘1 Lab SSD 1"));
    // 64 MiB are 67108864 bytes, shown in decimal megabytes.
    QCOMPARE(page.widget.findChild<QLabel *>(QStringLiteral("sourceCapLab"))->text(), QStringLiteral("67.1 MB"));

    // A second lab with disks 0 and 1 takes over while the page is open. Source disk 3 is gone and
    // the selection falls back to the first entry; target disk 1 still exists and stays selected.
    TestLab fewer(drives(2));
    tarnwelltest::loadRegistry(fewer);
    QCOMPARE(page.combo("sourceComboBox")->currentIndex(), 0);
    QCOMPARE(page.combo("targeComboBox")->currentText(), QStringLiteral("物理磁盘1 Lab SSD 1"));
}

void MigrationTest::theQuestionNamesTheTargetAndCancelWritesNothing()
{
    TestLab lab(drives(3));
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));
    // Non-zero bytes in each of the first 4096 sectors, so that a cleared table area would show as
    // well as copied data. The span also takes in sector 2048, where the copy would begin.
    const QByteArray before = content(0, 4096);
    QVERIFY(writeLabSectors(2, 0, before));

    Page page;
    page.choose(1, 1, 2);
    QString question;
    // No dialog has the mode -1, so the wait below ends when the question has really been seen.
    int mode = -1;
    tarnwelltest::answerNextDialog(false, [&](QWidget *d) {
        question = tarnwelltest::dialogText(d);
        mode = qobject_cast<wMessageDialog *>(d)->mode();
    });
    page.button()->click();
    QTRY_COMPARE(mode, 1);
    QTRY_VERIFY(!page.widget.isChecking());
    QVERIFY2(question.contains(QStringLiteral("物理磁盘2（Lab SSD 2，序列号 LABSN0002，67.1 MB）")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("所有数据将被销毁")), qPrintable(question));
    QVERIFY(!page.widget.isMigrating());
    QVERIFY(!myWidget::taskRunning());
    QVERIFY(!GlobalMap::instance()->isRefreshHeld());
    QCOMPARE(readLabSectors(2, 0, 4096), before);
}

void MigrationTest::aValidPairIsPreselected_data()
{
    QTest::addColumn<int>("disks");
    QTest::addColumn<int>("systemDisk");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("reason");
    // The source expected is the system disk and the target the first disk that is not the source:
    // 1 when the system is on disk 0, otherwise 0. With a single disk both boxes stay on it and
    // the page gives the reason.
    QTest::newRow("system disk first") << 3 << 0 << 0 << 1 << QString();
    QTest::newRow("system disk in the middle") << 3 << 1 << 1 << 0 << QString();
    QTest::newRow("system disk last") << 3 << 2 << 2 << 0 << QString();
    QTest::newRow("one disk") << 1 << 0 << 0 << 0 << QStringLiteral("源盘与目标盘不能相同");
}

void MigrationTest::aValidPairIsPreselected()
{
    QFETCH(int, disks);
    QFETCH(int, systemDisk);
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QString, reason);
    TestLab lab(drives(disks), systemDisk);
    tarnwelltest::loadRegistry(lab);
    Page page;
    QCOMPARE(page.combo("modeComboBox")->currentIndex(), 0);
    QCOMPARE(page.combo("sourceComboBox")->currentIndex(), source);
    QCOMPARE(page.combo("targeComboBox")->currentIndex(), target);
    QCOMPARE(page.widget.selectionRefusal(), reason);
    // The label must say the same as selectionRefusal(), without a click on start.
    QCOMPARE(page.widget.findChild<QLabel *>(QStringLiteral("reasonLab"))->text(), reason);
}

void MigrationTest::refusedTargetsAreMarkedWithTheReasonOnThePage()
{
    TestLab lab(drives(4));
    tarnwelltest::loadRegistry(lab);
    Page page;
    auto *targets = page.combo("targeComboBox");
    // The item model is needed because entries are disabled one by one; QComboBox itself has no
    // call for that.
    auto *model = qobject_cast<QStandardItemModel *>(targets->model());
    QVERIFY(model != nullptr);
    page.choose(1, 2, 3);
    // With source 2 in whole-disk mode, disk 0 is refused as the system disk and disk 2 as the
    // source; 1 and 3 remain.
    const bool enabled[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(model->item(i)->isEnabled(), enabled[i]);
    }
    QCOMPARE(targets->itemText(0), QStringLiteral("物理磁盘0 Lab SSD 0（系统盘，不能作为目标盘）"));
    QCOMPARE(targets->itemText(2), QStringLiteral("物理磁盘2 Lab SSD 2（源盘，不能作为目标盘）"));
    QCOMPARE(targets->itemText(3), QStringLiteral("物理磁盘3 Lab SSD 3"));
    auto *reason = page.widget.findChild<QLabel *>(QStringLiteral("reasonLab"));
    QCOMPARE(reason->text(), QString());
    // System mode with another disk as source: the page says why before anything is started.
    page.combo("modeComboBox")->setCurrentIndex(0);
    QCOMPARE(page.combo("sourceComboBox")->currentIndex(), 0); // the system disk becomes the source
    page.combo("sourceComboBox")->setCurrentIndex(1);
    QCOMPARE(reason->text(), QStringLiteral("源盘不是系统盘，不能进行系统迁移"));
    page.combo("modeComboBox")->setCurrentIndex(1);
    // Disabling an entry keeps the user from picking it, but setCurrentIndex() from code still
    // selects it, which lets the test see the reason for a refused target.
    targets->setCurrentIndex(0);
    QCOMPARE(reason->text(), QStringLiteral("系统盘不能作为目标盘"));
}

void MigrationTest::planningRunsOffTheCallersThreadAndRefusesBySignal()
{
    QList<LabDrive> list = drives(3);
    // 32768 sectors against a partition ending at 40000: the refusal can be found only after the
    // source's table has been read, which is the planning's work.
    list[2].sizeBytes = 16 * kMiB;
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::gptHead(64 * kMiB / 512, {{2048, 40000}}))));
    MigrationRequest request;
    request.mode = migration::Mode::WholeDisk;
    request.systemDiskNumber = 0;
    request.source = GlobalMap::instance()->targetAt(1);
    request.target = GlobalMap::instance()->targetAt(2);
    Migration clone;
    QThread *planner = nullptr;
    // The spies are connected before start(), so that no signal can slip by unrecorded.
    QSignalSpy refused(&clone, &Migration::refused);
    QSignalSpy ended(&clone, &Migration::ended);
    QSignalSpy succeeded(&clone, &Migration::succeeded);
    clone.start(request);
    planner = clone.findChild<QThread *>();
    QVERIFY(planner != nullptr && planner != QThread::currentThread());
    QCOMPARE(refused.count(), 0); // reported from the event loop, never from within start()
    // QSignalSpy::wait() counts only signals that arrive after it is called. None is missed here,
    // as the reports come through the event loop and it has not run since start().
    QVERIFY(ended.wait(10000));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("目标盘容量不足以用来迁移"));
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(!clone.isRunning());
    QCOMPARE(readLabSectors(2, 0, 1), QByteArray(512, '\0'));
}

void MigrationTest::deletingThePageDuringACloneDoesNotWaitForItsThreads()
{
    QList<LabDrive> list = drives(3);
    list[2].writeErrorSectors = {2048}; // the writer sits in its retry pauses
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));
    // On the heap because the test deletes the page in the middle of a clone.
    auto *page = new Page;
    page->choose(1, 1, 2);
    tarnwelltest::answerNextDialog(true);
    page->button()->click();
    QTRY_VERIFY(page->widget.isMigrating());
    auto *migration = page->widget.findChild<Migration *>();
    QVERIFY(migration != nullptr);
    QTRY_VERIFY(migration->copyStarted());
    // Turns null when the object is destroyed, so the end of the clone can still be observed after
    // the page that gave access to it is gone.
    QPointer<Migration> left(migration);
    QElapsedTimer timer;
    timer.start();
    delete page;
    // The writer is still in its retries at this point; a destructor that joined the threads would
    // be held up by them.
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // The lock goes when the stopped clone has ended, and the clone deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(!myWidget::taskRunning(), 20000);
    QTRY_VERIFY(left.isNull());
}

// A source with a mounted writable file system: after the target's question the page asks whether
// to freeze it (the default, a deliberate click copies live); with the read-back box ticked the
// clone is verified, and the time left is shown while it runs.
void MigrationTest::aRunningSourceIsFrozenByDefaultAndVerifiedOnRequest()
{
    QList<LabDrive> list = drives(3);
    // A volume on the source makes it count as mounted, which brings the second question. In
    // refusals() a volume on the target leads to a refusal instead.
    list[1].volumes = {{QStringLiteral("sdb1"), 1 << 20, 1 << 19}};
    TestLab lab(list);
    tarnwelltest::loadRegistry(lab);
    QVERIFY(writeLabSectors(1, 0, toBytes(tarnwelltest::mbrSector({{2048, 30000}}))));
    QVERIFY(writeLabSectors(1, 2048, content(2048, 30000 - 2048 + 1)));

    Page page;
    page.choose(1, 1, 2);
    auto *verify = page.widget.findChild<QCheckBox *>(QStringLiteral("verifyBox"));
    QVERIFY(verify != nullptr);
    verify->setChecked(true);
    QList<Page::Shown> questions;
    QString noText;
    QString notice;
    QTimer poll;
    poll.setInterval(10);
    Page::answerDialogs(poll, [&](wMessageDialog *dialog, QPushButton *yes, QPushButton *no) {
        // Only the closing notice has mode 0 here; it is confirmed and kept out of the list of
        // questions.
        if (dialog->mode() == 0) {
            notice = tarnwelltest::dialogText(dialog);
            yes->click();
            return;
        }
        questions.append({dialog->mode(), tarnwelltest::dialogText(dialog), yes->text(), no->isDefault()});
        // Overwritten by each question, so it ends up with the button text of the last one, the
        // freeze question.
        noText = no->text();
        // The target's question confirmed; the freeze's answered with its default.
        (questions.size() == 1 ? yes : no)->click();
    });
    poll.start();
    page.button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isEmpty(), 30000);
    QCOMPARE(notice, QStringLiteral("迁移成功,请重新插拔该盘"));
    // The order matters: the target's question is confirmed first, and only then is the one about
    // the mounted source asked.
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions.at(1).text.contains(QStringLiteral("sdb1 on ")), qPrintable(questions.at(1).text));
    // Confirming means a live copy and declining means freezing first, so a default on the
    // declining button makes freezing what Enter chooses.
    QCOMPARE(questions.at(1).confirmText, QStringLiteral("实时复制"));
    QCOMPARE(noText, QStringLiteral("冻结后复制"));
    QVERIFY(questions.at(1).cancelIsDefault);
    QCOMPARE(readLabSectors(2, 2048, 30000 - 2048 + 1), content(2048, 30000 - 2048 + 1));
    QVERIFY(page.widget.findChild<QLabel *>(QStringLiteral("leftLab")) != nullptr);
}

// Supplies main() with the application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MigrationTest)
#include "migration_test.moc"
