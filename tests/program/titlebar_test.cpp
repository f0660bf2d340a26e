// SPDX-License-Identifier: GPL-3.0-or-later
// The title bar of the frameless window: its buttons and dragging the window.
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "MainWindow/maintitlebar.h"
#include "tarnwell_resources.h"

namespace {

// How long a move that must not happen is waited for: far longer than a move takes to show.
constexpr int kNothingMovesMs = 500;

// Delivers one synthetic mouse event straight to the target, bypassing the window system. Callers
// work in screen coordinates; the local position is computed at the moment of the call, so it
// stays right after the window has moved.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &globalPos, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no button as held any more, while a press or a move reports the given one.
    // A move names no button as its cause, following Qt's convention, so a drag has to be
    // recognised from the held buttons.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, target->mapFromGlobal(globalPos), globalPos,
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Exercises mainTitleBar through its children found by object name, its signals, and the position
// of the window it sits in.
class TitleBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }

    void buttonsTellTheWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("minimise") << "minBt" << QByteArray(SIGNAL(sigMinBtClicked()));
        QTest::newRow("close") << "closeBt" << QByteArray(SIGNAL(sigCloseBtClicked()));
        QTest::newRow("about us") << "aboutUsBt" << QByteArray(SIGNAL(sigAboutUsBtClicked()));
    }

    void buttonsTellTheWindow()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);

        mainTitleBar bar;
        // Spying on the three signals together also catches a button that emits the wrong one: the
        // "minimise" row expects counts of 1, 0 and 0.
        QSignalSpy minimise(&bar, &mainTitleBar::sigMinBtClicked);
        QSignalSpy close(&bar, &mainTitleBar::sigCloseBtClicked);
        QSignalSpy about(&bar, &mainTitleBar::sigAboutUsBtClicked);
        auto *bt = bar.findChild<QPushButton *>(button);
        QVERIFY(bt != nullptr);

        QTest::mouseClick(bt, Qt::LeftButton);

        QCOMPARE(minimise.count(), signal == SIGNAL(sigMinBtClicked()) ? 1 : 0);
        QCOMPARE(close.count(), signal == SIGNAL(sigCloseBtClicked()) ? 1 : 0);
        QCOMPARE(about.count(), signal == SIGNAL(sigAboutUsBtClicked()) ? 1 : 0);
    }

    void draggingMovesTheWindow()
    {
        QWidget window;
        window.setGeometry(100, 100, 1082, 722);
        auto *bar = new mainTitleBar(&window);
        bar->move(1, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        // The grab point is fixed in screen coordinates before anything moves. Later offsets count
        // from it and do not add up: after (30, 12) and then (50, -8) the window stands at start +
        // (50, -8), not start + (80, 4).
        const QPoint grab = bar->mapToGlobal(QPoint(400, 20));

        sendMouse(bar, QEvent::MouseButtonPress, grab);
        sendMouse(bar, QEvent::MouseMove, grab + QPoint(30, 12));
        QTRY_COMPARE(window.pos(), start + QPoint(30, 12));
        sendMouse(bar, QEvent::MouseMove, grab + QPoint(50, -8));
        QTRY_COMPARE(window.pos(), start + QPoint(50, -8));
        sendMouse(bar, QEvent::MouseButtonRelease, grab + QPoint(50, -8));

        // Moves after the release leave the window where it is: a move would show within the
        // bound (the moves above show at once).
        sendMouse(bar, QEvent::MouseMove, grab + QPoint(200, 200));
        // qWaitFor returns true as soon as the position differs, so success here means the full
        // wait passed without a move.
        QVERIFY(!QTest::qWaitFor([&]() { return window.pos() != start + QPoint(50, -8); }, kNothingMovesMs));
    }

    void pressingAButtonDoesNotStartADrag()
    {
        QWidget window;
        window.setGeometry(100, 100, 1082, 722);
        auto *bar = new mainTitleBar(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        auto *minimise = bar->findChild<QPushButton *>(QStringLiteral("minBt"));
        const QPoint onButton = minimise->mapToGlobal(QPoint(10, 10));

        sendMouse(minimise, QEvent::MouseButtonPress, onButton);
        // The press went to the button, but this move goes to the bar itself, which must not take
        // it for part of a drag.
        sendMouse(bar, QEvent::MouseMove, onButton + QPoint(40, 40));
        QVERIFY(!QTest::qWaitFor([&]() { return window.pos() != start; }, kNothingMovesMs));
        sendMouse(minimise, QEvent::MouseButtonRelease, onButton);
    }
};

QTEST_MAIN(TitleBarTest)
#include "titlebar_test.moc"
