// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/secureerase.h"

#include <string>

// Used by both the probe and the erase, so they address the same disk. The system disk number is
// no part of the record; runSecureErase() passes it in the options.
core::Disk eraseDisk(const DiskTarget &target)
{
    core::Disk disk;
    disk.number = target.diskNumber;
    disk.path = target.diskPath.toStdString();
    disk.size = target.diskSize;
    disk.busType = target.busType;
    disk.model = target.model.toStdString();
    disk.serial = target.serial.toStdString();
    return disk;
}

EraseRefusal probeErase(const DiskTarget &target)
{
    return core::probeErase(eraseDisk(target)).refusal;
}

QString systemDiskEraseText()
{
    return QStringLiteral("系统盘不能进行安全擦除");
}

EraseResult runSecureErase(const DiskTarget &target, const std::function<void(const char *)> &step,
                           const std::function<void(int)> &percent)
{
    core::EraseOptions options;
    options.systemDiskNumber = target.systemDiskNumber;
    std::string phase;
    const core::EraseResult done = core::runErase(eraseDisk(target), options, [&](const core::Progress &p) {
        // Progress may arrive many times within one phase; step is told only when the name
        // changes.
        if (p.phase != phase) {
            phase = p.phase;
            if (step) {
                // The pointer leads into the local phase string and holds until the next change,
                // so a step that keeps the name must copy it.
                step(phase.c_str());
            }
        }
        // A total of 0 means no measurable progress and would divide by zero. 3 of 8 is reported
        // as 37, rounded down.
        if (percent && p.total != 0) {
            percent(static_cast<int>(p.done * 100 / p.total));
        }
    });
    EraseResult result;
    result.outcome = done.outcome;
    result.refusal = done.refusal;
    result.method = done.method;
    result.failedExport = QString::fromStdString(done.failedExport);
    result.busyPartition = QString::fromLocal8Bit(done.busyPartition.c_str());
    result.passwordLeftSet = done.passwordLeftSet;
    result.sanitizePercent = done.sanitizePercent;
    return result;
}
