// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString findDataDir(const QString &programDir)
{
    const QDir dir(programDir);
    const QStringList candidates{dir.absolutePath(), dir.absoluteFilePath(QStringLiteral("../share/tarnwell"))};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("smart_config.json")))) {
            return QDir::cleanPath(candidate);
        }
    }
    return QString();
}

QString findBenchmarkChild(const QString &programDir)
{
    const QDir dir(programDir);
    const QStringList candidates{dir.absoluteFilePath(QStringLiteral("diskspd/diskspd")),
                                 dir.absoluteFilePath(QStringLiteral("../libexec/tarnwell/diskspd"))};
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            return QDir::cleanPath(candidate);
        }
    }
    return QString();
}
