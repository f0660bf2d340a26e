// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "locale_rules.h"
#include "platform.h"
#include "platform/datadir.h"

namespace cli {

namespace {

QString programDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

bool engineAvailable()
{
    return true;
}

QDir engineDataDir()
{
    const QString dataDir = findDataDir(programDir());
    return QDir(dataDir.isEmpty() ? programDir() : dataDir);
}

// The S.M.A.R.T. configurations are looked up as the program looks up its data; the working
// directory is the fall-back, as for the program.
std::string platform::dataFilePath(const char *name)
{
    const QString dataDir = findDataDir(programDir());
    if (dataDir.isEmpty()) {
        return std::string("./") + name;
    }
    return QFile::encodeName(QDir(dataDir).filePath(QString::fromLatin1(name))).toStdString();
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
