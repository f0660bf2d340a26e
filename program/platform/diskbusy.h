// Whether a whole disk is in use by the system: a partition of it (or the disk itself) mounted,
// used as swap, or held by another block device (device mapper, RAID). Destructive tasks refuse
// such a disk before they write anything.
#pragma once

#include <QString>

struct DiskBusySources {
    QString sysRoot = QStringLiteral("/sys");
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString swaps = QStringLiteral("/proc/swaps");
};

// The name ("sda2", "nvme0n1p3", or the disk's own) of the first part of the disk at devicePath
// ("/dev/sda") that is in use; empty when none is, or when devicePath names no block device.
QString busyPartition(const QString &devicePath, const DiskBusySources &sources = DiskBusySources());
