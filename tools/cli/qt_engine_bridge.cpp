// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the commands that still drive the program's QtCore engines (bench, clone): their
// message handler and the program's translation. The rest of tarnwell-cli is free of Qt; this
// file goes once those commands run the core's flows.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "engine.h"
#include "locale_rules.h"

namespace cli {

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
    const QString dataDir = QFile::decodeName(engineDataDir().c_str());
    if (translator.load(dataDir + QLatin1Char('/') + translationFileForLocale(QLocale::system().name()))) {
        QCoreApplication::installTranslator(&translator);
    }
}

} // namespace cli
