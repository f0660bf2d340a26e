// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over the registry: the no-disk panel and the page stack, the drop-down list's
// size, device events, close while a task runs and the tray question, the lab marker, and the
// language rules of start-up.
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <QtTest>

#include "MainWindow/mainmenubar.h"
#include "MainWindow/maintitlebar.h"
#include "MainWindow/mainwidget.h"
#include "MainWindow/menubt.h"
#include "MainWindow/mywidget.h"
#include "MainWindow/nodiskwidget.h"
#include "MainWindow/wcomboboxitems.h"
#include "SysMigration/migrationwidget.h"
#include "globalmap.h"
#include "locale_rules.h"
#include "platform/backend.h"
#include "platform/devicemonitor.h"
#include "platform/enumeration.h"
#include "platform/null_backend.h"
#include "program_test_support.h"

using tarnwelltest::TestLab;

namespace {

// Puts a rectangle into the log and failure texts as position and size: QRect(99, 27, 1082, 693)
// becomes "(99,27 1082x693)".
QString toText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Returns the numbers of the menu entries that are not hidden, in menu order, so a test can
// compare the whole menu at once. It asks isHidden() and not isVisible(): several tests never show
// their window, and isVisible() is false for a child of an unshown window. The expected lists hold
// enum values as text, so renumbering the modes changes them.
QStringList visibleMenuEntries(mainWidget &window)
{
    QStringList entries;
    auto *menu = window.findChild<mainMenuBar *>();
    // Steps through the modes as integers, which needs them to be consecutive from diskInfoMode to
    // updateMode, with a button for each; the pointer is used without a null check.
    for (int m = diskInfoMode; m <= updateMode; ++m) {
        menuBt *button = menu->button(static_cast<menuBtMode_E>(m));
        if (!button->isHidden()) {
            entries << QString::number(m);
        }
    }
    return entries;
}

} // namespace

// The tests share process-wide state: the registry singleton, the task flag, the tray check and
// the environment. Widgets are found by class or by object name, so renaming an object such as
// "stackedWidget" or "SnLab" still compiles and fails only when the tests run.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. A failed
    // QVERIFY returns from its test at once, which can leave a task marked as running or the lab
    // variable set, so the cleaning up is done here and not at the end of the tests.
    void init()
    {
        GlobalMap::instance()->resetForTesting();
        myWidget::setTaskRunning(false);
        qunsetenv("TARNWELL_LAB");
        // With a tray reported as present, closing asks the tray question even on a platform
        // without one, such as offscreen. The test for a missing tray puts its own answer over
        // this one.
        mainWidget::setTrayCheckForTesting([]() { return true; });
    }

    // Runs once after the last test and puts an empty check in place of the lambda from init().
    void cleanupTestCase() { mainWidget::setTrayCheckForTesting({}); }

    void noDriveShowsThePanelUntilADriveArrives()
    {
        // The drives are put in place before the window is built, because the window takes its
        // first state from them.
        tarnwelltest::installEmptyLab();
        mainWidget window;
        window.show();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        auto *panel = window.findChild<noDiskWidget *>();
        QVERIFY(stack->isHidden());
        QVERIFY(!panel->isHidden());
        // The label about missing rights belongs to drives that are found but refused; with no
        // drive at all it stays hidden.
        QVERIFY(panel->findChild<QLabel *>(QStringLiteral("rightsLab"))->isHidden());
        QCOMPARE(visibleMenuEntries(window), QStringList({"0"}));

        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        // The signal is emitted by hand in place of a real device event. Installing the lab does
        // not tell the window anything. The checks follow without running the event loop, so the
        // listing and the switch of panels have to finish inside the emit; a queued connection
        // would fail here.
        emit window.findChild<DeviceMonitor *>()->diskArrived(QStringLiteral("sdb"));
        QVERIFY(!stack->isHidden());
        QVERIFY(panel->isHidden());
        QCOMPARE(stack->currentIndex(), 0);
        // Entry 4, secure erase, is the only one missing: it stays hidden until showAllTools() is
        // called.
        QCOMPARE(visibleMenuEntries(window), QStringList({"0", "1", "2", "3", "5", "6", "7"}));

        // Another page, then the drive leaves: back to the panel, the overview entry selected.
        window.findChild<mainMenuBar *>()->button(sysInfoMode)->click();
        QCOMPARE(stack->currentIndex(), 1);
        tarnwelltest::installEmptyLab();
        emit window.findChild<DeviceMonitor *>()->diskRemoved(QStringLiteral("sdb"));
        QVERIFY(stack->isHidden());
        // The page is reset even though the stack is hidden, so that a drive arriving later opens
        // on the overview and not on the page that was left.
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(window.findChild<mainMenuBar *>()->button(diskInfoMode)->isSelected());
    }

    void aFailedListingAtStartShowsThePanel()
    {
        // Without a system disk the listing fails and the registry emits nothing.
        ostra::setBackendForTesting(std::make_unique<ostra::NullBackend>());
        ostra::resetSystemDiskForTesting();
        // As no signal comes from the registry, the window has to reach the no-disk state during
        // its own construction. It is not shown and no events are processed before the checks.
        mainWidget window;
        QVERIFY(window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->isHidden());
        QVERIFY(!window.findChild<noDiskWidget *>()->isHidden());
        QCOMPARE(visibleMenuEntries(window), QStringList({"0"}));
    }

    void drivesWithoutRightsAreExplained()
    {
        tarnwelltest::installDeniedDrives();
        mainWidget window;
        auto *rights = window.findChild<noDiskWidget *>()->findChild<QLabel *>(QStringLiteral("rightsLab"));
        QVERIFY(!rights->isHidden());
        // Only the helper's name and the digit 2 are looked for, so the rest of the sentence may
        // be reworded freely.
        QVERIFY2(rights->text().contains(QStringLiteral("tarnwell-pkexec")), qPrintable(rights->text()));
        QVERIFY(rights->text().contains(QLatin1Char('2')));
    }

    // The list grows by 50 pixels for each drive and stops at five: 3 drives give 150, 5 give 250,
    // and 7 still give 250. The width does not depend on the number of drives.
    void dropDownListSize_data()
    {
        QTest::addColumn<int>("drives");
        QTest::addColumn<QSize>("size");
        QTest::newRow("three") << 3 << QSize(386, 150);
        QTest::newRow("five") << 5 << QSize(386, 250);
        QTest::newRow("seven") << 7 << QSize(386, 250);
    }

    void dropDownListSize()
    {
        QFETCH(int, drives);
        QFETCH(QSize, size);
        TestLab lab(tarnwelltest::sataDrives(drives));
        lab.install();
        mainWidget window;
        auto *list = window.findChild<wComboBoxItems *>();
        QCOMPARE(list->size(), size);
        // Size and position are already set while the list is closed, so they can be checked
        // without opening it. The position is relative to the list's parent widget.
        QVERIFY(list->isHidden());
        QCOMPARE(list->pos(), QPoint(11, 105));
    }

    void closeIsRefusedWhileATaskRunsThenAsksAboutTheTray()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        mainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The return value says whether the change was accepted; with no other task running the
        // start must succeed.
        QVERIFY(myWidget::setTaskRunning(true));
        QString seen;
        // The answer has to be arranged before the call that opens the dialog: closeTheWidget()
        // comes back only when the dialog has been dealt with, and the next line already reads the
        // text it showed.
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        window.closeTheWidget();
        QVERIFY2(seen.contains(QStringLiteral("有其他任务正在进行中，当前窗口无法关闭")), qPrintable(seen));
        // The dialog was answered with yes and the window still stays, so this message is a
        // refusal and not a question.
        QVERIFY(window.isVisible());

        QVERIFY(myWidget::setTaskRunning(false));
        // Style sheet and one label's font are kept from before the trip to the tray, to be
        // compared after the window has come back.
        const QString styleBefore = window.styleSheet();
        auto *serial = window.findChild<QLabel *>(QStringLiteral("SnLab"));
        QVERIFY(serial != nullptr);
        const QFont fontBefore = serial->font();
        // The same call now leads to another dialog, since the task has ended. Yes hides the
        // window into the tray, while no, further down, closes it.
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        window.closeTheWidget();
        QVERIFY2(seen.contains(QStringLiteral("最小化到系统托盘？")), qPrintable(seen));
        QVERIFY(!window.isVisible());
        auto *tray = window.findChild<QSystemTrayIcon *>();
        QVERIFY(tray != nullptr);
        QVERIFY(tray->isVisible());

        // A double click must leave the window hidden; only the single click, Trigger, brings it
        // back and takes the icon away again.
        window.onTrayIconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!window.isVisible());
        window.onTrayIconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        QVERIFY(!tray->isVisible());
        // Back from the tray the texts look as before: the tray menu's bold style is its own.
        QCOMPARE(window.styleSheet(), styleBefore);
        QCOMPARE(serial->font(), fontBefore);
        QVERIFY(!serial->font().bold());

        // Cancelling the question closes the window; the tray is created only once.
        tarnwelltest::answerNextDialog(false);
        window.closeTheWidget();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.findChildren<QSystemTrayIcon *>().size(), 1);
    }

    void withoutATrayCloseAsksWhetherToQuit()
    {
        mainWidget::setTrayCheckForTesting([]() { return false; });
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        mainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString seen;
        // Here no means stay, unlike the tray question, where no closes the window. Without a
        // tray, yes is the answer that closes it.
        tarnwelltest::answerNextDialog(false, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        window.closeTheWidget();
        QVERIFY2(seen.contains(QStringLiteral("没有可用的系统托盘")), qPrintable(seen));
        QVERIFY(!seen.contains(QStringLiteral("最小化到系统托盘？")));
        QVERIFY(window.isVisible());

        tarnwelltest::answerNextDialog(true);
        window.closeTheWidget();
        QVERIFY(!window.isVisible());
        // Closed, not hidden into a tray that is not there.
        QVERIFY(window.findChild<QSystemTrayIcon *>() == nullptr);

        // A task still refuses first.
        window.show();
        // The tray check still answers false at this point, so this shows that the running task is
        // looked at before the tray.
        QVERIFY(myWidget::setTaskRunning(true));
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        window.closeTheWidget();
        QVERIFY2(seen.contains(QStringLiteral("有其他任务正在进行中，当前窗口无法关闭")), qPrintable(seen));
        QVERIFY(window.isVisible());
        QVERIFY(myWidget::setTaskRunning(false));
    }

    void aRefreshKeepsThePageWhileTheDriveStays()
    {
        TestLab lab(tarnwelltest::sataDrives(2));
        lab.install();
        mainWidget window;
        window.show();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        auto *menu = window.findChild<mainMenuBar *>();
        GlobalMap *map = GlobalMap::instance();
        // The second of two drives is made current, so that the smaller lab at the end of the test
        // takes away exactly the drive being shown.
        map->setCurrentIndex(1);
        // Lets anything queued by the change of drive run before the click; otherwise a late
        // return to the overview could be taken for an effect of the refresh.
        QCoreApplication::processEvents();
        menu->button(performanceTestMode)->click();
        QCOMPARE(stack->currentIndex(), int(performanceTestMode));

        // A device event, and the refresh held back during a task and run at its end.
        map->refreshDiskMap();
        QCOMPARE(stack->currentIndex(), int(performanceTestMode));
        QVERIFY(myWidget::setTaskRunning(true));
        map->refreshDiskMap();
        QVERIFY(myWidget::setTaskRunning(false));
        // The spy is created after the task has ended and still has to see the signal. This works
        // because the held refresh runs later from the event loop, which wait() turns; if
        // setTaskRunning(false) refreshed within the call, the signal would be missed and the wait
        // would run out after 5 seconds.
        QSignalSpy refreshed(map, &GlobalMap::sigDiskNumChange);
        QVERIFY(refreshed.wait(5000));
        QCOMPARE(stack->currentIndex(), int(performanceTestMode));
        QVERIFY(menu->button(performanceTestMode)->isSelected());

        // The shown drive leaves: back to the overview of the drive now current.
        TestLab one(tarnwelltest::sataDrives(1));
        one.install();
        // No task is running now, so the refresh takes effect within the call and the page can be
        // checked on the next line. Index 1 no longer exists, which moves the current drive.
        map->refreshDiskMap();
        QCOMPARE(stack->currentIndex(), int(diskInfoMode));
        QVERIFY(menu->button(diskInfoMode)->isSelected());
    }

    void allToolsShowsTheHiddenOnes()
    {
        // A drive of the maker's, which the firmware section is for.
        QList<tarnwelltest::LabDrive> drives = tarnwelltest::sataDrives(1);
        drives[0].model = QStringLiteral("VT-SSD 256G");
        TestLab lab(drives);
        lab.install();
        mainWidget shipped;
        auto *menu = shipped.findChild<mainMenuBar *>();
        QVERIFY(menu->button(secureEraseMode)->isHidden());
        QVERIFY(shipped.findChild<QWidget *>(QStringLiteral("updateFwBt"))->isHidden());

        // A second window beside the first: showAllTools() is called on this one only, after the
        // first was checked as it is without the call.
        mainWidget all;
        all.showAllTools();
        QCOMPARE(visibleMenuEntries(all), QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
        QVERIFY(!all.findChild<QWidget *>(QStringLiteral("updateFwBt"))->isHidden());
        // Still only while a drive is there.
        tarnwelltest::installEmptyLab();
        GlobalMap::instance()->refreshDiskMap();
        QCOMPARE(visibleMenuEntries(all), QStringList({"0"}));
    }

    void theMigrationWarningSpeaksOfLinux_data()
    {
        QTest::addColumn<QString>("translation");
        // The names are relative and have no suffix. QTranslator::load() looks for them from the
        // working directory and also tries them with .qm added, so the test must be started where
        // the translations folder is.
        QTest::newRow("Chinese") << "translations/lang_Chinese";
        QTest::newRow("Korean") << "translations/lang_Korean";
        QTest::newRow("English") << "translations/lang_English";
    }

    void theMigrationWarningSpeaksOfLinux()
    {
        QFETCH(QString, translation);
        QTranslator translator;
        QVERIFY(translator.load(translation));
        // The translator is installed before the page is built, because the page's texts are
        // looked up when it is created.
        QCoreApplication::installTranslator(&translator);
        QString warning;
        {
            // The page lives only in this block. Its text is copied out, and the page is gone
            // before the translator is removed, so the language change cannot touch the text under
            // test.
            MigrationWidget page;
            warning = page.findChild<QLabel *>(QStringLiteral("label_4"))->text();
        }
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(warning.contains(QStringLiteral("Linux")), qPrintable(warning));
        // Both words are needed, as neither contains the other: a text saying "Win10" would pass a
        // search for "Windows".
        for (const char *windowsOnly : {"Win10", "Windows"}) {
            QVERIFY2(!warning.contains(QLatin1String(windowsOnly)), qPrintable(warning));
        }
    }

    void aSecondTaskIsRefusedAndTheFirstHoldsRefreshes()
    {
        QVERIFY(myWidget::setTaskRunning(true));
        QVERIFY(GlobalMap::instance()->isRefreshHeld());
        QString seen;
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        // The second start returns false after showing its dialog. No main window exists in this
        // test, so the dialog comes from setTaskRunning() itself. The first task must remain
        // marked as running.
        QVERIFY(!myWidget::setTaskRunning(true));
        QVERIFY2(seen.contains(QStringLiteral("当前有其他任务正在进行，无法进行本次操作")), qPrintable(seen));
        QVERIFY(myWidget::taskRunning());
        QVERIFY(myWidget::setTaskRunning(false));
        // Ending a task when none is running also returns true, so code that cleans up may do it
        // twice.
        QVERIFY(myWidget::setTaskRunning(false));
        QVERIFY(!GlobalMap::instance()->isRefreshHeld());
    }

    void windowGeometryFitsTheFreeArea_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // The design size is 1082 x 722, as the rows' numbers show: 1366 - 284 = 1082 and 768 - 46
        // = 722. A change of kDesignSize means new numbers in the rows that write them out.
        const QSize design = mainWidget::kDesignSize;
        // 100 + 1082 and 80 + 722 both stay inside 1920 x 1080, so neither size nor position is
        // touched.
        QTest::newRow("1920x1080 at 100 %: as designed, where it was")
            << QRect(QPoint(100, 80), design) << QRect(0, 0, 1920, 1080) << QRect(QPoint(100, 80), design);
        // Each direction is treated by itself: the width of 1082 fits from x = 99 in 1280 and is
        // kept, while the height of 722 is more than 693 and is cut, with the top moved to 27.
        QTest::newRow("1920x1080 at 150 % with a panel: as high as the free area")
            << QRect(QPoint(99, 0), design) << QRect(0, 27, 1280, 693) << QRect(99, 27, 1082, 693);
        // The height fits, as 28 + 722 = 750 is below the area's end at 768, so moving the window
        // down is enough and nothing is cut.
        QTest::newRow("1366x768 with a top panel: moved below it")
            << QRect(QPoint(0, 0), design) << QRect(0, 28, 1366, 740) << QRect(QPoint(0, 28), design);
        QTest::newRow("hanging over the right and bottom edges: moved back")
            << QRect(QPoint(600, 300), design) << QRect(0, 0, 1366, 768) << QRect(QPoint(284, 46), design);
        // The free area does not start at 0,0 here. With both directions too small the result is
        // the area itself, offset 1920 included.
        QTest::newRow("smaller both ways, on a second screen")
            << QRect(QPoint(0, 0), design) << QRect(1920, 0, 1024, 600) << QRect(1920, 0, 1024, 600);
    }

    void windowGeometryFitsTheFreeArea()
    {
        QFETCH(QRect, current);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The calculation takes the screen as an argument and needs no window, so these rows give
        // the same result on whatever display the test runs.
        const QRect fitted = mainWidget::fittedGeometry(mainWidget::kDesignSize, current, available);
        QCOMPARE(fitted, expected);
        QVERIFY(available.contains(fitted));
    }

    // On whatever screen the test runs (offscreen: 800 x 600; the X server of program_window_fit_*:
    // 1920 x 1080 at 150 % and 1366 x 768), the window lies inside the free area: as designed where
    // it fits, otherwise cut to the area with the content scrolling, the close button and the last
    // menu entry within reach.
    void theWindowLiesInsideTheFreeArea()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        mainWidget window;
        // The flags are set before show() because setWindowFlags() hides a window that is already
        // visible.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asked only after the window is exposed, and of the screen the window is really on.
        const QRect available = window.screen()->availableGeometry();
        const QSize design = mainWidget::kDesignSize;
        qInfo().noquote() << "free area" << toText(available) << "window" << toText(window.frameGeometry());
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1 outside %2").arg(toText(window.frameGeometry()), toText(available))));

        auto *scroller = window.findChild<QScrollArea *>(QStringLiteral("windowScroller"));
        QVERIFY(scroller != nullptr);
        // Worked out from the design size and not from the window, so the window is held against
        // an independent expectation. An area of 800 x 600 cuts both ways; 1920 x 1080 at 150 % is
        // 1280 x 720, which holds the width of 1082 but is 2 pixels short of the height of 722.
        const bool cutWidth = design.width() > available.width();
        const bool cutHeight = design.height() > available.height();
        if (!cutWidth && !cutHeight) {
            QCOMPARE(window.size(), design);
            QVERIFY(!scroller->horizontalScrollBar()->isVisible());
            QVERIFY(!scroller->verticalScrollBar()->isVisible());
        } else {
            // The whole free area the cut way (the offscreen platform counts a frame of 2 pixels
            // while it places the window and none afterwards).
            const QSize frame = window.frameGeometry().size();
            // Reads as "if cut, then nearly the full area". The 4 pixels allow for a frame of 2 on
            // either side.
            QVERIFY(!cutWidth || frame.width() >= available.width() - 4);
            QVERIFY(!cutHeight || frame.height() >= available.height() - 4);
            // Cut one way only: wider or higher by the scroll bar, so no bar the other way.
            QCOMPARE(scroller->horizontalScrollBar()->isVisible(), cutWidth);
            QCOMPARE(scroller->verticalScrollBar()->isVisible(), cutHeight);
        }

        auto *menu = window.findChild<mainMenuBar *>();
        QWidget *closeButton = window.findChild<QWidget *>(QStringLiteral("closeBt"));
        for (QWidget *part : {static_cast<QWidget *>(menu->button(updateMode)), closeButton}) {
            scroller->ensureWidgetVisible(part, 0, 0);
            const QRect onWindow(part->mapTo(&window, QPoint(0, 0)), part->size());
            // The viewport's geometry is relative to the scroller and onWindow is relative to the
            // window; the two can be compared as long as the scroller starts at the window's top
            // left corner.
            QVERIFY2(scroller->viewport()->geometry().contains(onWindow),
                     qPrintable(part->objectName() + toText(onWindow)));
        }
        QString asked;
        tarnwelltest::answerNextDialog(false, [&asked](QWidget *dialog) { asked = tarnwelltest::dialogText(dialog); });
        // The close button is last in the loop above, so it is the part still scrolled into view.
        // A mouse click, and not a direct call of closeTheWidget(), proves that the button is
        // connected.
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QVERIFY2(asked.contains(QStringLiteral("最小化到系统托盘？")), qPrintable(asked));
    }

    void aboutPanelTogglesAndClosesWithEscOrAClickElsewhere()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        mainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *about = window.findChild<QWidget *>(QStringLiteral("aboutUsWidget"));
        QVERIFY(about->isHidden());
        // The same call opens and closes the panel, so the state before each use in this test
        // matters.
        window.aboutUsShow();
        QVERIFY(!about->isHidden());
        window.aboutUsShow();
        QVERIFY(about->isHidden());

        // The overview's serial number and its caption stay uncovered.
        for (const char *name : {"SnLab", "label_8"}) {
            auto *label = window.findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label != nullptr);
            const QRect onWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
            // Label positions are mapped to the window first, since the labels sit deeper in the
            // page; the panel's geometry is in its parent's coordinates.
            QVERIFY2(!about->geometry().intersects(onWindow), name);
        }

        window.aboutUsShow();
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(about->isHidden());

        window.aboutUsShow();
        // A click inside the panel, away from its corner, must leave it open. The click on the
        // serial number after it is the one elsewhere.
        QTest::mouseClick(about, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
        QVERIFY(!about->isHidden());
        QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("SnLab")), Qt::LeftButton);
        QVERIFY(about->isHidden());

        // The title bar's link still toggles it: pressing it does not close and reopen.
        auto *link = window.findChild<QPushButton *>(QStringLiteral("aboutUsBt"));
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(!about->isHidden());
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(about->isHidden());
    }

    void simulatedDrivesAreMarked()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        // Set before the window is built, as the title and the badge are checked straight after
        // construction. The path goes through the local 8-bit encoding that environment variables
        // use.
        qputenv("TARNWELL_LAB", lab.labFile().toLocal8Bit());
        mainWidget window;
        QVERIFY2(window.windowTitle().contains(lab.labFile()), qPrintable(window.windowTitle()));
        auto *badge = window.findChild<QLabel *>(QStringLiteral("labBadge"));
        QVERIFY(badge != nullptr && !badge->isHidden());

        qunsetenv("TARNWELL_LAB");
        mainWidget real;
        QCOMPARE(real.windowTitle(), QStringLiteral("Tarnwell"));
        // For real drives the badge is not created at all, so this looks for a null pointer and
        // not for a hidden label.
        QVERIFY(real.findChild<QLabel *>(QStringLiteral("labBadge")) == nullptr);
    }

    // A refresh needs all three values to match. The partition row differs from the accepted ones
    // in the device type only and the change row in the action only, so leaving out either
    // comparison fails a row.
    void deviceEvents_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("devtype");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("disk added") << "add"
                                    << "block"
                                    << "disk" << true;
        QTest::newRow("disk removed") << "remove"
                                      << "block"
                                      << "disk" << true;
        QTest::newRow("partition added") << "add"
                                         << "block"
                                         << "partition" << false;
        QTest::newRow("disk changed") << "change"
                                      << "block"
                                      << "disk" << false;
        QTest::newRow("usb device") << "add"
                                    << "usb"
                                    << "usb_device" << false;
    }

    void deviceEvents()
    {
        QFETCH(QString, action);
        QFETCH(QString, subsystem);
        QFETCH(QString, devtype);
        QFETCH(bool, refresh);
        // The rule is a static function of three strings, so it is checked without a device or a
        // running monitor.
        QCOMPARE(DeviceMonitor::isDiskArrivalOrRemoval(action, subsystem, devtype), refresh);
    }

    // Both numbers count: 0x0219 with another second value is refused, and so is an accepted
    // second value with 0x0218. They are written as plain numbers, so the test needs no Windows
    // headers and runs on other platforms too.
    void windowsDeviceMessages()
    {
        QVERIFY(mainWidget::isDeviceArrivalOrRemoval(0x0219, 0x8000));
        QVERIFY(mainWidget::isDeviceArrivalOrRemoval(0x0219, 0x8004));
        QVERIFY(!mainWidget::isDeviceArrivalOrRemoval(0x0219, 0x0007)); // DBT_DEVNODES_CHANGED
        QVERIFY(!mainWidget::isDeviceArrivalOrRemoval(0x0218, 0x8000));
    }

    void localeRules_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("faq");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("ko_KR") << "ko_KR"
                               << "translations/lang_Korean"
                               << "./固态硬盘FAQ_韩文.pdf"
                               << "Ko";
        QTest::newRow("ko_KP") << "ko_KP"
                               << "translations/lang_Korean"
                               << "./固态硬盘FAQ_韩文.pdf"
                               << "Ko";
        // The language in capitals without a country is accepted, while "ko" in small letters
        // further down is not: upper and lower case make a difference.
        QTest::newRow("KO") << "KO"
                            << "translations/lang_Korean"
                            << "./固态硬盘FAQ_韩文.pdf"
                            << "Ko";
        QTest::newRow("zh_HK") << "zh_HK"
                               << "translations/lang_Chinese"
                               << "./固态硬盘FAQ_中文.pdf"
                               << "Ch";
        QTest::newRow("zh_SG") << "zh_SG"
                               << "translations/lang_Chinese"
                               << "./固态硬盘FAQ_中文.pdf"
                               << "Ch";
        // A language without a translation of its own falls back to English in all three results.
        QTest::newRow("ja_JP") << "ja_JP"
                               << "translations/lang_English"
                               << "./固态硬盘FAQ_英文.pdf"
                               << "En";
        QTest::newRow("en_US") << "en_US"
                               << "translations/lang_English"
                               << "./固态硬盘FAQ_英文.pdf"
                               << "En";
        // Shows that the rule compares whole names and not beginnings: a test for the prefix "ko"
        // would give Korean here.
        QTest::newRow("ko (no country)") << "ko"
                                         << "translations/lang_English"
                                         << "./固态硬盘FAQ_英文.pdf"
                                         << "En";
        // The same for Chinese: zh_HK and zh_SG are matched, zh_MO is not, so a shortcut on "zh"
        // would break this row.
        QTest::newRow("zh_MO") << "zh_MO"
                               << "translations/lang_English"
                               << "./固态硬盘FAQ_英文.pdf"
                               << "En";
    }

    void localeRules()
    {
        QFETCH(QString, locale);
        QFETCH(QString, translation);
        QFETCH(QString, faq);
        QFETCH(QString, suffix);
        // Three separate functions take the same locale; checking them together keeps translation,
        // FAQ and pictures from ending up in different languages.
        QCOMPARE(translationFileForLocale(locale), translation);
        QCOMPARE(faqFileForLocale(locale), faq);
        QCOMPARE(pictureSuffixForLocale(locale), suffix);
    }
};

// Widgets need a QApplication, which this macro creates once for the whole run, unlike the guiless
// variant used where only the registry is tested.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
