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
