// SPDX-License-Identifier: GPL-3.0-or-later
// The disk registry on lab drives: which drives it keeps, which drive stays current across
// refreshes, and the order of its two signals.
#include <QSignalSpy>
#include <QtTest>

#include "debuglog.h"
#include "globalmap.h"
#include "platform/backend.h"
#include "platform/enumeration.h"
#include "platform/null_backend.h"
#include "program_test_support.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// Records the registry's signals in the order they came.
struct SignalLog {
    QStringList events;
    QObject context; // ends the connections with the log
    explicit SignalLog(GlobalMap *map)
    {
        QObject::connect(map, &GlobalMap::sigDiskNumChange, &context, [this]() { events << "num"; });
        QObject::connect(map, &GlobalMap::sigCurrentDiskChange, &context, [this]() { events << "current"; });
    }
};

QList<int> numbersOf(const GlobalMap *map)
{
    QList<int> numbers;
    for (int i = 0; i < map->disks.size(); ++i) {
        numbers << map->diskInfoAt(i).diskNumber;
    }
    return numbers;
}

LabDrive drive(int number, const QString &bus)
{
    LabDrive d;
    d.number = number;
    d.bus = bus;
    d.model = QStringLiteral("Drive %1").arg(number);
    return d;
}

} // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { GlobalMap::instance()->resetForTesting(); }

    void firstRefreshMakesTheFirstDriveCurrent()
    {
        TestLab lab({drive(0, "sata"), drive(2, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        SignalLog log(map);
        map->refreshDiskMap();
        QCOMPARE(log.events, QStringList({"current", "num"}));
        QCOMPARE(numbersOf(map), QList<int>({0, 2}));
        QCOMPARE(map->currentIndex, 0u);
        QCOMPARE(map->currentDiskNumber, 0);
        QCOMPARE(map->diskCount, 2u);
        QCOMPARE(map->systemDiskNumber, 0);
        QCOMPARE(map->disks[1].basicInfo.busType, int(BUS_NVME));
        QCOMPARE(QString(map->disks[1].basicInfo.identifyInfo.mn).trimmed(), QStringLiteral("Drive 2"));
    }

    void drivesBehindBridgesAndUnknownBusesAreLeftOut()
    {
        TestLab lab(
            {drive(0, "usb-sata"), drive(1, "sata"), drive(2, "usb-nvme"), drive(3, "other"), drive(4, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        QCOMPARE(map->diskCount, 5u);
        QCOMPARE(numbersOf(map), QList<int>({1, 4}));
        QCOMPARE(map->indexMap[0], 1u);
        QCOMPARE(map->indexMap[1], 4u);
        QCOMPARE(map->indexMap[2], 0xFFFFFFFFu);
    }

    void aDriveThatFailsSmartIsLeftOut()
    {
        LabDrive broken = drive(1, "sata");
        broken.failCommands << QStringLiteral("ata:B0");
        TestLab lab({drive(0, "sata"), broken});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        QCOMPARE(numbersOf(map), QList<int>({0}));
    }

    void removingADriveBeforeTheCurrentOneOnlyCorrectsTheIndex()
    {
        TestLab both({drive(0, "sata"), drive(1, "sata")});
        both.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        QCOMPARE(map->currentDiskNumber, 1);

        TestLab onlyOne({drive(1, "sata")}, 1);
        onlyOne.install();
        SignalLog log(map);
        map->refreshDiskMap();
        QCOMPARE(log.events, QStringList({"num"}));
        QCOMPARE(map->disks.size(), 1);
        QCOMPARE(map->currentIndex, 0u);
        QCOMPARE(map->currentDiskNumber, 1);
    }

    void removingTheCurrentDriveMakesTheFirstOneCurrent()
    {
        TestLab three({drive(0, "sata"), drive(1, "sata"), drive(2, "nvme")});
        three.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(2);

        TestLab rest({drive(0, "sata"), drive(1, "sata")});
        rest.install();
        SignalLog log(map);
        map->refreshDiskMap();
        QCOMPARE(log.events, QStringList({"current", "num"}));
        QCOMPARE(map->currentIndex, 0u);
        QCOMPARE(map->currentDiskNumber, 0);
    }

    void noDriveLeftKeepsTheOldCurrentAndTellsOnlyTheCount()
    {
        TestLab one({drive(3, "sata")}, 3);
        one.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();

        tarnwelltest::installEmptyLab();
        SignalLog log(map);
        map->refreshDiskMap();
        QCOMPARE(log.events, QStringList({"num"}));
        QVERIFY(map->disks.isEmpty());
        QVERIFY(map->currentDisk() == nullptr);
        QVERIFY(!map->currentTarget().isValid());
        QCOMPARE(map->currentDiskNumber, 3);
    }

    void aFailedListingKeepsEverythingAndEmitsNothing()
    {
        TestLab lab({drive(0, "sata"), drive(1, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();

        // No system disk can be determined: the listing fails.
        ostra::setBackendForTesting(std::make_unique<ostra::NullBackend>());
        ostra::resetSystemDiskForTesting();
        SignalLog log(map);
        // The line is a diagnostic one: shown with the program's --verbose.
        enableVerboseLog();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^读取磁盘信息失败 errcode:-\\d+$")));
        map->refreshDiskMap();
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.events.isEmpty());
        QCOMPARE(numbersOf(map), QList<int>({0, 1}));
    }

    void setCurrentIndexOutOfRangeDoesNothing()
    {
        TestLab lab(tarnwelltest::sataDrives(3));
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        SignalLog log(map);
        map->setCurrentIndex(5);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(map->currentIndex, 1u);
        map->setCurrentIndex(1);
        QCOMPARE(log.events, QStringList({"current"}));
    }

    void theTargetOfATaskIsACopyOfTheCurrentDrive()
    {
        TestLab lab({drive(0, "sata"), drive(5, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        const DiskTarget target = map->currentTarget();
        QCOMPARE(target.diskNumber, 5);
        QCOMPARE(target.diskPath, QByteArray("\\\\.\\PHYSICALDRIVE5"));
        QCOMPARE(target.busType, int(BUS_NVME));
        QCOMPARE(target.systemDiskNumber, 0);
    }

    void refreshesDuringATaskWaitForItsEnd()
    {
        TestLab two(tarnwelltest::sataDrives(2));
        two.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();

        map->setRefreshHeld(true);
        TestLab one(tarnwelltest::sataDrives(1));
        one.install();
        SignalLog log(map);
        map->refreshDiskMap();
        map->refreshDiskMap();
        QVERIFY(log.events.isEmpty());
        QCOMPARE(map->disks.size(), 2);
        QVERIFY(map->isRefreshPending());

        map->setRefreshHeld(false);
        QVERIFY(log.events.isEmpty()); // runs from the event loop, after the releasing slot
        QTRY_COMPARE(log.events, QStringList({"num"}));
        QCOMPARE(map->disks.size(), 1);
        QVERIFY(!map->isRefreshPending());
    }

    void drivesDeniedForLackOfRightsAreCounted()
    {
        tarnwelltest::installDeniedDrives();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        QVERIFY(map->disks.isEmpty());
        QCOMPARE(map->deniedCount(), 2);

        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        map->refreshDiskMap();
        QCOMPARE(map->deniedCount(), 0);
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "registry_test.moc"
