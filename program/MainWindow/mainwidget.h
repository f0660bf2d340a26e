// The one main window: title bar, disk selector, menu and the stack of pages, the no-disk panel
// in their place while no drive is present, and the tray it can be minimised to.
#pragma once

#include <QSystemTrayIcon>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class DeviceMonitor;
class MaskWidget;
class aboutUsWidget;
class mainDiskSelectBar;
class mainMenuBar;
class mainTitleBar;
class noDiskWidget;
class wComboBoxItems;

class mainWidget : public QWidget {
    Q_OBJECT

public:
    explicit mainWidget(QWidget *parent = nullptr);

    // The drop-down list's height for n drives: rows of 50 pixels, at most five of them.
    static int dropDownHeight(int diskCount);
    // Whether a Windows device-change message (WM_DEVICECHANGE) announces an arrival or removal.
    static bool isDeviceArrivalOrRemoval(unsigned message, quintptr wParam);
    // The lab file the library runs on instead of real drives, or an empty string.
    static QString labFile();

public slots:
    void diskNumChange();
    void aboutUsShow();
    void closeTheWidget();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onTrayIconShowMain();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    void createTray();

    mainTitleBar *titleBar;
    mainDiskSelectBar *diskSelectBar;
    mainMenuBar *menuBar;
    MaskWidget *mask;
    noDiskWidget *noDisk;
    wComboBoxItems *comboBoxItems;
    aboutUsWidget *aboutUs;
    QStackedWidget *stackedWidget;
    QLabel *labBadge = nullptr;
    DeviceMonitor *deviceMonitor;

    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *quitAction = nullptr;
};
