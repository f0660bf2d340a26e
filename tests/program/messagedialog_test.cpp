// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialog's answers and buttons, and the mask that dims the window while one is open.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "MainWindow/maskwidget.h"
#include "MainWindow/wmessagedialog.h"
#include "program_test_support.h"
#include "tarnwell_resources.h"

namespace {

// The search goes through nested children too and gives null when no button has that name. Callers
// use the result unchecked, so a renamed button crashes the test instead of failing a comparison.
QPushButton *buttonOf(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// A shown top-level window of the size of the main window, to carry the mask.
struct MaskedWindow {
    QWidget window;
    // Owned by the window as its child, so nothing here deletes it.
    MaskWidget *mask;

    MaskedWindow()
    {
        window.setGeometry(120, 80, 1082, 722);
        mask = new MaskWidget(&window);
        mask->setDialogNames({QStringLiteral("ZelMsg")});
        // Qt shows a plain child together with its parent unless it was hidden explicitly, so this
        // has to come before the window is shown.
        mask->hide();
        window.show();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its values with QFETCH.
class MessageDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }

    // Mode 0 has no cancel row because a notice shows no such button to press.
    void theButtonsGiveTheAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("notice, ok") << 0 << true;
        QTest::newRow("question, ok") << 1 << true;
        QTest::newRow("question, cancel") << 1 << false;
    }

    void theButtonsGiveTheAnswer()
    {
        QFETCH(int, mode);
        QFETCH(bool, confirm);

        QWidget parent;
        wMessageDialog dialog(&parent);
        dialog.setText(QStringLiteral("最小化到系统托盘？"), mode);
        QRect yes;
        bool noShown = true;
        QString text;
        // Must be set up before exec(), which blocks until the dialog closes. The callback reads
        // the widgets while the dialog is open, as isVisible() would be false for both buttons
        // afterwards.
        tarnwelltest::answerNextDialog(confirm, [&](QWidget *d) {
            yes = buttonOf(d, "yesBt")->geometry();
            noShown = buttonOf(d, "noBt")->isVisible();
            text = d->findChild<QLabel *>(QStringLiteral("textLab"))->text();
        });
        dialog.exec();

        QCOMPARE(dialog.isConfirmed(), confirm);
        QCOMPARE(text, QStringLiteral("最小化到系统托盘？"));
        QCOMPARE(noShown, mode == 1);
        // The dialog is 360 wide. One button is centred by 136 + 88 + 136; two by 82 + 88 + 20 +
        // 88 + 82.
        QCOMPARE(yes, mode == 0 ? QRect(136, 126, 88, 36) : QRect(190, 119, 88, 36));
        if (mode == 1) {
            QCOMPARE(buttonOf(&dialog, "noBt")->geometry(), QRect(82, 119, 88, 36));
        }
    }

    void escapeIsNoConfirmation()
    {
        wMessageDialog dialog;
        dialog.setText(QStringLiteral("有其他任务正在进行中，当前窗口无法关闭"), 1);
        QTimer::singleShot(50, &dialog, [&dialog]() { QTest::keyClick(&dialog, Qt::Key_Escape); });
        // Ends the dialog with a code of its own should Escape not close it.
        QTimer::singleShot(5000, &dialog, [&dialog]() { dialog.done(99); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.isConfirmed());
    }

    // A question's default is Cancel: Enter answers no, and only the confirming button says yes.
    // Its text can name the action; the button widens to it and the pair stays centred.
    void aQuestionDefaultsToCancelAndNamesItsAction_data()
    {
        QTest::addColumn<QString>("confirmText");
        // An empty string leaves the confirming button's own text in place.
        QTest::newRow("default text") << QString();
        QTest::newRow("named action") << QStringLiteral("Erase disk 4");
        QTest::newRow("long name") << QStringLiteral("Migrate to disk 12");
    }

    void aQuestionDefaultsToCancelAndNamesItsAction()
    {
        QFETCH(QString, confirmText);
        wMessageDialog dialog;
        dialog.setText(QStringLiteral("Erase everything on disk 4?"), 1);
        if (!confirmText.isEmpty()) {
            dialog.setConfirmText(confirmText);
        }
        QPushButton *yes = buttonOf(&dialog, "yesBt");
        QPushButton *no = buttonOf(&dialog, "noBt");
        QVERIFY(no->isDefault());
        QVERIFY(!yes->isDefault());
        if (!confirmText.isEmpty()) {
            QCOMPARE(yes->text(), confirmText);
            QVERIFY(yes->width() >= yes->fontMetrics().horizontalAdvance(confirmText) + 60);
        }
        QCOMPARE(no->y(), yes->y());
        // QRect::right() is x + width - 1, hence the extra 1: with the default text, 190 - 169 - 1
        // = 20.
        QCOMPARE(yes->x() - no->geometry().right() - 1, 20);
        // Left margin against right margin, 82 and 360 - 277 - 1 = 82 by default. One pixel is
        // allowed because an odd remainder can't be halved.
        QVERIFY(qAbs(no->x() - (360 - yes->geometry().right() - 1)) <= 1); // centred
        QWidget *focused = nullptr;
        // The focused widget is noted before the key press closes the dialog, and the key goes to
        // that widget, so the test doesn't choose the button itself.
        QTimer::singleShot(50, &dialog, [&]() {
            focused = QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTimer::singleShot(5000, &dialog, [&dialog]() { dialog.done(99); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(focused, no);
        QVERIFY(!dialog.isConfirmed());
    }

    void aQuestionAfterANoticeHasBothButtons()
    {
        wMessageDialog dialog;
        dialog.setText(QStringLiteral("a"), 0);
        dialog.setText(QStringLiteral("b"), 1);
        // The dialog is never shown here, so isVisible() would be false either way. isHidden()
        // tells whether the notice's hiding of the button was undone.
        QVERIFY(!buttonOf(&dialog, "noBt")->isHidden());
        QCOMPARE(buttonOf(&dialog, "yesBt")->pos(), QPoint(190, 119));
    }

    void theMaskCoversTheWindowWhileADialogIsOpen()
    {
        MaskedWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        bool maskShown = false;
        QRect maskGeometry;

        wMessageDialog dialog(&w.window);
        // The mask recognises dialogs by object name, so this name has to equal the one
        // MaskedWindow lists.
        QCOMPARE(dialog.objectName(), QStringLiteral("ZelMsg"));
        dialog.setText(QStringLiteral("x"), 0);
        tarnwelltest::answerNextDialog(true, [&](QWidget *) {
            maskShown = w.mask->isVisible();
            maskGeometry = w.mask->geometry();
        });
        dialog.exec();

        QVERIFY(maskShown);
        // Compares position as well as size, so the mask's geometry has to be in the same
        // coordinates as the window's.
        QCOMPARE(maskGeometry, w.window.geometry());
        QVERIFY(!w.mask->isVisible());
    }

    void onlyTheListedNamesShowTheMask_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("masks");
        QTest::newRow("dialog") << "ZelMsg" << true;
        QTest::newRow("other name") << "aboutUsWidget" << false;
        // Names are matched with regard to case.
        QTest::newRow("other case") << "zelmsg" << false;
        QTest::newRow("no name") << "" << false;
    }

    void onlyTheListedNamesShowTheMask()
    {
        QFETCH(QString, name);
        QFETCH(bool, masks);

        MaskedWindow w;
        // A plain widget with the dialog flag, so only its name can decide. show() doesn't block,
        // and the mask must have reacted by the time it returns.
        QWidget shown(&w.window, Qt::Dialog);
        shown.setObjectName(name);
        shown.show();
        QCOMPARE(w.mask->isVisible(), masks);
        shown.hide();
        QVERIFY(!w.mask->isVisible());
    }

    void theMaskStaysUntilTheLastDialogCloses()
    {
        MaskedWindow w;
        // Declared after the window, so both are destroyed before it. The window would otherwise
        // delete children that live on the stack.
        QWidget first(&w.window, Qt::Dialog);
        QWidget second(&w.window, Qt::Dialog);
        first.setObjectName(QStringLiteral("ZelMsg"));
        second.setObjectName(QStringLiteral("ZelMsg"));

        first.show();
        second.show();
        second.hide();
        QVERIFY(w.mask->isVisible());
        first.hide();
        QVERIFY(!w.mask->isVisible());

        // A dialog deleted while shown does not keep the mask up for the next one.
        auto *gone = new QWidget(&w.window, Qt::Dialog);
        gone->setObjectName(QStringLiteral("ZelMsg"));
        gone->show();
        delete gone;
        // Were the deleted dialog still counted, this would make two, and hiding one would leave
        // the mask up.
        first.show();
        first.hide();
        QVERIFY(!w.mask->isVisible());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include belongs here because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(MessageDialogTest)
#include "messagedialog_test.moc"
