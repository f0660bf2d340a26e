// SPDX-License-Identifier: GPL-3.0-or-later
// The window in English: every page and the messages of its flows show no Chinese, Japanese or
// Korean character. The lab's drives are named in ASCII, so any such character is the program's.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include "MainWindow/mainmenubar.h"
#include "MainWindow/mainwidget.h"
#include "MainWindow/menubt.h"
#include "SecureEraseWidget/secureerasewidget.h"
#include "globalmap.h"
#include "program_test_support.h"

namespace {

bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x1100 && u <= 0x11FF);
}

bool hasCjk(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isCjk);
}

// The texts a person can see on the shown widgets under root, each with the widget's name.
QStringList cjkTexts(QWidget *root)
{
    QStringList found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) && w != root) {
            continue;
        }
        QStringList texts{w->toolTip()};
        if (auto *label = qobject_cast<QLabel *>(w)) {
            texts << label->text();
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            texts << button->text();
        }
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        }
        for (const QString &text : texts) {
            if (hasCjk(text)) {
                found << w->objectName() + ": " + text;
            }
        }
    }
    return found;
}

} // namespace

class EnglishTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(translator_.load(QStringLiteral("translations/lang_English")));
        QCoreApplication::installTranslator(&translator_);
    }

    void init() { GlobalMap::instance()->resetForTesting(); }

    void everyPageIsInEnglish()
    {
        tarnwelltest::TestLab lab(tarnwelltest::sataDrives(2));
        lab.install();
        GlobalMap::instance()->refreshDiskMap();
        mainWidget window;
        window.showAllTools();
        window.show();
        auto *menu = window.findChild<mainMenuBar *>();
        QStringList found;
        for (int m = diskInfoMode; m <= updateMode; ++m) {
            menuBt *button = menu->button(static_cast<menuBtMode_E>(m));
            QVERIFY(!button->isHidden());
            QTest::mouseClick(button, Qt::LeftButton);
            for (const QString &text : cjkTexts(&window)) {
                found << QString::number(m) + " " + text;
            }
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The erase page's refusal of the system disk comes from the translation too.
    void theEraseRefusalIsInEnglish()
    {
        tarnwelltest::TestLab lab(tarnwelltest::sataDrives(2), 0);
        lab.install();
        GlobalMap::instance()->refreshDiskMap();
        GlobalMap::instance()->setCurrentIndex(0);
        secureEraseWidget page;
        QStringList shown;
        // The refusal comes alone, without a question before it.
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) { shown << tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 20000);
        QVERIFY2(shown.last().contains(QStringLiteral("system disk")), qPrintable(shown.last()));
        for (const QString &text : shown) {
            QVERIFY2(!hasCjk(text), qPrintable(text));
        }
    }

private:
    QTranslator translator_;
};

QTEST_MAIN(EnglishTest)
#include "english_test.moc"
