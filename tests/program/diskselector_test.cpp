// SPDX-License-Identifier: GPL-3.0-or-later
// The disk selector: tab buttons for one or two drives, the combo box and its drop-down list for
// more, and how each choice reaches the registry.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "MainWindow/diskselectbt.h"
#include "MainWindow/maindiskselectbar.h"
#include "MainWindow/wcombobox.h"
#include "MainWindow/wcomboboxitem.h"
#include "MainWindow/wcomboboxitems.h"
#include "globalmap.h"
#include "program_test_support.h"
#include "tarnwell_resources.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// The selector as the main window places and wires it.
struct Selector {
    // Declared by value and owning the bar and the list as its children, so both are deleted with
    // the Selector at the end of each test.
    QWidget window;
    mainDiskSelectBar *bar;
    wComboBoxItems *list;

    // The tests build a Selector before they load the registry, because the list is filled by the
    // signal connected here and a load that came earlier would pass it by. The bar and the list
    // know nothing of each other; these connections are what opens and closes the list.
    Selector()
    {
        window.resize(1082, 722);
        bar = new mainDiskSelectBar(&window);
        bar->move(1, 55);
        list = new wComboBoxItems(&window);
        list->setGeometry(11, 105, 386, 250);
        list->hide();
        GlobalMap *map = GlobalMap::instance();
        // The registry outlives the Selector. With the list as the receiver, Qt drops this
        // connection when the list is deleted, so a refresh in a later test does not call into a
        // list that is gone.
        QObject::connect(map, &GlobalMap::sigDiskNumChange, list, &wComboBoxItems::refreshDisks);
        QObject::connect(bar, &mainDiskSelectBar::sigItemsShow, list, &QWidget::show);
        QObject::connect(bar, &mainDiskSelectBar::sigItemsHide, list, &QWidget::hide);
        // A signal joined to a signal: a choice in the list leaves through the bar, as if the bar
        // had made it.
        QObject::connect(list, &wComboBoxItems::sigCheckedItemChange, bar, &mainDiskSelectBar::sigCheckedItemChange);
    }

    // Searches all levels below the owner by object name and gives null when nothing matches. The
    // owner matters, since buttons, combo box and list entries use the same names, such as
    // textLab, for their own labels.
    QLabel *label(QWidget *owner, const char *name) const { return owner->findChild<QLabel *>(QLatin1String(name)); }
    // Only the bar's own children are searched, because each tab button has a label called bgLab
    // too and a search of all levels could return one of those.
    QLabel *background() const { return bar->findChild<QLabel *>(QStringLiteral("bgLab"), Qt::FindDirectChildrenOnly); }
    QPushButton *refresh() const { return bar->findChild<QPushButton *>(QStringLiteral("pushButton")); }
    // The window is never shown in these tests, so isVisible() would be false for every widget.
    // isVisibleTo(bar) tells instead whether the widget would appear once the bar did.
    bool shown(QWidget *w) const { return w->isVisibleTo(bar); }
};

// n readable drives; for none, one the registry leaves out, so that the listing itself succeeds.
// n drives; none at all for 0 (every listed drive is kept, readable or not), in a lab whose
// system is on no listed drive.
QList<LabDrive> readableDrives(int n)
{
    return n > 0 ? tarnwelltest::sataDrives(n) : QList<LabDrive>{};
}

// All the drives get the same model, so a test can look at any one of their labels.
QList<LabDrive> drivesWithModel(int n, const QString &model)
{
    QList<LabDrive> drives = tarnwelltest::sataDrives(n);
    for (LabDrive &d : drives) {
        d.model = model;
    }
    return drives;
}

// arg() replaces every %1 at once: for 1 the text is 物理磁盘1 (\\.\PHYSICALDRIVE1) Lab SSD 1. The
// doubled backslashes are only C++ escapes.
QString driveLabel(int number)
{
    // The device beside the number: a lab drive's lab name.
    return QStringLiteral("物理磁盘%1 (\\\\.\\PHYSICALDRIVE%1) Lab SSD %1").arg(number);
}

// What a label says in full: its text, or where the text is elided, its tool tip.
QString fullText(const QLabel *label)
{
    // 0x2026 is the single ellipsis character that Qt puts at the cut. Going through this function
    // keeps the comparisons independent of the font and its widths on the machine that runs the
    // tests.
    return label->text().endsWith(QChar(0x2026)) ? label->toolTip() : label->text();
}

} // namespace

// All tests share the one GlobalMap of the process, whose drives and current index survive from
// test to test. Each test therefore loads a lab of its own before it checks anything, and none
// relies on what another left behind.
class DiskSelectorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }

    void theDriveCountChoosesTheLook_data()
    {
        QTest::addColumn<int>("drives");
        QTest::addColumn<bool>("combo");
        QTest::addColumn<int>("backgroundWidth"); // 0: hidden
        QTest::addColumn<int>("buttons");
        QTest::newRow("none") << 0 << false << 0 << 0;
        QTest::newRow("one") << 1 << false << 360 << 1;
        QTest::newRow("two") << 2 << false << 710 << 2;
        QTest::newRow("four") << 4 << true << 0 << 0;
        QTest::newRow("seven") << 7 << true << 0 << 0;
    }

    void theDriveCountChoosesTheLook()
    {
        QFETCH(int, drives);
        QFETCH(bool, combo);
        QFETCH(int, backgroundWidth);
        QFETCH(int, buttons);

        // From two drives, so that a look left over from before shows.
        Selector s;
        TestLab before(tarnwelltest::sataDrives(2));
        tarnwelltest::loadRegistry(before);
        TestLab lab(readableDrives(drives), drives > 0 ? 0 : -1);
        lab.install();
        // This refreshes the registry that the widgets already follow, so they have to change from
        // the look for two drives to the one for this row.
        GlobalMap::instance()->refreshDiskMap();
        // Checked first, so that a wrong number of drives fails here and not as a puzzling wrong
        // look further down.
        QCOMPARE(GlobalMap::instance()->disks.size(), drives);

        QCOMPARE(s.shown(s.bar->comboBox()), combo);
        QCOMPARE(s.shown(s.background()), backgroundWidth > 0);
        if (backgroundWidth > 0) {
            QCOMPARE(s.background()->size(), QSize(backgroundWidth, 50));
        }
        QVERIFY(s.shown(s.refresh()));
        // Both buttons are checked in every row, also those that must be hidden: with one drive,
        // button 0 is shown and button 1 is not; with four, neither is.
        for (int i = 0; i < 2; ++i) {
            diskSelectBt *bt = s.bar->button(i);
            QCOMPARE(s.shown(bt), i < buttons);
            if (i < buttons) {
                QCOMPARE(fullText(s.label(bt, "textLab")), driveLabel(i));
                QCOMPARE(bt->isChecked(), i == 0);
            }
        }
        if (combo) {
            QCOMPARE(fullText(s.label(s.bar->comboBox(), "textLab")), driveLabel(0));
            QCOMPARE(s.list->items().size(), drives);
            for (wComboBoxItem *item : s.list->items()) {
                QCOMPARE(fullText(s.label(item, "textLab")), driveLabel(int(item->index())));
                // Drive 0 is the current one after the refresh, so its entry alone is marked.
                QCOMPARE(item->isSelected(), item->index() == 0);
            }
        }
    }

    void pressingTheSecondButtonMakesItsDriveCurrent()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(2));
        tarnwelltest::loadRegistry(lab);
        // Created after the load, so the count starts at zero and holds only the changes caused by
        // the presses below.
        QSignalSpy current(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange);
        diskSelectBt *first = s.bar->button(0);
        diskSelectBt *second = s.bar->button(1);

        QTest::mouseClick(second, Qt::LeftButton);

        QCOMPARE(GlobalMap::instance()->currentIndex, 1u);
        // The index is a position in the registry's list and the number is the drive's own. They
        // agree here because drives 0 and 1 are both present; they part once a lower drive is
        // missing.
        QCOMPARE(GlobalMap::instance()->currentDiskNumber, 1);
        QCOMPARE(current.count(), 1);
        QVERIFY(second->isChecked());
        QVERIFY(!first->isChecked());
        QCOMPARE(s.label(second, "bgLab")->styleSheet(),
                 QStringLiteral("border-radius: 20px;background-color: #FFFFFF;"));
        QVERIFY(s.label(second, "picLab")->styleSheet().contains(QStringLiteral(":/disk_1.png")));
        QCOMPARE(s.label(first, "bgLab")->styleSheet(),
                 QStringLiteral("border-radius: 0px;background-color: #F3F6FC;"));
        QVERIFY(s.label(first, "picLab")->styleSheet().contains(QStringLiteral(":/disk_0.png")));
        QVERIFY(s.label(first, "textLab")->styleSheet().contains(QStringLiteral("rgba(45, 45, 45, 100)")));

        // The chosen button takes no second press.
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(current.count(), 1);

        // Back to the first.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(GlobalMap::instance()->currentIndex, 0u);
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());
    }

    void aButtonHoversOnlyWhenNotChosen()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(2));
        tarnwelltest::loadRegistry(lab);
        // One event object of each kind serves for several sends: sendEvent delivers at once and
        // does not take ownership, so the style sheet can be read on the very next line.
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QApplication::sendEvent(s.bar->button(1), &enter);
        QCOMPARE(s.label(s.bar->button(1), "bgLab")->styleSheet(),
                 QStringLiteral("border-radius: 20px;background-color: #E1EBFF;"));
        QApplication::sendEvent(s.bar->button(1), &leave);
        QCOMPARE(s.label(s.bar->button(1), "bgLab")->styleSheet(),
                 QStringLiteral("border-radius: 0px;background-color: #F3F6FC;"));

        // Button 0 is the chosen one after the load, and entering it must leave the white
        // background of a chosen button, not the blue of a hovered one.
        QApplication::sendEvent(s.bar->button(0), &enter);
        QCOMPARE(s.label(s.bar->button(0), "bgLab")->styleSheet(),
                 QStringLiteral("border-radius: 20px;background-color: #FFFFFF;"));
    }

    void theComboListChoosesADrive()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(4));
        tarnwelltest::loadRegistry(lab);
        wComboBox *combo = s.bar->comboBox();
        QSignalSpy current(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange);

        QTest::mouseClick(combo, Qt::LeftButton);
        QVERIFY(combo->isExpanded());
        // isHidden() reads the widget's own flag, which show() and hide() set even though the
        // window around it is never shown.
        QVERIFY(!s.list->isHidden());
        QVERIFY(s.label(combo, "buttonLab")->styleSheet().contains(QStringLiteral(":/diskDown.png")));

        QCOMPARE(s.list->items().size(), 4);
        QTest::mouseClick(s.list->items().at(2), Qt::LeftButton);

        QCOMPARE(GlobalMap::instance()->currentIndex, 2u);
        // The choice passes from the list through the bar, and still one press must give one
        // change, not one for each widget on the way.
        QCOMPARE(current.count(), 1);
        QVERIFY(s.list->isHidden());
        QVERIFY(!combo->isExpanded());
        QVERIFY(s.label(combo, "buttonLab")->styleSheet().contains(QStringLiteral(":/diskLeft.png")));
        QCOMPARE(fullText(s.label(combo, "textLab")), driveLabel(2));
        // Going over all entries also proves that the mark has left entry 0, which was the chosen
        // one until now.
        for (wComboBoxItem *item : s.list->items()) {
            const bool chosen = item->index() == 2;
            QCOMPARE(item->isSelected(), chosen);
            QCOMPARE(!s.label(item, "checkLab")->isHidden(), chosen);
            QCOMPARE(s.label(item, "bgLab")->styleSheet().contains(QStringLiteral("#EBF5FF")), chosen);
        }

        // Choosing the chosen drive again still tells the registry.
        QTest::mouseClick(combo, Qt::LeftButton);
        QTest::mouseClick(s.list->items().at(2), Qt::LeftButton);
        // The count goes from 1 to 2 although index 2 was already current, unlike a tab button,
        // which ignores a second press.
        QCOMPARE(current.count(), 2);
        QVERIFY(s.list->isHidden());
    }

    void pressingTheComboAgainClosesTheList()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(3));
        tarnwelltest::loadRegistry(lab);
        QSignalSpy shown(s.bar, &mainDiskSelectBar::sigItemsShow);
        QSignalSpy hidden(s.bar, &mainDiskSelectBar::sigItemsHide);

        QTest::mouseClick(s.bar->comboBox(), Qt::LeftButton);
        QTest::mouseClick(s.bar->comboBox(), Qt::LeftButton);

        // The list is hidden before the first press as well as after the second, so its state
        // alone would not prove that it ever opened. The two counts do: one show, then one hide.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(s.list->isHidden());
        QVERIFY(!s.bar->comboBox()->isExpanded());
    }

    void aListEntryHoversOnlyWhenNotChosen()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(3));
        tarnwelltest::loadRegistry(lab);
        // The entries are fetched after the load, since a refresh replaces them and older pointers
        // would dangle.
        wComboBoxItem *chosen = s.list->items().at(0);
        wComboBoxItem *other = s.list->items().at(1);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QApplication::sendEvent(other, &enter);
        QVERIFY(s.label(other, "bgLab")->styleSheet().contains(QStringLiteral("#F6F6F8")));
        QApplication::sendEvent(other, &leave);
        QVERIFY(s.label(other, "bgLab")->styleSheet().contains(QStringLiteral("#FFFFFF")));

        QApplication::sendEvent(chosen, &enter);
        QVERIFY(s.label(chosen, "bgLab")->styleSheet().contains(QStringLiteral("#EBF5FF")));
    }

    void aLongModelIsElidedWithTheFullTextAsToolTip_data()
    {
        // The drive count selects the widgets under test: one drive gives a tab button, four give
        // the combo box and its list.
        QTest::addColumn<int>("drives");
        QTest::newRow("button") << 1;
        QTest::newRow("combo and list") << 4;
    }

    void aLongModelIsElidedWithTheFullTextAsToolTip()
    {
        QFETCH(int, drives);
        const QString model = QStringLiteral("WIDE MODEL NAME WWWWWWWWWWWWWWWWWWWWWWWW");
        const QString full = QStringLiteral("物理磁盘0 (\\\\.\\PHYSICALDRIVE0) ") + model;

        Selector s;
        TestLab lab(drivesWithModel(drives, model));
        tarnwelltest::loadRegistry(lab);

        // The list's entries are rebuilt on every refresh.
        const auto labels = [&s, drives]() {
            if (drives == 1) {
                return QList<QLabel *>{s.label(s.bar->button(0), "textLab")};
            }
            return QList<QLabel *>{s.label(s.bar->comboBox(), "textLab"), s.label(s.list->items().at(0), "textLab")};
        };
        for (QLabel *label : labels()) {
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
            // chopped(1) takes off the ellipsis; what is left must be the start of the full text,
            // so the cut is at the end and not in the middle.
            QVERIFY(full.startsWith(label->text().chopped(1)));
            QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
            QCOMPARE(label->toolTip(), full);
        }

        // A short label afterwards carries no stale tool tip.
        TestLab shortLab(tarnwelltest::sataDrives(drives));
        tarnwelltest::loadRegistry(shortLab);
        // labels() is called again because the load has replaced the list's entries, and the
        // pointers from the first loop may no longer be valid.
        for (QLabel *label : labels()) {
            QCOMPARE(fullText(label), driveLabel(0));
            // The short label may itself be elided in a wide font, so its own text is allowed as a
            // tool tip; the long model's text is not.
            QVERIFY(label->toolTip().isEmpty() || label->toolTip() == driveLabel(0));
        }
    }

    void refreshKeepsTheCurrentDrive()
    {
        Selector s;
        TestLab lab(tarnwelltest::sataDrives(4));
        tarnwelltest::loadRegistry(lab);
        // Set to 2 because 0 is also where a fresh load starts, and a refresh that lost the choice
        // would go unnoticed. The spy comes after it and counts the refresh alone.
        GlobalMap::instance()->setCurrentIndex(2);
        QSignalSpy counted(GlobalMap::instance(), &GlobalMap::sigDiskNumChange);

        QTest::mouseClick(s.refresh(), Qt::LeftButton);

        // The signal is sent although the number of drives stays at 4; the list depends on it to
        // rebuild its entries.
        QCOMPARE(counted.count(), 1);
        QCOMPARE(GlobalMap::instance()->currentIndex, 2u);
        QCOMPARE(fullText(s.label(s.bar->comboBox(), "textLab")), driveLabel(2));
        QVERIFY(s.list->items().at(2)->isSelected());
    }

    void allDrivesGoneHidesEverything()
    {
        Selector s;
        TestLab four(tarnwelltest::sataDrives(4));
        tarnwelltest::loadRegistry(four);
        // Leaves the current index at 2, so that the refresh to an empty list has to cope with an
        // index that no longer points at a drive.
        GlobalMap::instance()->setCurrentIndex(2);

        TestLab none(readableDrives(0), -1);
        none.install();
        GlobalMap::instance()->refreshDiskMap();

        QVERIFY(GlobalMap::instance()->disks.isEmpty());
        QVERIFY(!s.shown(s.bar->comboBox()));
        QVERIFY(!s.shown(s.background()));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!s.shown(s.bar->button(i)));
            // A hidden button must also lose its check mark, or it could come back marked when
            // drives return.
            QVERIFY(!s.bar->button(i)->isChecked());
        }
        QVERIFY(s.list->items().isEmpty());
    }

    void fromTwoDrivesToOneMarksTheRemainingDrive()
    {
        Selector s;
        TestLab two(tarnwelltest::sataDrives(2));
        tarnwelltest::loadRegistry(two);
        QTest::mouseClick(s.bar->button(1), Qt::LeftButton);

        // Drive 1, the current one, stays; drive 0 goes.
        QList<LabDrive> remaining = tarnwelltest::sataDrives(2);
        // Removes drive 0 and keeps drive 1 under its own number, so the one drive left has
        // position 0 and number 1.
        remaining.removeFirst();
        TestLab one(remaining, 1);
        one.install();
        GlobalMap::instance()->refreshDiskMap();

        // The same drive stays current while its index falls from 1 to 0. Button 0 must now be the
        // checked one, and its label must still name drive 1.
        QCOMPARE(GlobalMap::instance()->currentIndex, 0u);
        QVERIFY(s.shown(s.bar->button(0)));
        QVERIFY(!s.shown(s.bar->button(1)));
        QVERIFY(s.bar->button(0)->isChecked());
        QCOMPARE(fullText(s.label(s.bar->button(0), "textLab")), driveLabel(1));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates; QTEST_GUILESS_MAIN would make only a
// QCoreApplication.
QTEST_MAIN(DiskSelectorTest)
#include "diskselector_test.moc"
