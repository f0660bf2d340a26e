// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "benchmark_flow.h"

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
    const QString dir = QDir(programDir).absolutePath();
    return QFile::decodeName(QByteArray::fromStdString(core::bench::findChild(QFile::encodeName(dir).toStdString())));
}
