// Whether a disk is in use, on a fake sysfs tree with its mount table and swap list.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/diskbusy.h"

namespace {

// Checks which device busyPartition names as in use, with sysfs, the mount table and the swap list
// replaced by files in a temporary folder. Each row gives the two tables and perhaps a held
// partition; partitionsInUse() builds disk sda (8:0) with partitions 8:1 and 8:2 around them,
// points DiskBusySources there and compares the name, empty meaning free. This helper creates
// parent folders first, so files can be written in any order.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure this leaves only the helper: the failure is recorded, but the calling test goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class DiskBusyTest : public QObject {
    Q_OBJECT

private slots:
    void partitionsInUse_data()
    {
        QTest::addColumn<QByteArray>("mountinfo");
        QTest::addColumn<QByteArray>("swaps");
        QTest::addColumn<QString>("holder"); // a partition held by another device
        QTest::addColumn<QString>("busy");

        // The third field is the device's major:minor number; 259:2 matches none of sda's, so this
        // mount alone leaves the disk free.
        const QByteArray rootOnOtherDisk = "22 1 259:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw\n";
        const QByteArray swapHeader = "Filename\tType\tSize\tUsed\tPriority\n";
        QTest::newRow("free") << rootOnOtherDisk << swapHeader << QString() << QString();
        QTest::newRow("second partition mounted") << rootOnOtherDisk + "40 22 8:2 / /data rw - ext4 /dev/sda2 rw\n"
                                                  << swapHeader << QString() << "sda2";
        // 8:0 is the disk's own number, so the answer is the disk's name, not a partition's.
        QTest::newRow("whole disk mounted") << rootOnOtherDisk + "41 22 8:0 / /mnt rw - ext4 /dev/sda rw\n"
                                            << swapHeader << QString() << "sda";
        // Swap entries carry a device path and no number, so this row is matched by name.
        QTest::newRow("swap") << rootOnOtherDisk << swapHeader + "/dev/sda1 partition\t1048572\t0\t-2\n"
                              << QString() << "sda1";
        // Neither table mentions sda here; only the entry in sda2's holders folder makes it busy.
        QTest::newRow("held by device mapper") << rootOnOtherDisk << swapHeader << "sda2"
                                               << "sda2";
        // Same minor number on another major: not this disk.
        QTest::newRow("other disk's 8:16") << rootOnOtherDisk + "42 22 8:16 / /b rw - ext4 /dev/sdb rw\n"
                                           << swapHeader << QString() << QString();
    }

    void partitionsInUse()
    {
        QFETCH(QByteArray, mountinfo);
        QFETCH(QByteArray, swaps);
        QFETCH(QString, holder);
        QFETCH(QString, busy);
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("sys/class/block/sda"));
        write(disk + QStringLiteral("/dev"), "8:0\n");
        for (int p = 1; p <= 2; ++p) {
            write(disk + QStringLiteral("/sda%1/partition").arg(p), QByteArray::number(p) + "\n");
            write(disk + QStringLiteral("/sda%1/dev").arg(p), "8:" + QByteArray::number(p) + "\n");
            QDir().mkpath(disk + QStringLiteral("/sda%1/holders").arg(p));
        }
        // An empty holders folder means that nothing holds the device.
        QDir().mkpath(disk + QStringLiteral("/holders"));
        QDir().mkpath(disk + QStringLiteral("/queue")); // not a partition
        if (!holder.isEmpty()) {
            write(disk + QLatin1Char('/') + holder + QStringLiteral("/holders/dm-0"), QByteArray());
        }
        write(dir.filePath(QStringLiteral("mountinfo")), mountinfo);
        write(dir.filePath(QStringLiteral("swaps")), swaps);
        write(dir.filePath(QStringLiteral("dev/sda")), QByteArray()); // stands for the device node

        DiskBusySources sources;
        sources.sysRoot = dir.filePath(QStringLiteral("sys"));
        sources.mountInfo = dir.filePath(QStringLiteral("mountinfo"));
        sources.swaps = dir.filePath(QStringLiteral("swaps"));
        // QString compares null and empty as equal, so either passes for a free disk.
        QCOMPARE(busyPartition(dir.filePath(QStringLiteral("dev/sda")), sources), busy);
    }

    void notABlockDevice()
    {
        QTemporaryDir dir;
        DiskBusySources sources;
        sources.sysRoot = dir.filePath(QStringLiteral("sys"));
        // An unknown device and an empty path give the same empty answer as a free disk, so
        // callers cannot tell them apart by the result.
        QCOMPARE(busyPartition(QStringLiteral("/nonexistent/sdz"), sources), QString());
        QCOMPARE(busyPartition(QString(), sources), QString());
    }
};

QTEST_GUILESS_MAIN(DiskBusyTest)
#include "diskbusy_test.moc"
