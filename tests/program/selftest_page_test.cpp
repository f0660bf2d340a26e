// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. page's self-test section on lab drives: the tests offered, a start, a test that
// runs on while the page is closed and is picked up by the next one, an abort, the log with a
// failed entry, the refusals, and the overview's reason for a failed last test.
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "MainWindow/diskinfowidget.h"
#include "Smart/selftestpanel.h"
#include "Smart/smartwidget.h"
#include "globalmap.h"
#include "program_test_support.h"
#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

using core::SelfTestKind;
using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

// The values double as the drive's number, the index given to the registry and the position in its
// disk list, so selfTestDrives() has to list the drives in this order. kNvme is 1: it becomes "Lab
// SSD 1" and is read back with disks.at(1).
enum Drive { kSata, kNvme, kBridge, kNvmeNone, kOther };

// selfTest is handed to the lab under the key "selfTest"; its fields set how long the drive's
// tests take and which kind fails.
LabDrive labDrive(int number, const char *bus, const QJsonObject &selfTest)
{
    LabDrive d;
    d.number = number;
    d.bus = QString::fromLatin1(bus);
    d.model = QStringLiteral("Lab SSD %1").arg(number);
    d.sizeBytes = 1ull << 30;
    // An empty object leaves the key out altogether. That is the case of kOther, and it is not the
    // same as kNvmeNone, whose object is there and says that no tests are offered.
    if (!selfTest.isEmpty()) {
        d.more.insert(QStringLiteral("selfTest"), selfTest);
    }
    return d;
}

QList<LabDrive> selfTestDrives()
{
    // A test of 0 seconds has ended by the time the panel shows the state after the start, so its
    // log entry can be checked at once. The SATA drive's extended test takes 30 seconds, which
    // keeps it running while the tests look at it, close the page or abort it.
    return {labDrive(kSata, "sata",
                     {{"shortSeconds", 0},
                      {"extendedSeconds", 30},
                      {"conveyanceSeconds", 0},
                      {"fails", "conveyance"},
                      {"failLba", 4321}}),
            labDrive(kNvme, "nvme", {{"extendedSeconds", 0}, {"fails", "extended"}, {"failLba", 777}}),
            labDrive(kBridge, "usb-sata", {{"bridgePasses", false}}), labDrive(kNvmeNone, "nvme", {{"offered", false}}),
            labDrive(kOther, "other", {})};
}

// Expected texts are built by the panel's own messageText(), so the tests check which message is
// shown and with which values, not its wording.
QString message(core::SelfTestText text, SelfTestKind kind = SelfTestKind::Unknown, int64_t first = 0)
{
    return SelfTestPanel::messageText({text, kind, first, 0});
}

// The entries are returned in the box's order, so a comparison covers their order and number as
// well.
QStringList choices(const SelfTestPanel &panel)
{
    QStringList items;
    for (int i = 0; i < panel.testChoice()->count(); ++i) {
        items << panel.testChoice()->itemText(i);
    }
    return items;
}

} // namespace

// Each test function starts from a lab and a registry made anew in init(), so a self-test left
// running by one function does not reach the next.
class SelfTestPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLab> lab;

    // The page's panel once it has shown drive number's state.
    static SelfTestPanel *showDrive(smartWidget &page, int number)
    {
        SelfTestPanel *panel = page.selfTestPanel();
        QSignalSpy shown(panel, &SelfTestPanel::statusShown);
        GlobalMap::instance()->setCurrentIndex(static_cast<uint>(number));
        // wait() counts signals that arrive after it starts, so this relies on the state coming
        // later from the event loop, not from inside setCurrentIndex(). A timeout just warns: the
        // panel is returned all the same and the caller's own checks then fail.
        if (!shown.wait(5000)) {
            qWarning("no status shown for drive %d", number);
        }
        return panel;
    }

    // Starts the test of this kind from the panel and waits for the state after it.
    static bool startFromPanel(SelfTestPanel *panel, SelfTestKind kind)
    {
        // The entries carry their kind as an int. A kind the drive does not offer gives -1, and
        // the false returned then fails the caller's QVERIFY before anything is clicked.
        const int index = panel->testChoice()->findData(static_cast<int>(kind));
        if (index < 0) {
            return false;
        }
        panel->testChoice()->setCurrentIndex(index);
        QSignalSpy shown(panel, &SelfTestPanel::statusShown);
        QTest::mouseClick(panel->startButton(), Qt::LeftButton);
        // True means that a state was shown after the click, not that the drive took the test: a
        // start refused by the bridge returns true too.
        return shown.wait(5000);
    }

private slots:
    void initTestCase()
    {
#ifdef TARNWELL_HAVE_RESOURCES
        tarnwellInitResources();
#endif
    }
    void init()
    {
        lab = std::make_unique<TestLab>(selfTestDrives());
        // The lab has to be installed before the registry is refreshed, because the refresh is
        // what reads its drives. The reset in between drops the drives of the test before.
        lab->install();
        GlobalMap::instance()->resetForTesting();
        GlobalMap::instance()->refreshDiskMap();
    }
    void cleanup()
    {
        GlobalMap::instance()->resetForTesting();
    }

    void eachDriveShowsWhatItOffers_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<QStringList>("tests");
        QTest::addColumn<QString>("status");
        // Builds the entry as the panel shows it, from the same translation context, the kind's
        // name and the minutes.
        const auto offer = [](SelfTestKind kind, int minutes) {
            return QCoreApplication::translate("SelfTestPanel", "%1（约 %2 分钟）")
                .arg(SelfTestPanel::kindText(kind))
                .arg(minutes);
        };
        // Durations are expected in minutes and not below one: the 0 seconds of the short test and
        // the 30 of the extended one both show as 1.
        QTest::newRow("sata") << int(kSata)
                              << QStringList{offer(SelfTestKind::Short, 1), offer(SelfTestKind::Extended, 1),
                                             offer(SelfTestKind::Conveyance, 1)}
                              << message(core::SelfTestText::NothingRunning);
        // selfTestDrives() gives this drive no shortSeconds, so the 2 minutes are a default from
        // outside this test's data; the 0 seconds of the extended test show as 1.
        QTest::newRow("nvme") << int(kNvme)
                              << QStringList{offer(SelfTestKind::Short, 2), offer(SelfTestKind::Extended, 1)}
                              << message(core::SelfTestText::NothingRunning);
        // This row and the next both expect an empty list; the status text is what tells a drive
        // without tests from a bus with no way to ask.
        QTest::newRow("nvme without self-tests")
            << int(kNvmeNone) << QStringList{} << message(core::SelfTestText::NoneOffered);
        QTest::newRow("a bus without self-tests")
            << int(kOther) << QStringList{} << message(core::SelfTestText::NoRoute);
    }
    void eachDriveShowsWhatItOffers()
    {
        QFETCH(int, drive);
        QFETCH(QStringList, tests);
        QFETCH(QString, status);
        smartWidget page;
        SelfTestPanel *panel = showDrive(page, drive);
        QCOMPARE(choices(*panel), tests);
        QCOMPARE(panel->statusLabel()->text(), status);
        QCOMPARE(panel->startButton()->isEnabled(), !tests.isEmpty());
        QVERIFY(!panel->abortButton()->isEnabled());
        // The section takes the table's place while its button is checked.
        QVERIFY(panel->isHidden());
        page.selfTestButton()->click();
        // The page is never shown here, so isVisible() would be false for both widgets; isHidden()
        // tells which one was hidden on purpose.
        QVERIFY(!panel->isHidden() && page.tableView()->isHidden());
    }

    void aTestRunsOnAfterThePageAndIsPickedUpAgain()
    {
        auto page = std::make_unique<smartWidget>();
        SelfTestPanel *panel = showDrive(*page, kSata);
        QVERIFY(startFromPanel(panel, SelfTestKind::Short));
        QCOMPARE(panel->logModel()->rowCount(), 1);
        // Row 0 is the newest entry. Column 0 holds the kind, column 1 the result and column 3 the
        // failing LBA.
        QCOMPARE(panel->logModel()->item(0, 1)->text(), message(core::SelfTestText::ResultPassed));

        QVERIFY(startFromPanel(panel, SelfTestKind::Conveyance));
        QCOMPARE(panel->logModel()->rowCount(), 2);
        QCOMPARE(panel->logModel()->item(0, 0)->text(), SelfTestPanel::kindText(SelfTestKind::Conveyance));
        QCOMPARE(panel->logModel()->item(0, 1)->text(),
                 message(core::SelfTestText::ResultFailedAtLba, SelfTestKind::Conveyance, 4321));
        QCOMPARE(panel->logModel()->item(0, 3)->text(), QStringLiteral("4321"));

        // This test runs for 30 seconds, so the state after the start still finds it running:
        // abort is offered and a second start is not.
        QVERIFY(startFromPanel(panel, SelfTestKind::Extended));
        QVERIFY(panel->abortButton()->isEnabled());
        QVERIFY(!panel->startButton()->isEnabled());
        QVERIFY(panel->statusLabel()->text().contains(SelfTestPanel::kindText(SelfTestKind::Extended)));

        // The window goes; the drive goes on. The next page finds the test running.
        page.reset();
        page = std::make_unique<smartWidget>();
        // The registry still has kSata as its current drive. Moving to kNvme first makes the
        // choice in showDrive() a real change for the new page. The old panel pointer must not be
        // used before showDrive() replaces it.
        GlobalMap::instance()->setCurrentIndex(kNvme);
        panel = showDrive(*page, kSata);
        QVERIFY(panel->abortButton()->isEnabled());
        QVERIFY(panel->statusLabel()->text().contains(SelfTestPanel::kindText(SelfTestKind::Extended)));

        QSignalSpy replied(panel, &SelfTestPanel::replyShown);
        QSignalSpy shown(panel, &SelfTestPanel::statusShown);
        QTest::mouseClick(panel->abortButton(), Qt::LeftButton);
        QVERIFY(shown.wait(5000));
        // The reply has to be shown no later than the new state, since the wait above ended with
        // the state. Its first argument is true when the drive accepted the request.
        QCOMPARE(replied.count(), 1);
        QCOMPARE(replied.at(0).at(0).toBool(), true);
        QCOMPARE(panel->logModel()->item(0, 1)->text(), message(core::SelfTestText::ResultAborted));
        QCOMPARE(panel->statusLabel()->text(), message(core::SelfTestText::NothingRunning));
    }

    void aRunningTestIsFollowed()
    {
        smartWidget page;
        SelfTestPanel *panel = showDrive(page, kSata);
        // With so short an interval several polls fit into the wait below.
        panel->setPollInterval(50);
        QVERIFY(startFromPanel(panel, SelfTestKind::Extended));
        // startFromPanel() has already used up the state after the start, so what this new spy
        // sees comes from a poll.
        QSignalSpy shown(panel, &SelfTestPanel::statusShown);
        QVERIFY(shown.wait(3000)) /* a poll while it runs */;
        QVERIFY(panel->abortButton()->isEnabled());
        QTest::mouseClick(panel->abortButton(), Qt::LeftButton);
        // The click returns before the drive's new state is shown, so the check is repeated until
        // the button goes grey.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->abortButton()->isEnabled(), 5000);
    }

    void aTestStartedElsewhereShowsWhenTheSectionIsShown()
    {
        smartWidget page;
        SelfTestPanel *panel = showDrive(page, kSata);
        QVERIFY(!panel->abortButton()->isEnabled());
        // Another program (tarnwell-cli, the weekly timer) starts a test while the section is hidden.
        const core::SelfTestReply started =
            core::startSelfTest(GlobalMap::instance()->diskInfoAt(kSata), SelfTestKind::Extended);
        // The start went through core and not through the panel, so the panel can learn of it only
        // by asking the drive again.
        QCOMPARE(started.outcome, core::SelfTestOutcome::Started);
        // With the page on screen, the click makes the section really visible instead of just
        // clearing its hidden flag.
        page.show();
        QSignalSpy shown(panel, &SelfTestPanel::statusShown);
        page.selfTestButton()->click();
        QVERIFY(shown.wait(5000));
        QVERIFY(panel->abortButton()->isEnabled());
        QCOMPARE(core::abortSelfTest(GlobalMap::instance()->diskInfoAt(kSata)).outcome,
                 core::SelfTestOutcome::AbortSent);
    }

    void aBridgeThatKeepsTheCommandIsSaid()
    {
        smartWidget page;
        SelfTestPanel *panel = showDrive(page, kBridge);
        QSignalSpy replied(panel, &SelfTestPanel::replyShown);
        QVERIFY(startFromPanel(panel, SelfTestKind::Short));
        // The refusal comes as one reply whose first argument is false. The status keeps the
        // reason after the state is shown, and the log gains no entry.
        QCOMPARE(replied.count(), 1);
        QCOMPARE(replied.at(0).at(0).toBool(), false);
        QCOMPARE(panel->statusLabel()->text(), message(core::SelfTestText::BridgeRefuses));
        QCOMPARE(panel->logModel()->rowCount(), 0);
    }

    void aFailedLastTestIsAReasonOnTheOverview()
    {
        GlobalMap *map = GlobalMap::instance();
        QCOMPARE(map->disks.at(kNvme).health.health, core::Health::Good);
        {
            // The page is gone before the health is looked at, so the warning found below is the
            // registry's own.
            smartWidget page;
            SelfTestPanel *panel = showDrive(page, kNvme);
            QSignalSpy ended(panel, &SelfTestPanel::testEnded);
            QVERIFY(startFromPanel(panel, SelfTestKind::Extended));
            // The extended test of this drive takes 0 seconds, so its end is reported by the time
            // startFromPanel() returns.
            QCOMPARE(ended.count(), 1);
        }
        // The test's end had the registry read the drives again: the overview rates it at once.
        const core::HealthView &health = map->disks.at(kNvme).health;
        QCOMPARE(health.health, core::Health::Warning);
        QStringList texts;
        for (const core::HealthReason &reason : health.reasons) {
            if (reason.code == core::HealthReasonCode::SelfTestFailed) {
                texts << diskInfoWidget::healthReasonText(reason);
            }
        }
        // Reasons with other codes were left out above, so they do not matter here, but a
        // self-test reason given twice would fail the comparison.
        QCOMPARE(texts,
                 QStringList{QCoreApplication::translate("diskInfoWidget", "最近一次自检失败，出错 LBA %1").arg(777)});
    }
};

QTEST_MAIN(SelfTestPageTest)
#include "selftest_page_test.moc"
