// SPDX-License-Identifier: GPL-3.0-or-later
// The disk registry on lab drives: which drives it keeps, which drive stays current across
// refreshes, and the order of its two signals.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "debuglog.h"
#include "globalmap.h"
#include "platform/backend.h"
#include "platform/enumeration.h"
#include "log_bytes.h"
#include "platform/null_backend.h"
#include "program_test_support.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// Records the registry's signals in the order they came.
struct SignalLog {
    // Declared before context, so it is destroyed after it: the connections end first, and no
    // handler can append to a list that is already gone.
    QStringList events;
    QObject context; // ends the connections with the log
    // The handlers capture this, so the log must stay where it was built. Signals sent before the
    // log exists are not in it, and the tests use that: they build it after the setup refresh when
    // the setup's signals are not the matter.
    explicit SignalLog(GlobalMap *map)
    {
        QObject::connect(map, &GlobalMap::sigDiskNumChange, &context, [this]() { events << "num"; });
        QObject::connect(map, &GlobalMap::sigCurrentDiskChange, &context, [this]() { events << "current"; });
    }
};

// Goes through the positions of the list, so a comparison with the result checks the order of the
// drives as well as which ones are there. An empty registry gives an empty list.
QList<int> numbersOf(const GlobalMap *map)
{
    QList<int> numbers;
    for (int i = 0; i < map->disks.size(); ++i) {
        numbers << map->diskInfoAt(i).diskNumber;
    }
    return numbers;
}

// The model text carries the number, so a test can tell from the identity which drive a record was
// read from: number 2 gives "Drive 2".
LabDrive drive(int number, const QString &bus)
{
    LabDrive d;
    d.number = number;
    d.bus = bus;
    d.model = QStringLiteral("Drive %1").arg(number);
    return d;
}

} // namespace

// The tests share one registry, the GlobalMap singleton. Each follows the same path: install a
// lab, refresh, then often install another lab and refresh again to see what the registry makes of
// the difference. A refresh runs inside the call unless setSynchronousForTesting(false) was called
// first; after that, results arrive through the event loop and have to be waited for with the QTRY
// macros.
class RegistryTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each data row. The tests that switch
    // to threaded refreshes or hold the registry's state do not put it back themselves, so later
    // tests depend on this reset.
    void init() { GlobalMap::instance()->resetForTesting(); }

    void firstRefreshMakesTheFirstDriveCurrent()
    {
        // The numbers leave a gap, so position and drive number differ for the second drive:
        // position 1 holds drive 2.
        TestLab lab({drive(0, "sata"), drive(2, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        SignalLog log(map);
        map->refreshDiskMap();
        // The choice of the current drive is announced before the new count, so a receiver of
        // "num" already finds the current drive settled.
        QCOMPARE(log.events, QStringList({"current", "num"}));
        QCOMPARE(numbersOf(map), QList<int>({0, 2}));
        QCOMPARE(map->currentIndex, 0u);
        QCOMPARE(map->currentDiskNumber, 0);
        QCOMPARE(map->diskCount, 2u);
        QCOMPARE(map->systemDiskNumber, 0);
        QCOMPARE(map->disks[1].basicInfo.busType, int(BUS_NVME));
        // The model is a fixed-width field padded with spaces, hence the trimming before the
        // comparison.
        QCOMPARE(QString(map->disks[1].basicInfo.identifyInfo.mn).trimmed(), QStringLiteral("Drive 2"));
    }

    void everyListedDriveIsKept()
    {
        // One drive for each kind of bus the labs use here, including one of the kind "other". The
        // numbers run from 0 without a gap, so that position and number agree in the loop below.
        TestLab lab(
            {drive(0, "usb-sata"), drive(1, "sata"), drive(2, "usb-nvme"), drive(3, "other"), drive(4, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        QCOMPARE(map->diskCount, 5u);
        QCOMPARE(numbersOf(map), QList<int>({0, 1, 2, 3, 4}));
        for (uint i = 0; i < 5; ++i) {
            // indexMap leads from an index to a position in the list; with five drives and no gap
            // each entry equals its own index.
            QCOMPARE(map->indexMap[i], i);
            QCOMPARE(map->disks[int(i)].state, DiskReadState::Read);
        }
        // The first entry after the five drives holds the largest 32-bit value, which marks it as
        // unused and cannot be mistaken for position 0.
        QCOMPARE(map->indexMap[5], 0xFFFFFFFFu);
        // Read through the bridge like any other drive: identity and health.
        QCOMPARE(QString(map->disks[0].basicInfo.identifyInfo.mn).trimmed(), QStringLiteral("Drive 0"));
        QCOMPARE(map->disks[0].health.health, core::Health::Good);
        QCOMPARE(map->disks[1].health.health, core::Health::Good);
    }

    // Every drive of the health lab is listed, with its life, temperature, rating and the reasons.
    void theHealthOfEveryDrive()
    {
        using core::HealthReasonCode;
        TestLab lab(tarnwelltest::healthDrives());
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        // Checked before the table is walked, because the loop below indexes the list by drive
        // number without a range check of its own.
        QCOMPARE(map->disks.size(), int(tarnwelltest::kHealthDriveCount));

        using core::LifeSource;
        using core::SmartVerdict;
        struct Expected {
            int number;
            core::Health health;
            // In percent; -1 where the drive tells no life, which is different from a life of 0.
            int life;
            // In degrees Celsius; -1 where nothing could be read.
            int temperature;
            // Compared as a list, so the order of the reasons counts: the worn SATA drive has to
            // name its sectors first, then the temperature, then the unknown life.
            QList<HealthReasonCode> reasons;
            LifeSource lifeSource;
            SmartVerdict verdict; // SATA: RETURN STATUS (the lab's default: passed); NVMe: its critical warning
        };
        // The two plain SATA drives are another maker's, with no family in the drive database: their
        // attribute 202 tells no life, so they are rated on the rest (the worn one on its
        // reallocated sectors and temperature). The USB-SATA drive's own data names a wear attribute.
        const QList<Expected> table = {
            {tarnwelltest::kHealthySata,
             core::Health::Good,
             -1,
             38,
             {HealthReasonCode::LifeUnknown},
             LifeSource::None,
             SmartVerdict::Passed},
            {tarnwelltest::kWornSata,
             core::Health::Warning,
             -1,
             75,
             {HealthReasonCode::ReallocatedSectors, HealthReasonCode::TemperatureHigh, HealthReasonCode::LifeUnknown},
             LifeSource::None,
             SmartVerdict::Passed},
            {tarnwelltest::kHealthyNvme,
             core::Health::Good,
             97,
             40,
             {},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Passed},
            {tarnwelltest::kNvmeSpare,
             core::Health::Warning,
             97,
             40,
             {HealthReasonCode::SpareBelowThreshold},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Failing},
            {tarnwelltest::kNvmeTemperature,
             core::Health::Warning,
             97,
             85,
             {HealthReasonCode::CriticalTemperature, HealthReasonCode::TemperatureHigh},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Failing},
            {tarnwelltest::kNvmeReliability,
             core::Health::Warning,
             97,
             40,
             {HealthReasonCode::ReliabilityDegraded},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Failing},
            {tarnwelltest::kNvmeReadOnly,
             core::Health::Warning,
             97,
             40,
             {HealthReasonCode::ReadOnly},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Failing},
            {tarnwelltest::kNvmeBackup,
             core::Health::Warning,
             97,
             40,
             {HealthReasonCode::BackupFailed},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Failing},
            {tarnwelltest::kSmartFailing,
             core::Health::Unknown,
             -1,
             -1,
             {HealthReasonCode::SmartUnreadable},
             LifeSource::None,
             SmartVerdict::Unknown},
            {tarnwelltest::kUsbSata,
             core::Health::Good,
             97,
             35,
             {},
             LifeSource::DatabaseAttribute,
             SmartVerdict::Passed},
            {tarnwelltest::kUsbNvme,
             core::Health::Good,
             98,
             35,
             {},
             LifeSource::NvmePercentageUsed,
             SmartVerdict::Passed},
            {tarnwelltest::kUsbSilent,
             core::Health::Unknown,
             -1,
             -1,
             {HealthReasonCode::BridgeNotAnswering},
             LifeSource::None,
             SmartVerdict::Unknown},
        };
        for (const Expected &e : table) {
            // The drive number serves as the position here. That holds as long as the health lab
            // numbers its drives from 0 without a gap, and the first check in the loop body
            // confirms it for each row.
            const CachedDisk &disk = map->disks[e.number];
            // Added to each check, since a failure inside a loop would otherwise not say which
            // drive it was about.
            const QString where = QStringLiteral("drive %1").arg(e.number);
            QVERIFY2(map->diskInfoAt(e.number).diskNumber == e.number, qPrintable(where));
            QVERIFY2(disk.health.health == e.health, qPrintable(where));
            QVERIFY2(disk.health.remainingLife == e.life, qPrintable(where));
            QVERIFY2(disk.health.temperature == e.temperature, qPrintable(where));
            // The reasons are reduced to their codes, so the table needs to state nothing else
            // about them.
            QList<HealthReasonCode> codes;
            for (const core::HealthReason &r : disk.health.reasons) {
                codes << r.code;
            }
            QVERIFY2(codes == e.reasons, qPrintable(where));
            QVERIFY2(disk.health.lifeSource == e.lifeSource, qPrintable(where));
            QVERIFY2(disk.health.verdict == e.verdict, qPrintable(where));
        }
        // What could be read is kept: the identity of the drive whose S.M.A.R.T. read fails, of the
        // USB drives, and the listing's facts of the silent bridge.
        QCOMPARE(QString(map->disks[tarnwelltest::kSmartFailing].basicInfo.identifyInfo.mn).trimmed(),
                 QStringLiteral("Failing SATA"));
        QCOMPARE(QString(map->disks[tarnwelltest::kUsbNvme].basicInfo.identifyInfo.mn).trimmed(),
                 QStringLiteral("USB NVMe"));
        // The silent bridge gives no identity, yet its size below is known: the size comes from
        // the listing, which does not depend on the drive answering.
        QVERIFY(!map->disks[tarnwelltest::kUsbSilent].identityKnown);
        QCOMPARE(map->diskInfoAt(tarnwelltest::kUsbSilent).diskSize, quint64(500107862016ull));
    }

    // Drive 1 starts at position 1 and ends at position 0 once drive 0 is gone. The registry
    // follows the drive by its number, corrects the index from 1 to 0, and sends no "current",
    // because the selected drive is still the same one.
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
        // Built after the first refresh and the selection, so it records just what the removal
        // causes.
        SignalLog log(map);
        map->refreshDiskMap();
        QCOMPARE(log.events, QStringList({"num"}));
        QCOMPARE(map->disks.size(), 1);
        QCOMPARE(map->currentIndex, 0u);
        QCOMPARE(map->currentDiskNumber, 1);
    }

    // The counterpart of the test above: here the selected drive itself, number 2 at position 2,
    // disappears. No position can be carried over, so the choice falls back to position 0, and
    // since that is another drive it is announced, ahead of the count.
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

    // With an empty list there is no drive to fall back to, so no "current" is sent. The number of
    // the last drive stays at 3, which means currentDiskNumber alone does not prove that a drive
    // is present: currentDisk() returning null or an invalid target does.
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
        QVERIFY(!map->currentTarget().valid());
        QCOMPARE(map->currentDiskNumber, 3);
    }

    // A listing that fails is not the same as one that finds no drives: the empty one clears the
    // list and sends "num", the failed one leaves the two drives in place and sends nothing.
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
        // Has to be set before the refresh that logs the line. It is also a check: QtTest fails
        // the test if no matching message comes. The pattern wants a negative code, so
        // "errcode:-5" matches and "errcode:5" does not.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^读取磁盘信息失败 errcode:-\\d+$")));
        map->refreshDiskMap();
        // Logging rules hold for the whole process, so they are cleared here to keep the later
        // tests from running with the verbose log.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.events.isEmpty());
        QCOMPARE(numbersOf(map), QList<int>({0, 1}));
    }

    // The threaded refresh: the listing comes at once, each drive's record as it is read; a drive
    // that answers late is shown as not answering meanwhile and filled in when it answers.
    void aDelayedDriveIsListedFirstAndFilledInLater()
    {
        LabDrive slow = drive(1, "sata");
        // Late past the patience, but read within the wait below: every command of the read (the
        // verdict and the logs too) waits this long.
        slow.moreFaults["answerDelayMs"] = 600;
        TestLab lab({drive(0, "nvme"), slow, drive(2, "sata")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->setSynchronousForTesting(false);
        // 300 ms against a delay of 600 ms: the patience runs out before the slow drive can give
        // its first answer, so the not-answering mark is certain to be due.
        map->setPatience(300);
        QSignalSpy read(map, &GlobalMap::sigDiskRead);
        SignalLog log(map);
        map->refreshDiskMap();
        QVERIFY(map->isRefreshing());
        QVERIFY(map->disks.isEmpty()); // nothing has been read on this thread

        QTRY_COMPARE(numbersOf(map), QList<int>({0, 1, 2}));
        // Just the first two are compared, because by the time the wait returns the records of the
        // quick drives may have added further signals.
        QCOMPARE(log.events.mid(0, 2), QStringList({"current", "num"}));
        // The quick drives on both sides of the slow one are filled in without waiting for it, so
        // the records do not arrive in list order.
        QTRY_VERIFY(map->disks[0].state == DiskReadState::Read && map->disks[2].state == DiskReadState::Read);
        QVERIFY(map->disks[1].state != DiskReadState::Read);
        QVERIFY(!map->targetAt(1).valid()); // no task on a drive not read yet
        QVERIFY(map->targetAt(2).valid());
        // An interim state: the refresh still counts as running, and the same record turns to Read
        // further down when the answer comes.
        QTRY_COMPARE(map->disks[1].state, DiskReadState::NotAnswering);
        QVERIFY(map->isRefreshing());

        // Each command of the slow read takes 600 ms, so 5000 ms leaves room for eight of them.
        QTRY_VERIFY_WITH_TIMEOUT(!map->isRefreshing(), 5000);
        QCOMPARE(map->disks[1].state, DiskReadState::Read);
        QCOMPARE(QString(map->disks[1].basicInfo.identifyInfo.mn).trimmed(), QStringLiteral("Drive 1"));
        QCOMPARE(map->disks[1].health.health, core::Health::Good);
        // A lower bound, as the registry may announce a record more than once on the way.
        QVERIFY(read.count() >= 4); // three records and the not-answering mark
        QCOMPARE(log.events.last(), QStringLiteral("num"));
        QCOMPARE(log.events.count(QStringLiteral("current")), 1 + 1); // the first choice, the record of drive 0
    }

    // A drive read again is announced when a log the S.M.A.R.T. page shows has changed, even when its
    // rating has not, and not when nothing has.
    void aRecordIsAnnouncedWhenALogChanges_data()
    {
        // The three rows give a bus, the log's address and its content before and after. The
        // address is text because it is also the end of the log file's name: "0x04" leads to
        // disk0.log0x04.
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        using namespace tarnwelltest;
        // The two logs differ in the first figure alone, 900 against 901, which leaves the rating
        // as it was.
        QTest::newRow("Device Statistics: an hour on")
            << "sata"
            << "0x04" << deviceStatisticsLog(900, 1000, 2000, 40, 5) << deviceStatisticsLog(901, 1000, 2000, 40, 5);
        // The count of 2 and the 900 are the same in both logs; just the middle figure moves from
        // 0x4000 to 0x8000. Comparing error counts would miss this change.
        QTest::newRow("the error log: as many errors, the newest elsewhere")
            << "sata"
            << "0x03" << extendedErrorLog(2, 0x4000, 900) << extendedErrorLog(2, 0x8000, 900);
        QTest::newRow("the NVMe error log: another entry") << "nvme"
                                                           << "0x01" << nvmeErrorLog({7}) << nvmeErrorLog({8, 7});
    }

    // Three refreshes of one drive: the first fills the record, the second finds the same data and
    // must stay silent, the third finds the rewritten log and must announce the record exactly
    // once.
    void aRecordIsAnnouncedWhenALogChanges()
    {
        QFETCH(QString, bus);
        QFETCH(QString, address);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        LabDrive d = drive(0, bus);
        d.logs[address] = before;
        TestLab lab({d});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->setSynchronousForTesting(false);
        map->refreshDiskMap();
        QTRY_VERIFY(!map->isRefreshing() && map->disks.size() == 1);
        // A copy, not a reference: the later refreshes write to the registry's record, and the
        // comparison at the end needs the values from before.
        const core::HealthView health = map->disks[0].health;
        // Built after the first refresh has ended, so the announcement of the first reading is not
        // counted.
        QSignalSpy read(map, &GlobalMap::sigDiskRead);
        map->refreshDiskMap();
        QTRY_VERIFY(!map->isRefreshing());
        QCOMPARE(read.count(), 0); // read again, unchanged

        // The same drive, its log file rewritten (the lab takes its files in when installed).
        QFile log(QDir(lab.dir()).filePath(QStringLiteral("disk0.log%1").arg(address)));
        // Truncated, so that no tail of the old log is left behind if the new one is shorter.
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(after);
        // Closed before the install, so that the bytes are in the file when the lab takes it in.
        log.close();
        lab.install();
        map->refreshDiskMap();
        QTRY_VERIFY(!map->isRefreshing());
        QCOMPARE(read.count(), 1);
        QVERIFY(map->disks[0].health.reasons == health.reasons); // the rating alone would not tell
        QCOMPARE(map->disks[0].health.health, health.health);
    }

    // The refresh is already under way when the hold is set, so refusing new refreshes would not
    // be enough: the result of the running one must be dropped as well. The list keeps its two
    // drives, the refresh is noted as pending, and it is done again after the release.
    void aTaskStartedDuringAThreadedRefreshKeepsItsList()
    {
        TestLab two(tarnwelltest::sataDrives(2));
        two.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap(); // synchronous: the list the task starts from
        map->setSynchronousForTesting(false);

        LabDrive slow = drive(0, "sata");
        slow.moreFaults["answerDelayMs"] = 500;
        TestLab other({slow});
        other.install();
        map->refreshDiskMap();
        map->setRefreshHeld(true); // a task begins before the refresh has listed anything
        SignalLog log(map);
        // The event loop runs in here, so the thread's result has had its chance to be applied
        // before the checks that it was not.
        QTRY_VERIFY_WITH_TIMEOUT(!map->isRefreshing(), 5000);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(map->disks.size(), 2);
        QVERIFY(map->isRefreshPending());

        map->setRefreshHeld(false);
        // The size is tested first, which keeps the state check on position 0 from passing on the
        // old list of two drives.
        QTRY_VERIFY_WITH_TIMEOUT(map->disks.size() == 1 && map->disks[0].state == DiskReadState::Read, 5000);
        QTRY_VERIFY(!map->isRefreshing());
    }

    // Index 5 is beyond a list of three, so neither the index nor the signals change. Choosing the
    // index that is already current is different: it is valid and sends "current" again.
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

    // The drive sits at position 1 but has number 5, so the checks tell the two apart: the path of
    // the target is built from the number. The target is held by value, and a task working with it
    // does not depend on the registry's list staying the same.
    void theTargetOfATaskIsACopyOfTheCurrentDrive()
    {
        TestLab lab({drive(0, "sata"), drive(5, "nvme")});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        const core::Disk target = map->currentTarget();
        QCOMPARE(target.number, 5);
        QCOMPARE(target.path, std::string("\\\\.\\PHYSICALDRIVE5"));
        QCOMPARE(target.busType, int(BUS_NVME));
    }

    // Here the hold comes before the refreshes are asked for. Both requests leave the list of two
    // drives alone and are remembered as pending; the release answers them with a single "num".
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
        // No "current" appears, because drive 0 was current before and is still in the new list.
        QTRY_COMPARE(log.events, QStringList({"num"}));
        QCOMPARE(map->disks.size(), 1);
        QVERIFY(!map->isRefreshPending());
    }

    // Denied drives are counted but not listed, which lets an empty list be told apart from a
    // machine without drives. The count belongs to the latest refresh and does not add up: it goes
    // from 2 back to 0 once the drives are replaced by a readable one.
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

// Makes an application without a GUI. Its event loop is still needed, for the threaded refreshes
// and for the one that runs after a hold is released.
QTEST_GUILESS_MAIN(RegistryTest)
#include "registry_test.moc"
