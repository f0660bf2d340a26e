// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnwell: start-up. Picks the interface language from the system locale, installs the
// translation, the codec and the fonts, reads the options, builds the main window and runs the
// event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLocale>
#include <QTextCodec>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "debuglog.h"
#include "MainWindow/mainwidget.h"
#include "globalmap.h"
#include "locale_rules.h"
#include "platform/datadir.h"
#include "platform/quitsignals.h"
#include "tarnwell_version.h"

#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

// Every file the program reads is addressed relative to the working directory: make it the folder
// that holds the data files, wherever the program was started from.
void enterDataDir()
{
    const QString dataDir = findDataDir(QCoreApplication::applicationDirPath());
    if (dataDir.isEmpty()) {
        qCDebug(lcTarnwell) << "no data folder beside" << QCoreApplication::applicationDirPath();
        return;
    }
    QDir::setCurrent(dataDir);
}

void installFonts()
{
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral("./Font/SourceHanSansCN-Regular.ttf"));
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral("./Font/SourceHanSansCN-Bold.ttf"));
    if (regular == -1 || bold == -1) {
        return;
    }
    const QStringList regularFamilies = QFontDatabase::applicationFontFamilies(regular);
    const QStringList boldFamilies = QFontDatabase::applicationFontFamilies(bold);
    if (regularFamilies.isEmpty() || boldFamilies.isEmpty()) {
        return;
    }
    qCDebug(lcTarnwell) << regularFamilies.first() << boldFamilies.first();
    // Debian's files are collections of the typeface in every CJK variant; the simplified Chinese
    // one draws the program's texts with the glyph shapes they are written in.
    QString family = regularFamilies.first();
    for (const QString &candidate : regularFamilies) {
        if (candidate.endsWith(QLatin1String(" SC"))) {
            family = candidate;
            break;
        }
    }
    QApplication::setFont(QFont(family, -1, -1, false));
}

// TARNWELL_STARTUP_PROBE=N (documented in the manual page): once the window has first been painted, print
// "first-paint", time N refreshes of the registry ("refresh-ms" and the figures) and quit. Used by
// bench/startup.
class StartupProbe : public QObject {
public:
    StartupProbe(QWidget *window, int refreshes, FILE *out) : window_(window), refreshes_(refreshes), out_(out)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                this, [this]() { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::fprintf(out_, "first-paint disks=%d\n", GlobalMap::instance()->disks.size());
        std::fflush(out_);
        QStringList figures;
        for (int i = 0; i < refreshes_; ++i) {
            QElapsedTimer timer;
            timer.start();
            GlobalMap::instance()->refreshDiskMap();
            figures << QString::number(static_cast<double>(timer.nsecsElapsed()) / 1e6, 'f', 3);
        }
        std::fprintf(out_, "refresh-ms %s\n", qPrintable(figures.join(QLatin1Char(' '))));
        std::fflush(out_);
        QCoreApplication::quit();
    }

    QWidget *window_;
    int refreshes_;
    FILE *out_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("SSD toolbox for the desktop"));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption allTools(QStringLiteral("all-tools"),
                                      QStringLiteral("Also show the secure-erase page in the menu and the firmware "
                                                     "section on the update page."));
    options.addOption(allTools);
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Print the program's and the device library's diagnostic lines "
                       "on standard error (the debug lines of the logging category tarnwell)."));
    options.addOption(verbose);
    options.process(app);
    if (options.isSet(verbose)) {
        enableVerboseLog();
    }
    routeLibraryLog();
    FILE *out = separateLibraryOutput(options.isSet(verbose));
#ifdef TARNWELL_HAVE_RESOURCES
    tarnwellInitResources();
#endif
    enterDataDir();

    QTranslator translator;
    const QString localeString = QLocale::system().name();
    qCDebug(lcTarnwell).noquote() << "localeString=" + localeString;
    if (translator.load(translationFileForLocale(localeString))) {
        QApplication::installTranslator(&translator);
    }
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));

    installFonts();

    mainWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    if (options.isSet(allTools)) {
        window.showAllTools();
    }
    // Asked to end from outside: a running task is stopped and has ended before the program does.
    QObject::connect(&window, &mainWidget::sigQuitReady, &app, &QCoreApplication::quit);
    routeQuitSignals(&window, [&window]() { window.quitWhenIdle(); });
    std::unique_ptr<StartupProbe> probe;
    const int probeRefreshes = qEnvironmentVariableIntValue("TARNWELL_STARTUP_PROBE");
    if (probeRefreshes > 0) {
        probe = std::make_unique<StartupProbe>(&window, probeRefreshes, out);
    }
    window.show();
    return app.exec();
}
