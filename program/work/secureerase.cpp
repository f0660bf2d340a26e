// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/secureerase.h"

#include <QCoreApplication>
#include <string>

// Adapts the core's erase check and erase run to Qt callers. Both entry points put the system
// disk's number into the core's options, so the core itself decides whether to refuse. A run turns
// the core's progress reports into step and percent callbacks, then copies the core's result field
// by field into one with Qt strings.
QString systemDiskEraseText()
{
    return QCoreApplication::translate("work", "系统盘不能进行安全擦除");
}

core::EraseCheck checkSecureErase(const core::Disk &disk, int systemDiskNumber)
{
    core::EraseOptions options;
    options.systemDiskNumber = systemDiskNumber;
    return core::checkErase(disk, options);
}

EraseResult runSecureErase(const core::Disk &disk, int systemDiskNumber, const std::function<void(const char *)> &step,
                           const std::function<void(int)> &percent)
{
    core::EraseOptions options;
    options.systemDiskNumber = systemDiskNumber;
    std::string phase;
    const core::EraseResult done = core::runErase(disk, options, [&](const core::Progress &p) {
        // Reports that repeat the phase reach step once. Its pointer goes into phase, which the
        // next phase overwrites, so a receiver must copy text it keeps.
        if (p.phase != phase) {
            phase = p.phase;
            if (step) {
                step(phase.c_str());
            }
        }
        // A total of 0 would divide by zero. The division rounds down: 1 of 3 gives 33.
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
    result.otherNamespace = done.otherNamespace;
    result.otherNamespaceIsSystem = done.otherNamespaceIsSystem;
    result.passwordLeftSet = done.passwordLeftSet;
    result.sanitizePercent = done.sanitizePercent;
    return result;
}
