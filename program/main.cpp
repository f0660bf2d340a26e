// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnwell: start-up. Picks the interface language from the system locale, installs the
// translation, the codec and the fonts, reads the options, builds the main window and runs the
// event loop.
#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLocale>
#include <QTextCodec>
#include <QTimer>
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
// "first-paint" (with the drives listed by then), wait for the start-up refresh to end ("all-read"
// with the milliseconds since the paint), then time N refreshes of the registry from the call to
// the last drive's record ("refresh-ms" and the figures) while a 5 ms timer records how late its
// ticks come ("stall-ms": the longest lateness of each refresh, the GUI thread's longest stall)
// and quit. Used by bench/startup.
class StartupProbe : public QObject {
public:
    StartupProbe(QWidget *window, int refreshes, FILE *out) : window_(window), refreshes_(refreshes), out_(out)
    {
        window->installEventFilter(this);
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(kTickMs);
        connect(&ticker_, &QTimer::timeout, this, [this]() {
            const double elapsed = static_cast<double>(tick_.nsecsElapsed()) / 1e6;
            tick_.restart();
            worstStall_ = qMax(worstStall_, elapsed - kTickMs);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                this, [this]() { firstPaint(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr int kTickMs = 5;

    void firstPaint()
    {
        std::fprintf(out_, "first-paint disks=%d\n", GlobalMap::instance()->disks.size());
        std::fflush(out_);
        sincePaint_.start();
        GlobalMap *map = GlobalMap::instance();
        connect(map, &GlobalMap::sigRefreshingChange, this, [this](bool refreshing) {
            if (!refreshing) {
                QMetaObject::invokeMethod(
                    this, [this]() { refreshEnded(); }, Qt::QueuedConnection);
            }
        });
        if (!map->isRefreshing()) {
            refreshEnded();
        }
    }

    void refreshEnded()
    {
        if (!startupDone_) {
            startupDone_ = true;
            std::fprintf(out_, "all-read %.3f disks=%d\n", static_cast<double>(sincePaint_.nsecsElapsed()) / 1e6,
                         GlobalMap::instance()->disks.size());
            std::fflush(out_);
        } else {
            ticker_.stop();
            figures_ << QString::number(static_cast<double>(timer_.nsecsElapsed()) / 1e6, 'f', 3);
            stalls_ << QString::number(worstStall_, 'f', 3);
        }
        if (figures_.size() == refreshes_) {
            std::fprintf(out_, "refresh-ms %s\n", qPrintable(figures_.join(QLatin1Char(' '))));
            std::fprintf(out_, "stall-ms %s\n", qPrintable(stalls_.join(QLatin1Char(' '))));
            std::fflush(out_);
            QCoreApplication::quit();
            return;
        }
        worstStall_ = 0;
        tick_.start();
        ticker_.start();
        timer_.start();
        GlobalMap::instance()->refreshDiskMap();
    }

    QWidget *window_;
    int refreshes_;
    FILE *out_;
    bool painted_ = false;
    bool startupDone_ = false;
    QElapsedTimer sincePaint_;
    QElapsedTimer timer_;
    QElapsedTimer tick_;
    QTimer ticker_;
    double worstStall_ = 0;
    QStringList figures_;
    QStringList stalls_;
};

const QCommandLineOption kAllTools(QStringLiteral("all-tools"),
                                   QStringLiteral("Also show the secure-erase page in the menu and the firmware "
                                                  "section on the update page."));
const QCommandLineOption kVerbose(QStringLiteral("verbose"),
                                  QStringLiteral("Print the program's and the device library's diagnostic lines "
                                                 "on standard error (the debug lines of the logging category "
                                                 "tarnwell)."));

const QCommandLineOption kTray(QStringLiteral("tray"),
                               QStringLiteral("Start in the tray (as at login) and tell of drives that get worse; "
                                              "the window opens from the tray icon."));

void describeOptions(QCommandLineParser &options)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    options.setApplicationDescription(QStringLiteral("SSD toolbox for the desktop"));
    options.addHelpOption();
    options.addVersionOption();
    options.addOption(kAllTools);
    options.addOption(kVerbose);
    options.addOption(kTray);
}

// --help and --version are answered without the window system, which a terminal without a
// display lacks: the same parser over a QCoreApplication prints and exits.
void answerWithoutDisplay(int argc, char *argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") {
            break;
        }
        asked = asked || arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
                arg == "--version";
    }
    if (!asked) {
        return;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    describeOptions(options);
    // The window system's own options (-platform, -display ...) are not known here.
    options.parse(app.arguments());
    if (options.isSet(QStringLiteral("help-all"))) {
        options.process(app); // prints the help with Qt's options and exits
    }
    if (options.isSet(QStringLiteral("help"))) {
        options.showHelp(0);
    }
    if (options.isSet(QStringLiteral("version"))) {
        options.showVersion();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    answerWithoutDisplay(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QCommandLineParser options;
    describeOptions(options);
    const QCommandLineOption &allTools = kAllTools;
    const QCommandLineOption &verbose = kVerbose;
    options.process(app);
    if (options.isSet(verbose)) {
        enableVerboseLog();
    }
    routeLibraryLog();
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
    QTranslator qtTranslator; // Qt's own dialogs and buttons in the same language
    if (loadQtTranslations(qtTranslator, localeString)) {
        QApplication::installTranslator(&qtTranslator);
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
        probe = std::make_unique<StartupProbe>(&window, probeRefreshes, stdout);
    }
    if (options.isSet(kTray)) {
        window.startInTray();
    } else {
        window.show();
    }
    return app.exec();
}
