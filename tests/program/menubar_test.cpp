// SPDX-License-Identifier: GPL-3.0-or-later
// The left-hand menu: which entries show, which one is selected and what a press tells the window.
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "MainWindow/mainmenubar.h"
#include "MainWindow/menubt.h"
#include "tarnwell_resources.h"

namespace {

// Drives a mainMenuBar by synthetic clicks and hover events and judges it from outside: by the
// signal it sends, the style sheets of an entry and its labels, and what isSelected() answers.
// Labels are found by object name, so renaming one in the widget breaks these tests. Every bar
// first gets a setDiskPresent() call, which selects diskInfoMode and itself sends the signal; a
// spy must therefore be created after the calls it should not count.
QString styleOf(menuBt *bt, const char *label)
{
    auto *lab = bt->findChild<QLabel *>(QLatin1String(label));
    return lab != nullptr ? lab->styleSheet() : QStringLiteral("<missing %1>").arg(QLatin1String(label));
}

QString textOf(menuBt *bt)
{
    auto *lab = bt->findChild<QLabel *>(QStringLiteral("textLab"));
    return lab != nullptr ? lab->text() : QString();
}

// The normal look of an entry that is not selected.
void verifyNormal(menuBt *bt)
{
    // QVERIFY2 returns only from this helper when it fails; the calling test is marked failed but
    // runs on, so nothing after the call may rely on these checks.
    QVERIFY2(!bt->isSelected(), qPrintable(textOf(bt)));
    QVERIFY2(bt->styleSheet().contains(QStringLiteral("rgba(255, 255,255,1)")), qPrintable(bt->styleSheet()));
    QVERIFY(styleOf(bt, "textLab").contains(QStringLiteral("#2D2D2D")));
    QVERIFY(styleOf(bt, "iconLab").contains(QStringLiteral("_0.png")));
}

QList<menuBtMode_E> visibleModes(const mainMenuBar &bar)
{
    QList<menuBtMode_E> modes;
    // The loop takes the enumerators from diskInfoMode to updateMode as one run without gaps, and
    // button() must give an entry for each, since its result is used unchecked.
    for (int m = diskInfoMode; m <= updateMode; ++m) {
        // The tests never show the bar, so isVisible() would be false for each entry;
        // isVisibleTo() asks whether the entry would appear once the bar is shown.
        if (bar.button(static_cast<menuBtMode_E>(m))->isVisibleTo(&bar)) {
            modes.append(static_cast<menuBtMode_E>(m));
        }
    }
    return modes;
}

} // namespace

class MenuBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }

    // diskInfoMode has no row: it is already selected when the press comes, and pressing a
    // selected entry sends no signal.
    void pressingAnEntrySelectsItAndShowsItsPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selectedIcon");
        QTest::newRow("system information") << int(sysInfoMode) << "系统信息"
                                            << ":/sysInfo_1.png";
        QTest::newRow("smart") << int(smartMode) << "S.M.A.R.T信息"
                               << ":/smart_1.png";
        QTest::newRow("performance test") << int(performanceTestMode) << "性能测试"
                                          << ":/performanceTest_1.png";
        QTest::newRow("migration") << int(sysMigrationMode) << "系统迁移"
                                   << ":/sysMigration_1.png";
        QTest::newRow("more tools") << int(moreToolsMode) << "更多工具"
                                    << ":/moreTools_1.png";
        QTest::newRow("update") << int(updateMode) << "更新升级"
                                << ":/update_1.png";
    }

    void pressingAnEntrySelectsItAndShowsItsPage()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, selectedIcon);

        mainMenuBar bar;
        bar.setDiskPresent(true);
        // Made before setDiskPresent(true), the spy would hold 2 signals after one press.
        QSignalSpy spy(&bar, &mainMenuBar::sigMenuBtClicked);
        // Whoever switches the page is connected after the bar: every entry must be restyled by then.
        bool selectedWhenPageSwitched = false;
        // Sender and receiver live in one thread, so the lambda runs inside mouseClick(), at the
        // moment of the signal. Checking isSelected() only after the click would not tell whether
        // the restyling came before or after it.
        connect(&bar, &mainMenuBar::sigMenuBtClicked, this,
                [&](menuBtMode_E m) { selectedWhenPageSwitched = bar.button(m)->isSelected(); });

        menuBt *bt = bar.button(static_cast<menuBtMode_E>(mode));
        QCOMPARE(textOf(bt), text);
        QTest::mouseClick(bt, Qt::LeftButton);

        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<menuBtMode_E>(), static_cast<menuBtMode_E>(mode));
        QVERIFY(selectedWhenPageSwitched);
        QVERIFY(bt->isSelected());
        QVERIFY2(bt->styleSheet().contains(QStringLiteral("#EBF5FF")), qPrintable(bt->styleSheet()));
        QVERIFY(styleOf(bt, "bgLab").contains(QStringLiteral("#EBF5FF")));
        QVERIFY(styleOf(bt, "textLab").contains(QStringLiteral("#1288FF")));
        QCOMPARE(styleOf(bt, "iconLab"), QStringLiteral("image: url(%1);").arg(selectedIcon));
        // Covers diskInfoMode too, which was selected until the press, so this also shows that the
        // old selection loses its look.
        for (int other = diskInfoMode; other <= updateMode; ++other) {
            if (other != mode) {
                verifyNormal(bar.button(static_cast<menuBtMode_E>(other)));
            }
        }
    }

    void pressingTheSelectedEntryDoesNothing()
    {
        mainMenuBar bar;
        bar.setDiskPresent(true);
        QSignalSpy spy(&bar, &mainMenuBar::sigMenuBtClicked);

        // diskInfoMode is selected already, so the count stays 0; the first press on smartMode
        // makes it 1 and the second adds nothing.
        QTest::mouseClick(bar.button(diskInfoMode), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(bar.button(smartMode), Qt::LeftButton);
        QTest::mouseClick(bar.button(smartMode), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QVERIFY(bar.button(smartMode)->isSelected());
    }

    void diskPresenceChoosesTheEntries_data()
    {
        QTest::addColumn<bool>("present");
        // List the modes in enumerator order: visibleModes() collects them that way and QCOMPARE
        // compares the lists position by position.
        QTest::addColumn<QList<menuBtMode_E>>("visible");
        QTest::newRow("drive present") << true
                                       << QList<menuBtMode_E>{diskInfoMode,        sysInfoMode,      smartMode,
                                                              performanceTestMode, sysMigrationMode, moreToolsMode,
                                                              updateMode};
        QTest::newRow("no drive") << false << QList<menuBtMode_E>{diskInfoMode};
    }

    void diskPresenceChoosesTheEntries()
    {
        QFETCH(bool, present);
        QFETCH(QList<menuBtMode_E>, visible);

        mainMenuBar bar;
        // Starting from the opposite state makes the call under test a real change. In the "drive
        // present" row the press on updateMode reaches an entry that is hidden at that moment,
        // since QTest sends the event straight to the widget.
        bar.setDiskPresent(!present);
        QTest::mouseClick(bar.button(updateMode), Qt::LeftButton);
        QSignalSpy spy(&bar, &mainMenuBar::sigMenuBtClicked);

        bar.setDiskPresent(present);
        QCOMPARE(visibleModes(bar), visible);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<menuBtMode_E>(), diskInfoMode);
        QVERIFY(bar.button(diskInfoMode)->isSelected());
        verifyNormal(bar.button(updateMode));

        // The overview is chosen again, and the page told so, even when it is selected already.
        bar.setDiskPresent(present);
        QCOMPARE(spy.count(), 2);
        QVERIFY(bar.button(diskInfoMode)->isSelected());
    }

    void hoverShowsOnlyOnEntriesNotSelected()
    {
        mainMenuBar bar;
        bar.setDiskPresent(true);
        menuBt *selected = bar.button(diskInfoMode);
        menuBt *other = bar.button(smartMode);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QApplication::sendEvent(other, &enter);
        QVERIFY2(other->styleSheet().contains(QStringLiteral("#F6F6F8")), qPrintable(other->styleSheet()));
        QVERIFY(styleOf(other, "bgLab").contains(QStringLiteral("#F6F6F8")));
        QApplication::sendEvent(other, &leave);
        verifyNormal(other);

        // A leave handler that restored the normal look without asking for the selection would
        // wipe the selected colours here.
        QApplication::sendEvent(selected, &enter);
        QApplication::sendEvent(selected, &leave);
        QVERIFY(selected->isSelected());
        QVERIFY(selected->styleSheet().contains(QStringLiteral("#EBF5FF")));
    }

    void anUnknownModeIsTheOverviewEntry()
    {
        // An unknown value falls back as a whole: mode(), text and icon are those of diskInfoMode,
        // and the icon is the unselected _0 one, as nothing has selected this lone entry.
        menuBt bt(static_cast<menuBtMode_E>(12));
        QCOMPARE(bt.mode(), diskInfoMode);
        QCOMPARE(textOf(&bt), QStringLiteral("磁盘概况"));
        QCOMPARE(styleOf(&bt, "iconLab"), QStringLiteral("image: url(:/diskInfo_0.png);"));
    }
};

QTEST_MAIN(MenuBarTest)
#include "menubar_test.moc"
