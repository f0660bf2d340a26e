// SPDX-License-Identifier: GPL-3.0-or-later
// The lab file watched while the program runs: an edit in place and a replacement by rename each
// refresh the registry once, which then lists the drives as the file now has them.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "globalmap.h"
#include "platform/devicemonitor.h"
#include "program_test_support.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

QList<int> numbersOf(const GlobalMap *map)
{
    QList<int> numbers;
    for (int i = 0; i < map->disks.size(); ++i) {
        numbers << map->diskInfoAt(i).diskNumber;
    }
    return numbers;
}

// The lab file of other as the text of lab's file: the images stay where lab keeps them.
QByteArray labText(const TestLab &other)
{
    QFile f(other.labFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class LabWatchTest : public QObject {
    Q_OBJECT

private slots:
    void init() { GlobalMap::instance()->resetForTesting(); }

    void editsOfTheLabFileRefreshTheRegistry()
    {
        TestLab lab(tarnwelltest::sataDrives(2));
        tarnwelltest::loadRegistry(lab);
        GlobalMap *map = GlobalMap::instance();
        QCOMPARE(numbersOf(map), QList<int>({0, 1}));

        DeviceMonitor monitor(nullptr, DeviceMonitor::Source::Kernel);
        monitor.watchLabFile(lab.labFile());
        connect(&monitor, &DeviceMonitor::labFileChanged, map, &GlobalMap::refreshDiskMap);
        QSignalSpy changed(&monitor, &DeviceMonitor::labFileChanged);

        // Written in place: a third drive arrives (its image is made in the lab's folder).
        const TestLab three(tarnwelltest::sataDrives(3));
        {
            QFile f(lab.labFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(labText(three));
        }
        QTRY_COMPARE(numbersOf(map), QList<int>({0, 1, 2}));
        QCOMPARE(changed.count(), 1);

        // Replaced by a rename, as editors save: drive 1 leaves; and the new file is watched too.
        const TestLab one(tarnwelltest::sataDrives(1));
        const QString fresh = lab.dir() + QStringLiteral("/lab.json.new");
        {
            QFile f(fresh);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(labText(one));
        }
        QVERIFY(QDir().rename(lab.labFile() + QString(), lab.labFile() + QStringLiteral(".old")));
        QVERIFY(QDir().rename(fresh, lab.labFile()));
        QTRY_COMPARE(numbersOf(map), QList<int>({0}));

        {
            QFile f(lab.labFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(labText(three));
        }
        QTRY_COMPARE(numbersOf(map), QList<int>({0, 1, 2}));
    }
};

QTEST_GUILESS_MAIN(LabWatchTest)
#include "labwatch_test.moc"
