// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard: Tab through the menu and the page's buttons, a ring on the
// control reached that way, Enter or Return on the focused button or menu entry, and the drop-down
// list of many drives with its scroll bar.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "MainWindow/keyboardfocus.h"
#include "MainWindow/mainmenubar.h"
#include "MainWindow/mainwidget.h"
#include "MainWindow/menubt.h"
#include "MainWindow/mywidget.h"
#include "MainWindow/wcomboboxitem.h"
#include "MainWindow/wcomboboxitems.h"
#include "globalmap.h"
#include "program_test_support.h"

using tarnwelltest::TestLab;

class KeyboardTest : public QObject {
    Q_OBJECT

    struct Window {
        mainWidget widget;
        Window()
        {
            widget.setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
            widget.show();
            widget.activateWindow();
        }
        QPushButton *button(const char *name) const { return widget.findChild<QPushButton *>(QLatin1String(name)); }
        menuBt *entry(menuBtMode_E mode) const { return widget.findChild<mainMenuBar *>()->button(mode); }
        int page() const { return widget.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(); }
    };

private slots:
    void init()
    {
        GlobalMap::instance()->resetForTesting();
        myWidget::setTaskRunning(false);
        mainWidget::setTrayCheckForTesting([]() { return true; });
    }

    void cleanupTestCase() { mainWidget::setTrayCheckForTesting({}); }

    // Tab from the first menu entry visits the other entries and the page's buttons, each once
    // before it comes round again.
    void tabVisitsTheMenuAndThePageButtons()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.entry(smartMode)->click();
        QCOMPARE(w.page(), int(smartMode));

        w.entry(diskInfoMode)->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 60 && visited.count(QStringLiteral("copyBt")) < 2; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            if (auto *entry = qobject_cast<menuBt *>(focus)) {
                visited << QStringLiteral("menu%1").arg(int(entry->mode()));
            } else {
                visited << focus->objectName();
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        for (const char *expected : {"menu1", "menu2", "menu7", "copyBt", "exportBt", "closeBt", "pushButton"}) {
            QVERIFY2(visited.contains(QLatin1String(expected)), qPrintable(expected + (": " + visited.join(','))));
        }
        // A hidden page's buttons are not in the way.
        QVERIFY2(!visited.contains(QStringLiteral("updateFwBt")), qPrintable(visited.join(',')));
        const int first = visited.indexOf(QStringLiteral("copyBt"));
        const int second = visited.indexOf(QStringLiteral("copyBt"), first + 1);
        QVERIFY2(second > first, qPrintable(visited.join(',')));
        const QStringList round = visited.mid(first, second - first);
        QCOMPARE(QSet<QString>(round.begin(), round.end()).size(), round.size());
    }

    // Reached with Tab the button wears the ring; focused by a click it does not; leaving takes it
    // off. Drawn, not only set: the button looks different.
    void theButtonReachedWithTabShowsARing()
    {
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        for (const char *name : {"pushButton", "closeBt", "minBt"}) {
            QPushButton *button = w.button(name);
            QVERIFY(button != nullptr);
            w.entry(diskInfoMode)->setFocus(Qt::TabFocusReason);
            const QImage plain = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            QVERIFY2(button->property("keyboardFocus").toBool(), name);
            QVERIFY2(button->grab().toImage() != plain, name);
            w.entry(diskInfoMode)->setFocus(Qt::TabFocusReason);
            QVERIFY2(!button->property("keyboardFocus").toBool(), name);
            QVERIFY2(button->grab().toImage() == plain, name);
            button->setFocus(Qt::MouseFocusReason);
            QVERIFY2(button->grab().toImage() == plain, name);
        }
        // A button whose own style sheet is a bare list of declarations keeps it beside the ring.
        QPushButton bare(QStringLiteral("bare"), &w.widget);
        bare.setStyleSheet(QStringLiteral("border: none;background: #FFFFFF;"));
        bare.show();
        bare.setFocus(Qt::TabFocusReason);
        QVERIFY(bare.styleSheet().endsWith(QLatin1String(KeyboardFocus::ringRule())));
        QVERIFY(bare.styleSheet().startsWith(QStringLiteral("*{border: none;background: #FFFFFF;}")));
    }

    void enterReturnOrSpaceClicksTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterReturnOrSpaceClicksTheFocusedButton()
    {
        QFETCH(int, key);
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        QPushButton *refresh = w.button("pushButton");
        QSignalSpy clicked(refresh, &QPushButton::clicked);
        refresh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(refresh, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);

        // A button that is not enabled stays unclicked.
        refresh->setEnabled(false);
        QTest::keyClick(refresh, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
    }

    void enterOnAMenuEntryOpensItsPage_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterOnAMenuEntryOpensItsPage()
    {
        QFETCH(int, key);
        TestLab lab(tarnwelltest::sataDrives(1));
        lab.install();
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        QCOMPARE(w.page(), int(diskInfoMode));
        menuBt *entry = w.entry(sysInfoMode);
        entry->setFocus(Qt::TabFocusReason);
        QVERIFY(entry->hasFocus());
        QTest::keyClick(entry, Qt::Key(key));
        QCOMPARE(w.page(), int(sysInfoMode));
        QVERIFY(entry->isSelected());
    }

    // Nine drives, five rows shown: the list shows a scroll bar, and every row fits beside it.
    void manyDrivesDropDownShowsAScrollBar()
    {
        TestLab lab(tarnwelltest::sataDrives(9));
        lab.install();
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        auto *list = w.widget.findChild<wComboBoxItems *>();
        list->show();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->items().size(), 9);
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        QVERIFY2(bar->width() > 0 && bar->width() < 20, qPrintable(QString::number(bar->width())));
        wComboBoxItem *last = list->items().last();
        QVERIFY2(list->widget()->width() <= list->viewport()->width(), qPrintable(QStringLiteral("%1 > %2 bar %3")
                                                                                      .arg(list->widget()->width())
                                                                                      .arg(list->viewport()->width())
                                                                                      .arg(bar->width())));
        // Scrolled to the end, the last drive's row is in view.
        const int before = last->mapTo(list->viewport(), QPoint(0, 0)).y();
        QVERIFY(before >= list->viewport()->height());
        bar->setValue(bar->maximum());
        const int after = last->mapTo(list->viewport(), QPoint(0, 0)).y();
        QVERIFY2(after >= 0 && after + 20 < list->viewport()->height(), qPrintable(QString::number(after)));

        // Five drives fill the list without a bar.
        TestLab five(tarnwelltest::sataDrives(5));
        five.install();
        GlobalMap::instance()->refreshDiskMap();
        QCOMPARE(list->items().size(), 5);
        list->show();
        QVERIFY(!list->verticalScrollBar()->isVisible());
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
