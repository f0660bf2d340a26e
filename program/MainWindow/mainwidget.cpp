// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/mainwidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QWindow>

#include "debuglog.h"
#include "MainWindow/aboutuswidget.h"
#include "MainWindow/boxshadow.h"
#include "MainWindow/diskinfowidget.h"
#include "MainWindow/historywidget.h"
#include "MainWindow/keyboardfocus.h"
#include "MainWindow/maindiskselectbar.h"
#include "MainWindow/mainmenubar.h"
#include "MainWindow/maintitlebar.h"
#include "MainWindow/maskwidget.h"
#include "MainWindow/moretoolswidget.h"
#include "MainWindow/mywidget.h"
#include "MainWindow/nodiskwidget.h"
#include "MainWindow/wcomboboxitems.h"
#include "MainWindow/wmessagedialog.h"
#include "PerformanceTest/performancetestwidget.h"
#include "SecureEraseWidget/secureerasewidget.h"
#include "Smart/smartwidget.h"
#include "SysInfoWidget/sysinfowidget.h"
#include "SysMigration/migrationwidget.h"
#include "globalmap.h"
#include "platform/datadir.h"
#include "platform/devicemonitor.h"
#include "trace.h"
#include "update/updatewidget.h"
#include "work/desktopnotifications.h"
#include "work/drivehistory.h"
#include "work/work.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr unsigned kWmDeviceChange = 0x0219;
constexpr quintptr kDbtDeviceArrival = 0x8000;
constexpr quintptr kDbtDeviceRemoveComplete = 0x8004;
// The about panel hangs under the title bar's link, its pointer under the link's middle.
constexpr int kAboutPanelX = 923 - aboutUsWidget::kTriangleX - 7;
constexpr int kAboutPanelY = 34;

std::function<bool()> &trayCheck()
{
    static std::function<bool()> check;
    return check;
}

// No task holds the lock and no worker is left: one that is still finishing (deleting its files,
// ending its child) counts until it has joined its thread and gone.
bool idle()
{
    return !myWidget::taskRunning() && work::liveCount() == 0;
}

} // namespace

mainWidget::mainWidget(QWidget *parent) : QWidget(parent)
{
    qCDebug(lcTarnwell) << "mainWidget";
    TW_TRACE("MainWindow/mainwidget", "mainWidget::mainWidget");
    setWindowIcon(QIcon(QStringLiteral(":/zelIcon1.png")));
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("mainWidget"));
    resize(kDesignSize);
    setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 1);\n"));
    setWindowTitle(tr("Tarnwell"));

    // Every part of the window sits on a canvas of the fixed size, shown through a scroll area that
    // fills the window: where the screen has room for the whole canvas no scroll bar shows, where
    // it has not the window takes the room there is and the canvas scrolls (fitToScreen()).
    scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("windowScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport "
                                           "{background: transparent;}"));
    scroller->setGeometry(rect());
    canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("windowCanvas"));
    canvas->setFixedSize(kDesignSize);
    scroller->setWidget(canvas);

    diskSelectBar = new mainDiskSelectBar(canvas);
    diskSelectBar->move(1, 55);
    titleBar = new mainTitleBar(canvas);
    titleBar->move(1, 1);
    menuBar = new mainMenuBar(canvas);
    menuBar->move(1, 105);
    mask = new MaskWidget(this);
    mask->setDialogNames(QStringList{QStringLiteral("ZelMsg")});
    mask->hide();
    noDisk = new noDiskWidget(canvas);
    noDisk->move(203, 105);
    noDisk->hide();
    comboBoxItems = new wComboBoxItems(canvas);
    comboBoxItems->move(11, 105);
    comboBoxItems->hide();
    aboutUs = new aboutUsWidget(canvas);
    aboutUs->move(kAboutPanelX, kAboutPanelY);
    auto *shadow = new QGraphicsDropShadowEffect(aboutUs);
    parseBoxShadow(QStringLiteral("box-shadow: 0px 0px 4px rgba(0, 0, 0, 102);"), shadow);
    aboutUs->setGraphicsEffect(shadow);
    aboutUs->hide();

    new KeyboardFocus(this);
    // A control reached with the keyboard is scrolled into view where the window scrolls.
    scroller->setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != nullptr && canvas->isAncestorOf(now)) {
            scroller->ensureWidgetVisible(now, 0, 0);
        }
    });

    stackedWidget = new QStackedWidget(canvas);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setGeometry(193, 105, 888, 616);
    stackedWidget->setStyleSheet(QStringLiteral("border-bottom-right-radius:10px;"));

    // Built in this order; stacked in the order of the menu modes.
    auto *overview = new diskInfoWidget(stackedWidget);
    auto *migration = new MigrationWidget(stackedWidget);
    auto *erase = new secureEraseWidget(stackedWidget);
    updatePage = new updateWidget(stackedWidget);
    auto *smart = new smartWidget(stackedWidget);
    auto *performance = new PerformanceTestWidget(stackedWidget);
    // The child lives beside the program in a build tree and under libexec when installed.
    const QString benchmarkChild = findBenchmarkChild(QCoreApplication::applicationDirPath());
    if (!benchmarkChild.isEmpty()) {
        BenchmarkSettings benchmark;
        benchmark.program = benchmarkChild;
        performance->setBenchmarkSettings(benchmark);
    }
    auto *moreTools = new moreToolsWidget(stackedWidget);
    auto *sysInfo = new sysInfoWidget(stackedWidget);
    for (QWidget *page :
         {static_cast<QWidget *>(overview), static_cast<QWidget *>(sysInfo), static_cast<QWidget *>(smart),
          static_cast<QWidget *>(performance), static_cast<QWidget *>(erase), static_cast<QWidget *>(migration),
          static_cast<QWidget *>(moreTools), static_cast<QWidget *>(updatePage)}) {
        stackedWidget->addWidget(page);
    }
    stackedWidget->setCurrentIndex(0);
    stackedWidget->hide();
    setUpHistory(overview);

    GlobalMap *map = GlobalMap::instance();
    connect(titleBar, &mainTitleBar::sigMinBtClicked, this, &QWidget::showMinimized);
    connect(titleBar, &mainTitleBar::sigCloseBtClicked, this, &mainWidget::closeTheWidget);
    connect(titleBar, &mainTitleBar::sigAboutUsBtClicked, this, &mainWidget::aboutUsShow);
    connect(map, &GlobalMap::sigCurrentDiskChange, this, [this]() {
        // A refresh that lost the current drive says so right before its count; the mark lasts
        // until the event loop runs again, so a choice in the selector does not leave it behind.
        // The same drive re-selected, or its record arriving, replaces nothing.
        const int number = GlobalMap::instance()->currentDiskNumber;
        if (number == shownDiskNumber) {
            return;
        }
        shownDiskNumber = number;
        currentDiskReplaced = true;
        QTimer::singleShot(0, this, [this]() { currentDiskReplaced = false; });
    });
    connect(map, &GlobalMap::sigDiskNumChange, this, &mainWidget::diskNumChange);
    // Until the first drive is listed the panel says the drives are being read, then what it found.
    connect(map, &GlobalMap::sigRefreshingChange, this, [this]() {
        if (GlobalMap::instance()->disks.isEmpty()) {
            diskNumChange();
        }
    });
    connect(map, &GlobalMap::sigDiskNumChange, comboBoxItems, &wComboBoxItems::refreshDisks);
    connect(diskSelectBar, &mainDiskSelectBar::sigItemsShow, comboBoxItems, &QWidget::show);
    connect(diskSelectBar, &mainDiskSelectBar::sigItemsHide, comboBoxItems, &QWidget::hide);
    connect(comboBoxItems, &wComboBoxItems::sigCheckedItemChange, diskSelectBar,
            &mainDiskSelectBar::sigCheckedItemChange);
    connect(menuBar, &mainMenuBar::sigMenuBtClicked, stackedWidget, &QStackedWidget::setCurrentIndex);

    // Disks arriving or leaving refresh the registry (held back while a long task runs).
    deviceMonitor = new DeviceMonitor(this);
    connect(deviceMonitor, &DeviceMonitor::diskArrived, map, &GlobalMap::refreshDiskMap);
    connect(deviceMonitor, &DeviceMonitor::diskRemoved, map, &GlobalMap::refreshDiskMap);
    connect(deviceMonitor, &DeviceMonitor::labFileChanged, map, &GlobalMap::refreshDiskMap);

    const QString lab = labFile();
    if (!lab.isEmpty()) {
        // Edits of the lab file are drives arriving and leaving.
        deviceMonitor->watchLabFile(lab);
        // Simulated drives must never be taken for real ones.
        setWindowTitle(tr("Tarnwell") + QStringLiteral(" - ") + tr("虚拟实验室（模拟磁盘）：%1").arg(lab));
        labBadge = new QLabel(tr("虚拟实验室 · 模拟磁盘"), titleBar);
        labBadge->setObjectName(QStringLiteral("labBadge"));
        labBadge->setGeometry(230, 11, 240, 22);
        labBadge->setAlignment(Qt::AlignCenter);
        labBadge->setToolTip(lab);
        labBadge->setStyleSheet(QStringLiteral("border-radius: 5px;background-color: #FE635F;color: #FFFFFF;"
                                               "font-size: 12px;font-weight: bold;"));
        labBadge->show();
    }

    // The about panel closes with Esc or a click anywhere else.
    qApp->installEventFilter(this);
    // A session that ends (logout, shutdown) while a task runs: the task is stopped and the
    // program ends after it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        if (!idle()) {
            connect(this, &mainWidget::sigQuitReady, qApp, &QCoreApplication::quit, Qt::UniqueConnection);
            quitWhenIdle();
        }
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this]() {
        if (idle()) {
            return;
        }
        // Quit came from elsewhere while a task ran: stop it and let it end before main returns.
        quitting = true;
        stopRunningTask();
        QEventLoop wait;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &wait, [&wait]() {
            if (idle()) {
                wait.quit();
            }
        });
        poll.start(50);
        wait.exec();
    });

    update();
    map->refreshDiskMap();
    if (stackedWidget->isHidden() && noDisk->isHidden()) {
        // The listing failed, so the registry said nothing: show the state it holds (no drive).
        diskNumChange();
    }
}

QString mainWidget::labFile()
{
    const QByteArray lab = qgetenv("TARNWELL_LAB");
    if (lab.isEmpty()) {
        return QString();
    }
    return QFileInfo(QString::fromLocal8Bit(lab)).absoluteFilePath();
}

QRect mainWidget::fittedGeometry(const QSize &design, const QRect &current, const QRect &available)
{
    if (!available.isValid()) {
        return QRect(current.topLeft(), design);
    }
    const QSize size = design.boundedTo(available.size());
    // Moved only as far as needed to lie wholly inside the free area.
    const int x = qBound(available.left(), current.x(), available.right() + 1 - size.width());
    const int y = qBound(available.top(), current.y(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

void mainWidget::fitToScreen()
{
    const QScreen *screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame the window system draws around the window (none for the program's frameless one)
    // has to fit as well.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // Cut one way, the window is wider (or higher) by the scroll bar where there is room, so that
    // the other way needs none.
    QSize design = kDesignSize.grownBy(margins);
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    const bool cutHeight = design.height() > available.height();
    const bool cutWidth = design.width() > available.width();
    if (cutHeight) {
        design.rwidth() += bar;
    }
    if (cutWidth) {
        design.rheight() += bar;
    }
    QRect current = frame;
    if (!placed) {
        // First shown: in the middle of the free area.
        current = QRect(available.center() - QPoint(design.width() / 2, design.height() / 2), design);
    }
    const QRect fitted = fittedGeometry(design, current, available).marginsRemoved(margins);
    if (fitted != inner) {
        setGeometry(fitted);
    }
}

int mainWidget::dropDownHeight(int diskCount)
{
    return diskCount < 6 ? diskCount * 50 : 250;
}

bool mainWidget::isDeviceArrivalOrRemoval(unsigned message, quintptr wParam)
{
    return message == kWmDeviceChange && (wParam == kDbtDeviceArrival || wParam == kDbtDeviceRemoveComplete);
}

bool mainWidget::trayAvailable()
{
    if (trayCheck()) {
        return trayCheck()();
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void mainWidget::setTrayCheckForTesting(std::function<bool()> check)
{
    trayCheck() = std::move(check);
}

void mainWidget::showAllTools()
{
    menuBar->setAllTools(true);
    updatePage->enableFirmwareSection();
}

void mainWidget::diskNumChange()
{
    GlobalMap *map = GlobalMap::instance();
    const int n = map->disks.size();
    // The page stays when the drive it shows is still there.
    const bool keepPage = !stackedWidget->isHidden() && !currentDiskReplaced;
    currentDiskReplaced = false;
    comboBoxItems->hide();
    if (n == 0) {
        stackedWidget->hide();
        noDisk->setDeniedDrives(map->deniedCount());
        noDisk->setReading(map->isRefreshing());
        noDisk->show();
        menuBar->setDiskPresent(false);
        return;
    }
    stackedWidget->show();
    menuBar->setDiskPresent(true, keepPage);
    noDisk->hide();
    if (n > 2) {
        comboBoxItems->resize(386, dropDownHeight(n));
        comboBoxItems->raise();
    }
}

void mainWidget::aboutUsShow()
{
    if (aboutUs->isHidden()) {
        aboutUs->raise();
        aboutUs->show();
    } else {
        aboutUs->hide();
    }
}

void mainWidget::setUpHistory(diskInfoWidget *overview)
{
    bool writable = false;
    const QString path = DriveHistory::defaultPath(!labFile().isEmpty(), &writable);
    history = new DriveHistory(path, writable, this);
    // Made when first asked for.
    connect(overview, &diskInfoWidget::sigShowHistory, this, [this]() {
        if (historyWindow == nullptr) {
            // A window of its own that goes with the main one.
            historyWindow = new historyWidget(history, this);
            historyWindow->setWindowFlag(Qt::Window);
            historyWindow->setAttribute(Qt::WA_QuitOnClose, false);
        }
        historyWindow->show();
        historyWindow->raise();
        historyWindow->showCurrentDrive();
    });
    // After each refresh, a reading of every identified drive, and the notices of what got worse.
    connect(GlobalMap::instance(), &GlobalMap::sigRefreshingChange, this, [this](bool refreshing) {
        if (refreshing) {
            return;
        }
        const GlobalMap *map = GlobalMap::instance();
        std::vector<core::History::Entry> entries;
        QVector<QPair<QString, QString>> names;
        for (int i = 0; i < map->disks.size(); ++i) {
            const CachedDisk &d = map->disks[i];
            if (d.state != DiskReadState::Read || d.identity.empty()) {
                continue;
            }
            const QString model = QString::fromLatin1(d.basicInfo.identifyInfo.mn).trimmed();
            entries.push_back({d.identity, model.toStdString(),
                               QString::fromLatin1(d.basicInfo.identifyInfo.sn).trimmed().toStdString(), d.reading,
                               d.lastSelfTest});
            names.append({QString::fromStdString(d.identity),
                          tr("物理磁盘%1（%2）").arg(map->diskInfoAt(i).diskNumber).arg(model)});
        }
        history->refreshed(std::move(entries), std::move(names));
    });
    connect(history, &DriveHistory::sigNotices, this, [this](const QVector<HistoryNotice> &notices) {
        for (const HistoryNotice &n : notices) {
            const QString body = DriveHistory::eventText(n.event);
            if (!desktopnotifications::notify(tr("Tarnwell：%1").arg(n.drive), body) && trayIcon != nullptr) {
                trayIcon->showMessage(n.drive, body, QSystemTrayIcon::Warning);
            }
        }
    });
    // A reading every five minutes, as the metrics timer takes them, so that the tray can tell of a
    // drive that gets worse while nobody looks; a held refresh (a benchmark, erase or migration runs) waits as any
    // other.
    auto *every = new QTimer(this);
    every->setInterval(5 * 60 * 1000);
    connect(every, &QTimer::timeout, GlobalMap::instance(), &GlobalMap::refreshDiskMap);
    every->start();
    connect(history, &DriveHistory::sigProblem, this,
            [](const QString &text) { qCWarning(lcTarnwell).noquote() << text; });
}

void mainWidget::startInTray()
{
    if (!trayAvailable()) {
        show();
        return;
    }
    createTray();
    trayIcon->setVisible(true);
}

void mainWidget::createTray()
{
    if (trayIcon != nullptr) {
        return;
    }
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setIcon(QIcon(QStringLiteral(":/zelIcon1.png")));
    trayIcon->setToolTip(QStringLiteral("Tarnwell"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &mainWidget::onTrayIconActivated);

    showAction = new QAction(QObject::tr("显示"), this);
    quitAction = new QAction(QObject::tr("退出"), this);
    for (QAction *action : {showAction, quitAction}) {
        QFont font = action->font();
        font.setPointSize(10);
        action->setFont(font);
    }
    connect(showAction, &QAction::triggered, this, &mainWidget::onTrayIconShowMain);
    connect(quitAction, &QAction::triggered, this, [this]() {
        if (myWidget::taskRunning()) {
            onTrayIconShowMain();
            refuseWhileTaskRuns();
            return;
        }
        QCoreApplication::quit();
    });

    // The menu's own look; the window's style sheet (and with it every text's weight) stays.
    trayMenu = new QMenu(this);
    trayMenu->setStyleSheet(
        QStringLiteral("border: 0px;font-size: 14px;font-weight: bold;line-height: 14px;color: rgba(0, 0, 0, 1);"));
    trayMenu->addAction(showAction);
    trayMenu->addAction(quitAction);
    trayIcon->setContextMenu(trayMenu);
}

void mainWidget::refuseWhileTaskRuns()
{
    wMessageDialog refusal(this);
    refusal.setText(tr("有其他任务正在进行中，当前窗口无法关闭"), 0);
    refusal.exec();
}

void mainWidget::closeTheWidget()
{
    if (myWidget::taskRunning()) {
        refuseWhileTaskRuns();
        return;
    }
    if (!trayAvailable()) {
        // Hidden without a tray, the window could never be brought back.
        wMessageDialog question(this);
        question.setText(tr("没有可用的系统托盘。退出程序？"), 1);
        question.exec();
        if (question.isConfirmed()) {
            close();
        }
        return;
    }
    wMessageDialog question(this);
    question.setText(tr("最小化到系统托盘？"), 1);
    question.exec();
    if (question.isConfirmed()) {
        createTray();
        trayIcon->setVisible(true);
        hide();
        trayIcon->showMessage(tr("Tarnwell"), tr("已最小化到系统托盘"), QIcon(QStringLiteral(":/zelIcon1.png")), 500);
        return;
    }
    qCDebug(lcTarnwell) << "取消键按下";
    close();
}

void mainWidget::closeEvent(QCloseEvent *event)
{
    if (myWidget::taskRunning()) {
        event->ignore();
        // Ending anyway (SIGTERM, the session): the task is being stopped, no question.
        if (!quitting) {
            refuseWhileTaskRuns();
        }
        return;
    }
    if (trayIcon != nullptr) {
        trayIcon->setVisible(false);
    }
    event->accept();
}

void mainWidget::stopRunningTask()
{
    // The benchmark and the migration stop at their pages' stop buttons; a secure erase runs in
    // the drive and ends by itself.
    if (auto *performance = stackedWidget->findChild<PerformanceTestWidget *>();
        performance != nullptr && performance->isTestRunning()) {
        if (auto *button = performance->findChild<QPushButton *>(QStringLiteral("pushButton"))) {
            button->click();
        }
    }
    if (auto *migration = stackedWidget->findChild<MigrationWidget *>();
        migration != nullptr && migration->isMigrating()) {
        migration->startMigrationBtClicked();
    }
}

void mainWidget::quitWhenIdle()
{
    quitting = true;
    stopRunningTask();
    if (quitPoll == nullptr) {
        quitPoll = new QTimer(this);
        connect(quitPoll, &QTimer::timeout, this, &mainWidget::quitIfIdle);
        quitPoll->start(50);
    }
    quitIfIdle();
}

void mainWidget::quitIfIdle()
{
    if (idle()) {
        quitPoll->stop();
        emit sigQuitReady();
    }
}

bool mainWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!aboutUs->isHidden() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            widget->window() == this) {
            aboutUs->hide();
            return true;
        }
        // A press outside the panel closes it; the title bar's link toggles it by itself. Judged by
        // where the press is, as the filter also sees it on each parent it propagates to.
        if (event->type() == QEvent::MouseButtonPress && widget->window() == this) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            const auto *link = titleBar->findChild<QWidget *>(QStringLiteral("aboutUsBt"));
            const bool onLink = link != nullptr && link->rect().contains(link->mapFromGlobal(global));
            if (!aboutUs->rect().contains(aboutUs->mapFromGlobal(global)) && !onLink) {
                aboutUs->hide();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void mainWidget::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        onTrayIconShowMain();
    }
}

void mainWidget::onTrayIconShowMain()
{
    show();
    if (trayIcon != nullptr) {
        trayIcon->setVisible(false);
    }
}

void mainWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        fitToScreen();
        placed = true;
        if (!screenWatched && windowHandle() != nullptr) {
            // Moved to another screen, or a panel that takes room: fitted again.
            screenWatched = true;
            connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *screen) {
                if (screen != nullptr) {
                    connect(screen, &QScreen::availableGeometryChanged, this, &mainWidget::fitToScreen,
                            Qt::UniqueConnection);
                }
                fitToScreen();
            });
            if (QScreen *screen = windowHandle()->screen()) {
                connect(screen, &QScreen::availableGeometryChanged, this, &mainWidget::fitToScreen,
                        Qt::UniqueConnection);
            }
        }
    }
}

void mainWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scroller->setGeometry(rect());
}

void mainWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#FFFFFF")));
    painter.setPen(QColor(QStringLiteral("#E4E4E4")));
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 10, 10);
    QWidget::paintEvent(event);
}

bool mainWidget::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const MSG *msg = static_cast<const MSG *>(message);
        if (isDeviceArrivalOrRemoval(msg->message, static_cast<quintptr>(msg->wParam))) {
            GlobalMap::instance()->refreshDiskMap();
        }
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}
