// SPDX-License-Identifier: GPL-3.0-or-later
// The pointers out of the program: the about card, the help link of the title bar and the more-tools
// page, their texts and where their links lead.
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include "MainWindow/aboutuswidget.h"
#include "MainWindow/maintitlebar.h"
#include "MainWindow/moretoolswidget.h"
#include "locale_rules.h"
#include "program_test_support.h"
#include "tarnwell_resources.h"
#include "tarnwell_version.h"

namespace {

// Stands in for the desktop's handlers of documents and web pages.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival, so a test can check that one click opened one address and not two.
    QList<QUrl> urls;

public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler, as the string "open",
    // so renaming it or changing its single QUrl parameter would compile and yet break the
    // hand-over at run time.
    void open(const QUrl &url) { urls.append(url); }
};

// A label that isn't found gives a text naming it, so the comparison fails with a readable message
// instead of reading through a null pointer.
QString textOf(QWidget *owner, const QString &name)
{
    auto *label = owner->findChild<QLabel *>(name);
    return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

// Each test makes its own widget, but the URL handlers and the PDF reader check belong to the
// whole process. A test that sets them therefore has to clear them again for the tests after it.
class AboutAndToolsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this slot once, ahead of the tests, so the call precedes the making of any
    // widget.
    void initTestCase() { tarnwellInitResources(); }

    void aboutShowsVersionSupportAndNotice()
    {
        aboutUsWidget about;
        QCOMPARE(about.objectName(), QStringLiteral("aboutUsWidget"));
        // Taller only where the notice needs it (the fonts here are not the program's).
        QCOMPARE(about.width(), aboutUsWidget::kWidth);
        QVERIFY(about.height() >= aboutUsWidget::kHeight);
        // The release the build was configured with, as the package and tarnwell-cli --version give it.
        QCOMPARE(textOf(&about, QStringLiteral("verLab")), QStringLiteral("当前版本 V" TARNWELL_VERSION));
        QCOMPARE(textOf(&about, QStringLiteral("label_3")), QStringLiteral("任何建议可以反馈到"));

        // The support address only where the build names one.
        const QString configured = QStringLiteral(TARNWELL_SUPPORT_URL);
        auto *email = about.findChild<QLabel *>(QStringLiteral("emailLab"));
        // The card is never shown, so isVisible() would be false for every label. isHidden() tells
        // whether the label itself was hidden.
        QCOMPARE(email->isHidden(), configured.isEmpty());
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("label_3"))->isHidden(), configured.isEmpty());
        QCOMPARE(email->text(), configured);
        // The text was just found equal to the configured address, so this also fails a build
        // configured with a placeholder under the reserved .example domain.
        QVERIFY(!email->text().contains(QStringLiteral(".example")));

        auto *notice = about.findChild<QLabel *>(QStringLiteral("label_2"));
        QVERIFY(notice != nullptr);
        QVERIFY(!notice->text().isEmpty());
        QVERIFY(notice->wordWrap());
        // Inside the panel, below whatever is shown above it.
        QVERIFY(QRect(QPoint(0, 0), about.size()).contains(notice->geometry()));
        // A hidden label still has a geometry, so its bottom edge would be a misleading limit.
        // Without an address the notice is held to a fixed y of 67 instead.
        QVERIFY(notice->geometry().top() >= (email->isHidden() ? 67 : email->geometry().bottom()));
    }

    void aboutNoticeFitsInEveryLanguage_data()
    {
        // The paths are relative to the working directory and carry no suffix, because
        // QTranslator::load also tries the name with .qm added.
        QTest::addColumn<QString>("translation");
        QTest::newRow("Chinese") << "translations/lang_Chinese";
        QTest::newRow("Korean") << "translations/lang_Korean";
        QTest::newRow("English") << "translations/lang_English";
    }

    void aboutNoticeFitsInEveryLanguage()
    {
        QFETCH(QString, translation);
        QTranslator translator;
        QVERIFY(translator.load(translation));
        // The translator is installed just while the card is constructed. It is removed ahead of
        // the checks, since a failing check returns from the function at once and would skip any
        // clean-up below it.
        QCoreApplication::installTranslator(&translator);
        aboutUsWidget about;
        QCoreApplication::removeTranslator(&translator);
        auto *notice = about.findChild<QLabel *>(QStringLiteral("label_2"));
        // heightForWidth gives the height the wrapped text needs at the label's present width. If
        // that exceeds the label's height, the last lines are cut off.
        QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());
        QVERIFY(QRect(QPoint(0, 0), about.size()).contains(notice->geometry()));
    }

    void helpOpensTheFaqOfTheSystemLanguage()
    {
        // With the check answered here, the result doesn't depend on which PDF readers the machine
        // has.
        mainTitleBar::setPdfReaderCheckForTesting([]() { return true; });
        UrlRecorder reader;
        // From here on QDesktopServices::openUrl passes file URLs to the recorder, so it must be
        // set before the click.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &reader, "open");
        mainTitleBar bar;
        auto *help = bar.findChild<QPushButton *>(QStringLiteral("helpBt"));
        QVERIFY(help != nullptr);
        QCOMPARE(help->text(), QStringLiteral("帮助文档"));

        QTest::mouseClick(help, Qt::LeftButton);
        // Unset before the checks, because a failing one leaves the function early.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QCOMPARE(reader.urls.size(), 1);
        const QUrl handed = reader.urls.at(0);
        QVERIFY(handed.isLocalFile());
        // An absolute file URL (file:///...), which xdg-open and gio accept; no relative "file:./".
        QVERIFY2(handed.toString().startsWith(QStringLiteral("file:///")), qPrintable(handed.toString()));
        QVERIFY(QFileInfo(handed.toLocalFile()).isAbsolute());
        // The expected path is made absolute against the working directory, which is why the test
        // depends on where it is started.
        QCOMPARE(handed.toLocalFile(), QFileInfo(faqFileForLocale(QLocale::system().name())).absoluteFilePath());
        QCOMPARE(handed, mainTitleBar::helpDocumentUrl(QLocale::system().name()));
        // The tests run where the program does, beside its documents.
        QVERIFY2(QFileInfo::exists(handed.toLocalFile()), qPrintable(handed.toLocalFile()));
        mainTitleBar::setPdfReaderCheckForTesting({});
    }

    void helpSaysSoWhereNothingOpensAPdf()
    {
        mainTitleBar::setPdfReaderCheckForTesting([]() { return false; });
        UrlRecorder reader;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &reader, "open");
        mainTitleBar bar;
        QString seen;
        // A modal dialog holds up the click until it is closed, so the answer has to be arranged
        // beforehand. The lambda copies the text out for the checks made once the dialog is gone.
        tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(bar.findChild<QPushButton *>(QStringLiteral("helpBt")), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        mainTitleBar::setPdfReaderCheckForTesting({});
        QVERIFY2(seen.contains(QStringLiteral("没有可以打开PDF文档的程序")), qPrintable(seen));
        // It names the document, so that the user can open it another way.
        QVERIFY2(seen.contains(mainTitleBar::helpDocumentUrl(QLocale::system().name()).toLocalFile()),
                 qPrintable(seen));
        // The recorder was in place during the click, so an empty list shows that no attempt was
        // made to open the document.
        QVERIFY(reader.urls.isEmpty());
    }

    void moreToolsShowsThreeToolsWithTheirPages_data()
    {
        // The button, tag and nameLabel columns hold object names. Each row ties a button to its
        // two labels, so texts swapped between tools fail.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("tagText");
        QTest::addColumn<QString>("nameLabel");
        QTest::addColumn<QString>("tool");
        QTest::newRow("information") << "pushButton"
                                     << "label_3"
                                     << "硬盘信息读取工具"
                                     << "label_7"
                                     << "GSmartControl";
        QTest::newRow("partitioning") << "pushButton_2"
                                      << "label_4"
                                      << "硬盘分区工具"
                                      << "label_8"
                                      << "GParted";
        QTest::newRow("benchmark") << "pushButton_3"
                                   << "label_5"
                                   << "硬盘性能测试工具"
                                   << "label_9"
                                   << "GNOME Disks";
    }

    void moreToolsShowsThreeToolsWithTheirPages()
    {
        QFETCH(QString, button);
        QFETCH(QString, tag);
        QFETCH(QString, tagText);
        QFETCH(QString, nameLabel);
        QFETCH(QString, tool);

        moreToolsWidget page;
        QCOMPARE(textOf(&page, tag), tagText);
        QCOMPARE(textOf(&page, nameLabel), tool);
        auto *link = page.findChild<QPushButton *>(button);
        QVERIFY(link != nullptr);
        // isVisibleTo tells whether the button would appear if the page were shown, which it never
        // is here.
        QVERIFY(link->isVisibleTo(&page));
        QVERIFY(page.findChild<QLabel *>(tag)->isVisibleTo(&page));
        QVERIFY(page.findChild<QLabel *>(nameLabel)->isVisibleTo(&page));

        UrlRecorder browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        // Plain http is caught too, so a link with that scheme is recorded and fails the scheme
        // check below instead of starting a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        QTest::mouseClick(link, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

        QCOMPARE(browser.urls.size(), 1);
        const QUrl opened = browser.urls.at(0);
        QVERIFY(opened.isValid());
        QCOMPARE(opened.scheme(), QStringLiteral("https"));
        // Tools from Debian's archive, described on its package pages.
        QCOMPARE(opened.host(), QStringLiteral("packages.debian.org"));
        // What the page shows is where it leads, and it shows all of it.
        QCOMPARE(opened.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2), link->text());
        // A widget that was never shown may not have its style's font yet. Polishing applies it,
        // so that the width is measured in the font the user would see.
        link->ensurePolished();
        QVERIFY2(link->fontMetrics().horizontalAdvance(link->text()) < link->width(), qPrintable(link->text()));
    }

    void theBadSectorToolStaysHidden()
    {
        moreToolsWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("moreToolsWidget"));
        // The labels and the button must still exist in the page; they are just not to be seen.
        for (const char *name : {"label_6", "label_10"}) {
            auto *label = page.findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label != nullptr);
            QVERIFY(!label->isVisibleTo(&page));
        }
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("pushButton_4"))->isVisibleTo(&page));

        int toolsShown = 0;
        // This counts every visible button anywhere in the page, so a new button of any kind has
        // to be reckoned with here.
        for (QPushButton *link : page.findChildren<QPushButton *>()) {
            toolsShown += link->isVisibleTo(&page) ? 1 : 0;
        }
        QCOMPARE(toolsShown, 3);
    }

    void moreToolsSaysHowToInstallAndHasNoGapUnderTheTitle()
    {
        moreToolsWidget page;
        const QString install = textOf(&page, QStringLiteral("installLab"));
        QVERIFY2(install.contains(QStringLiteral("sudo apt install gsmartcontrol gparted gnome-disk-utility")),
                 qPrintable(install));
        auto *title = page.findChild<QLabel *>(QStringLiteral("label"));
        auto *section = page.findChild<QLabel *>(QStringLiteral("label_2"));
        // geometry() is in the parent's coordinates, so these differences mean something as long
        // as the labels share one parent.
        QVERIFY(section->geometry().top() - title->geometry().bottom() <= 30);
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("label_3"))->geometry().top() - section->geometry().bottom() <=
                30);
    }
};

// QTEST_MAIN makes the QApplication that widgets need. The .moc file is included because the
// Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(AboutAndToolsTest)
#include "aboutandtools_test.moc"
