// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own translations beside the program's: file dialogs and standard buttons speak the language
// the interface speaks.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include "locale_rules.h"

// Loads Qt's catalogue for a locale through loadQtTranslations, installs it when that succeeds and
// reads the text a real Cancel button then shows. The data rows cover locales that load a
// catalogue and locales that stay with the built-in English; a further case points the loader at a
// folder that does not exist. Installed translators belong to the application object, which lives
// through the whole run, so a row takes its own out before the next one starts.
class QtTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Korean") << "ko_KR" << true << QStringLiteral("취소");
        QTest::newRow("Chinese") << "zh_CN" << true << QStringLiteral("取消");
        QTest::newRow("Taiwan speaks the interface's Chinese") << "zh_TW" << true << QStringLiteral("取消");
        QTest::newRow("English is built in") << "en_US" << false << QStringLiteral("Cancel");
        QTest::newRow("a language without a translation stays English") << "de_DE" << false << "Cancel";
    }

    void standardButtonsFollowTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(bool, loaded);
        QFETCH(QString, cancel);
        QTranslator translator;
        QCOMPARE(loadQtTranslations(translator, locale), loaded);
        if (loaded) {
            // Has to come before the button box is built, since the box fetches its texts while it
            // is created.
            QVERIFY(QCoreApplication::installTranslator(&translator));
        }
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        // A button text can carry a mnemonic marker: "&Cancel" is compared as "Cancel".
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), cancel);
        // For rows that installed nothing this finds no translator and changes nothing.
        QCoreApplication::removeTranslator(&translator);
    }

    void aFolderWithoutTheCatalogueLoadsNothing()
    {
        QTranslator translator;
        QVERIFY(!loadQtTranslations(translator, QStringLiteral("ko_KR"), QStringLiteral("/nonexistent")));
        QVERIFY(translator.isEmpty());
    }
};

QTEST_MAIN(QtTranslationTest)
#include "qttranslation_test.moc"
