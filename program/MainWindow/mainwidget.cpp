#include "MainWindow/mainwidget.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>

#include "MainWindow/aboutuswidget.h"
#include "MainWindow/boxshadow.h"
#include "MainWindow/diskinfowidget.h"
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

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr unsigned kWmDeviceChange = 0x0219;
constexpr quintptr kDbtDeviceArrival = 0x8000;
constexpr quintptr kDbtDeviceRemoveComplete = 0x8004;

} // namespace

mainWidget::mainWidget(QWidget *parent) : QWidget(parent)
{
    qDebug() << "mainWidget";
    TW_TRACE("MainWindow/mainwidget", "mainWidget::mainWidget");
    setWindowIcon(QIcon(QStringLiteral(":/zelIcon1.png")));
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("mainWidget"));
    resize(1082, 722);
    setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 1);\n"));
    setWindowTitle(tr("Tarnwell"));

    diskSelectBar = new mainDiskSelectBar(this);
    diskSelectBar->move(1, 55);
    titleBar = new mainTitleBar(this);
    titleBar->move(1, 1);
    menuBar = new mainMenuBar(this);
    menuBar->move(1, 105);
    mask = new MaskWidget(this);
    mask->setDialogNames(QStringList{QStringLiteral("ZelMsg")});
    mask->hide();
    noDisk = new noDiskWidget(this);
    noDisk->move(203, 105);
    noDisk->hide();
    comboBoxItems = new wComboBoxItems(this);
    comboBoxItems->move(11, 105);
    comboBoxItems->hide();
    aboutUs = new aboutUsWidget(this);
    aboutUs->setGeometry(800, 34, 260, 210);
    auto *shadow = new QGraphicsDropShadowEffect(aboutUs);
    parseBoxShadow(QStringLiteral("box-shadow: 0px 0px 4px rgba(0, 0, 0, 102);"), shadow);
    aboutUs->setGraphicsEffect(shadow);
    aboutUs->hide();

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setGeometry(193, 105, 888, 616);
    stackedWidget->setStyleSheet(QStringLiteral("border-bottom-right-radius:10px;"));

    // Built in this order; stacked in the order of the menu modes.
    auto *overview = new diskInfoWidget(stackedWidget);
    auto *migration = new MigrationWidget(stackedWidget);
    auto *erase = new secureEraseWidget(stackedWidget);
    auto *updatePage = new updateWidget(stackedWidget);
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

    GlobalMap *map = GlobalMap::instance();
    connect(titleBar, &mainTitleBar::sigMinBtClicked, this, &QWidget::showMinimized);
    connect(titleBar, &mainTitleBar::sigCloseBtClicked, this, &mainWidget::closeTheWidget);
    connect(titleBar, &mainTitleBar::sigAboutUsBtClicked, this, &mainWidget::aboutUsShow);
    connect(map, &GlobalMap::sigDiskNumChange, this, &mainWidget::diskNumChange);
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

    const QString lab = labFile();
    if (!lab.isEmpty()) {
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

int mainWidget::dropDownHeight(int diskCount)
{
    return diskCount < 6 ? diskCount * 50 : 250;
}

bool mainWidget::isDeviceArrivalOrRemoval(unsigned message, quintptr wParam)
{
    return message == kWmDeviceChange && (wParam == kDbtDeviceArrival || wParam == kDbtDeviceRemoveComplete);
}

void mainWidget::diskNumChange()
{
    GlobalMap *map = GlobalMap::instance();
    const int n = map->disks.size();
    comboBoxItems->hide();
    if (n == 0) {
        stackedWidget->hide();
        noDisk->setDeniedDrives(map->deniedCount());
        noDisk->show();
        menuBar->setDiskPresent(false);
        return;
    }
    stackedWidget->show();
    menuBar->setDiskPresent(true);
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
    connect(quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);

    trayMenu = new QMenu(this);
    setStyleSheet(QStringLiteral("border: 0px;font-size: 14px;font-weight: bold;line-height: 14px;color: rgba(0, 0, "
                                 "0, 1);"));
    trayMenu->addAction(showAction);
    trayMenu->addAction(quitAction);
    trayIcon->setContextMenu(trayMenu);
}

void mainWidget::closeTheWidget()
{
    if (myWidget::taskRunning()) {
        wMessageDialog refusal(this);
        refusal.setText(tr("有其他任务正在进行中，当前窗口无法关闭"), 0);
        refusal.exec();
        return;
    }
    wMessageDialog question(this);
    question.setText(tr("最小化到系统托盘？"), 1);
    question.exec();
    if (question.isConfirmed()) {
        createTray();
        trayIcon->setVisible(true);
        hide();
        trayIcon->showMessage(QStringLiteral("应用程序"), QStringLiteral("已最小化到系统托盘"),
                              QIcon(QStringLiteral(":/zelIcon1.png")), 500);
        trayIcon->setVisible(true);
        return;
    }
    qDebug() << "取消键按下";
    close();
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
