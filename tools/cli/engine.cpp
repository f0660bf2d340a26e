#include "engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "locale_rules.h"
#include "platform/datadir.h"

namespace cli {

QDir engineDataDir()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString dataDir = findDataDir(QFileInfo(exe).absolutePath());
    return QDir(dataDir.isEmpty() ? QFileInfo(exe).absolutePath() : dataDir);
}

void engineDiagnosticsOnlyWhenVerbose(const Options &options)
{
    if (options.verbose) {
        return;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
}

void installProgramTranslation()
{
    static QTranslator translator;
    if (translator.load(engineDataDir().filePath(translationFileForLocale(QLocale::system().name())))) {
        QCoreApplication::installTranslator(&translator);
    }
}

} // namespace cli
