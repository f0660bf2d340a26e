/* SPDX-License-Identifier: GPL-3.0-or-later */
// The one main window: title bar, disk selector, menu and the stack of pages, the no-disk panel
// in their place while no drive is present, and the tray it can be minimised to.
#pragma once

#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTimer;
class updateWidget;
class DeviceMonitor;
class MaskWidget;
class aboutUsWidget;
class mainDiskSelectBar;
class mainMenuBar;
class mainTitleBar;
class noDiskWidget;
class wComboBoxItems;
class diskInfoWidget;
class historyWidget;
class DriveHistory;

class mainWidget : public QWidget {
    Q_OBJECT

public:
    explicit mainWidget(QWidget *parent = nullptr);

    // The window's size as designed; a screen with less free room gets a smaller window whose
    // content scrolls.
    static constexpr QSize kDesignSize{1082, 722};
    // Where the window goes on a screen whose free area is `available`: the design size cut to the
    // free area, moved from `current` only as far as it takes to lie wholly inside it.
    static QRect fittedGeometry(const QSize &design, const QRect &current, const QRect &available);

    // The drop-down list's height for n drives: rows of 50 pixels, at most five of them.
    static int dropDownHeight(int diskCount);
    // Whether a Windows device-change message (WM_DEVICECHANGE) announces an arrival or removal.
    static bool isDeviceArrivalOrRemoval(unsigned message, quintptr wParam);
    // The lab file the library runs on instead of real drives, or an empty string.
    static QString labFile();

    // Whether the desktop shows tray icons (QSystemTrayIcon::isSystemTrayAvailable()); a test puts
    // its own answer in, an empty function restores the real one.
    static bool trayAvailable();
    static void setTrayCheckForTesting(std::function<bool()> check);

    // The tools hidden by default: the secure-erase menu entry and the update page's firmware
    // section (the start option --all-tools).
    void showAllTools();

    // Started at login (--tray): the tray icon only, the window on its activation; the window
    // when the desktop shows no tray.
    void startInTray();

    // Ends the program the way a session end or SIGTERM asks: a running benchmark or migration is
    // stopped, a secure erase (which the drive cannot break off) runs to its end, and
    // sigQuitReady() follows once no task and no worker is left (start-up connects it to quit).
    void quitWhenIdle();

signals:
    void sigQuitReady();

public slots:
    void diskNumChange();
    void aboutUsShow();
    void closeTheWidget();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onTrayIconShowMain();

protected:
    // Every way of closing (the title bar, Alt+F4, the taskbar, the session) is refused while a
    // task runs.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    // Sizes and places the window after the free area of its screen (fittedGeometry()).
    void fitToScreen();
    void createTray();
    // The drive history: a reading after each refresh, the notices, the history window.
    void setUpHistory(diskInfoWidget *overview);
    void refuseWhileTaskRuns();
    void stopRunningTask();
    void quitIfIdle();

    mainTitleBar *titleBar;
    mainDiskSelectBar *diskSelectBar;
    mainMenuBar *menuBar;
    MaskWidget *mask;
    noDiskWidget *noDisk;
    wComboBoxItems *comboBoxItems;
    aboutUsWidget *aboutUs;
    QStackedWidget *stackedWidget;
    QScrollArea *scroller;
    QWidget *canvas;
    bool placed = false;
    bool screenWatched = false;
    QLabel *labBadge = nullptr;
    DeviceMonitor *deviceMonitor;
    updateWidget *updatePage = nullptr;
    // Set when the registry's current drive changed and cleared from the event loop, so that a
    // refresh that lost the shown drive goes back to the overview and any other keeps the page.
    bool currentDiskReplaced = false;
    int shownDiskNumber = -1; // the registry's current drive number as last announced
    bool quitting = false;
    QTimer *quitPoll = nullptr;

    DriveHistory *history = nullptr;
    historyWidget *historyWindow = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *quitAction = nullptr;
};
