/*
 * Finds the first part of a disk that is in use by matching its sysfs entries against the system's
 * tables of mounts and swap areas. busyPartition() resolves the path to a kernel name, lists the
 * disk and its partitions, reads both tables once, and then checks the parts in order. Mounts are
 * matched by device number, swap by name, and holders by the part's own sysfs folder. Nothing is
 * kept between calls, so an answer describes only the moment it was read.
 */
#include "platform/diskbusy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "major:minor" of every mounted file system (the third field of each mountinfo line).
QSet<QByteArray> mountedDevices(const QString &mountInfo)
{
    QSet<QByteArray> devices;
    for (const QByteArray &line : readAll(mountInfo).split('\n')) {
        // A line that begins "36 35 8:2 / /home" gives "8:2". The empty piece after the last
        // newline has a single field and is skipped.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 2) {
            devices.insert(fields.at(2));
        }
    }
    return devices;
}

// The device names ("sda2") in use as swap.
QSet<QString> swapDevices(const QString &swaps)
{
    QSet<QString> names;
    const QList<QByteArray> lines = readAll(swaps).split('\n');
    for (int i = 1; i < lines.size(); ++i) { // the first line is the header
        // The path ends at the first space or tab, whichever pads the column. "/dev/sda2" is
        // stored as "sda2", while a swap file such as "/swapfile" is passed over.
        const QByteArray path = lines.at(i).split(' ').value(0).split('\t').value(0);
        if (path.startsWith("/dev/")) {
            names.insert(QFileInfo(QString::fromUtf8(path)).fileName());
        }
    }
    return names;
}

} // namespace

QString busyPartition(const QString &devicePath, const DiskBusySources &sources)
{
    // Links are followed first, so a link to /dev/sda also gives "sda". A path that does not exist
    // resolves to an empty name and ends at the test below.
    const QString disk = QFileInfo(QFileInfo(devicePath).canonicalFilePath()).fileName();
    const QString diskDir = sources.sysRoot + QStringLiteral("/class/block/") + disk;
    if (disk.isEmpty() || !QFileInfo::exists(diskDir + QStringLiteral("/dev"))) {
        return QString();
    }
    // The disk itself first, then its partitions (the entries that have a "partition" file).
    QStringList parts{disk};
    const QStringList entries = QDir(diskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (QFileInfo::exists(diskDir + QLatin1Char('/') + entry + QStringLiteral("/partition"))) {
            parts << entry;
        }
    }
    const QSet<QByteArray> mounted = mountedDevices(sources.mountInfo);
    const QSet<QString> swap = swapDevices(sources.swaps);
    for (const QString &part : parts) {
        const QString dir = part == disk ? diskDir : diskDir + QLatin1Char('/') + part;
        // The file ends in a newline, which must go before "8:2" can equal the field taken from
        // the mount table.
        const QByteArray dev = readAll(dir + QStringLiteral("/dev")).trimmed();
        const bool held = !QDir(dir + QStringLiteral("/holders")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
        if ((!dev.isEmpty() && mounted.contains(dev)) || swap.contains(part) || held) {
            return part;
        }
    }
    return QString();
}
