// SPDX-License-Identifier: GPL-3.0-or-later
// The system-information page over a stand-in dmidecode: its form, the six tabs, the rows of a
// failed query, the language of the row names, and the export.
#include <cstring>
#include <filesystem>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "SysInfoWidget/sysinfowidget.h"
#include "hostinfo/hostinfo.h"
#include "program_test_support.h"
#include "xlsx/xlsx_reader.h"

#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

// A system without /proc, /sys or a PCI name database: what the page shows comes from the
// stand-in dmidecode alone, whatever machine runs the test.
core::HostSources noSystemFiles()
{
    core::HostSources sources;
    sources.root = QStringLiteral(TARNWELL_TEST_SOURCE_DIR "/tests/core/fixtures/host/no-such-tree").toStdString();
    return sources;
}

// The page with its export file name given by the test instead of a dialog.
class ExportingPage : public sysInfoWidget {
public:
    ExportingPage() : sysInfoWidget(nullptr, noSystemFiles()) {}
    QString fileName;
    int asked = 0;

protected:
    QString askExportFileName() override
    {
        ++asked;
        return fileName;
    }
};

QStringList shown(const QWidget &page, const char *prefix)
{
    QStringList texts;
    for (int i = 0; i < sysInfoWidget::kRows; ++i) {
        auto *label = page.findChild<QLabel *>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
        if (label && !label->isHidden()) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace

class SysInfoTest : public QObject {
    Q_OBJECT

public slots:
    void openFile(const QUrl &url) { opened << url; }

private:
    QList<QUrl> opened;
    QTemporaryDir tools;

    // dmidecode answers as the stand-in's scenario does; the page queries when it is built.
    void useDmidecode(const char *scenario)
    {
        const QString link = tools.filePath(QLatin1String(scenario));
        if (!QFileInfo::exists(link)) {
            QVERIFY(QFile::link(QStringLiteral(FAKE_DMIDECODE), link));
        }
        ostra::hostinfo::setDmidecodePathForTesting(link.toStdString());
    }

private slots:
    void initTestCase()
    {
#ifdef TARNWELL_HAVE_RESOURCES
        tarnwellInitResources();
#endif
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFile");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ostra::hostinfo::setDmidecodePathForTesting("");
    }
    void init()
    {
        opened.clear();
    }

    void form()
    {
        useDmidecode("normal");
        sysInfoWidget page(nullptr, noSystemFiles());
        QCOMPARE(page.objectName(), QStringLiteral("sysInfoWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
        const QVector<QPair<QString, QRect>> geometry{
            {"label", QRect(20, 30, 211, 30)},          {"label_2", QRect(22, 134, 816, 1)},
            {"computerInfoBt", QRect(23, 102, 91, 22)}, {"mainBoardInfoBt", QRect(145, 102, 101, 22)},
            {"CpuInfoBt", QRect(277, 102, 80, 22)},     {"memInfoBt", QRect(388, 102, 101, 22)},
            {"BiosInfoBt", QRect(520, 102, 70, 22)},    {"IdeInfoBt", QRect(621, 102, 121, 22)},
            {"checkedLab", QRect(23, 133, 91, 3)},      {"exportBt", QRect(767, 24, 101, 36)},
            {"nameLab0", QRect(23, 175, 168, 18)},      {"valueLab7", QRect(196, 173 + 44 * 7, 476, 20)},
        };
        for (const auto &child : geometry) {
            auto *widget = page.findChild<QWidget *>(child.first);
            QVERIFY2(widget, qPrintable(child.first));
            QCOMPARE(widget->geometry(), child.second);
        }
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("系统信息"));
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("exportBt"))->styleSheet().contains(":/export1.png"));
        // LANG=C.UTF-8: English tab titles and row names.
        QCOMPARE(page.language(), UiLanguage::English);
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("IdeInfoBt"))->text(), QStringLiteral("IDE Controller"));
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("computerInfoBt"))->styleSheet().contains("#1289FF"));
        QCOMPARE(shown(page, "nameLab"), QStringList({"Operating System", "Username", "Hostname"}));
        QCOMPARE(shown(page, "valueLab").size(), 3);
    }

    // Each tab's rows from the stand-in's answers, blanks and line feeds simplified; the selection
    // bar follows the button; the BIOS query fails here, so its tab has one "N/A" row.
    void tabs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("mainboard") << "mainBoardInfoBt"
                                   << QStringList{"Motherboard Model", "Serial Number", "Motherboard Version"}
                                   << QStringList{"TB-100 Test Board", "Not Specified", "1.0"};
        QTest::newRow("processor") << "CpuInfoBt"
                                   << QStringList{"CPU Model", "Number of Cores", "Frequency", "Number of Processor"}
                                   << QStringList{"Example Octa Processor 3.4GHz Example Octa Processor 3.4GHz", "8",
                                                  "3400 MHz 3400 MHz", "16"};
        QTest::newRow("memory") << "memInfoBt"
                                << QStringList{"Memory Model", "Serial Number", "Capacity", "Operating Frequency",
                                               "Manufacturer"}
                                << QStringList{"EXM-16G-3200", "0000A1B2", "16 GB", "3200 MT/s", "Example Memory"};
        QTest::newRow("BIOS failed") << "BiosInfoBt" << QStringList{"N/A"} << QStringList{};
    }

    void tabs()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        useDmidecode("failvendor");
        sysInfoWidget page(nullptr, noSystemFiles());
        auto *bt = page.findChild<QPushButton *>(button);
        QVERIFY(bt);
        QTest::mouseClick(bt, Qt::LeftButton);
        QCOMPARE(shown(page, "nameLab"), names);
        QCOMPARE(shown(page, "valueLab"), values);
        QVERIFY(bt->styleSheet().contains("#1289FF"));
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("computerInfoBt"))->styleSheet().contains("#2D2D2D"));
        const QRect bar = page.findChild<QLabel *>(QStringLiteral("checkedLab"))->geometry();
        QCOMPARE(bar, QRect(bt->x(), 133, bt->width(), 3));
    }

    // Values shown simplified or "N/A"; the controller's texts as they are; a tab number out of
    // range shows the computer tab; Korean row names.
    void valuesAndLanguage()
    {
        useDmidecode("failing");
        sysInfoWidget page(nullptr, noSystemFiles());
        page.setShowType(1);
        QCOMPARE(shown(page, "nameLab"), QStringList({"N/A"})); // dmidecode failed: no mainboard
        auto summary = std::make_unique<core::HostSummary>(page.summary());
        summary->hasBoard = true;
        std::strcpy(summary->board.product, "  Test \t Board \n");
        summary->hasIde = true;
        summary->ide = {"SATA  Controller", "", "6.1.0", "Linux kernel"};
        page.setSummary(*summary);
        page.setShowType(1);
        QCOMPARE(shown(page, "valueLab"), QStringList({"Test Board", "N/A", "N/A"}));
        page.setShowType(5);
        QCOMPARE(shown(page, "valueLab"), QStringList({"SATA  Controller", "", "6.1.0", "Linux kernel"}));
        page.setShowType(7);
        QCOMPARE(page.showType(), 0);
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("IdeInfoBt"))->styleSheet().contains("#2D2D2D"));
        page.setLanguage(UiLanguage::Korean);
        page.setShowType(5);
        QCOMPARE(shown(page, "nameLab"), QStringList({"드라이버 설명", "제조사", "드라이버 버전", "드라이버  공급자"}));
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("memInfoBt"))->text(), QStringLiteral("메모리"));
    }

    // dmidecode without tables: the tabs show the machine from /proc and /sys (a virtual machine's
    // fixture tree) instead of "N/A".
    void systemFilesWhereTheTablesGiveNothing()
    {
        useDmidecode("failing");
        core::HostSources vm;
        vm.root = TARNWELL_TEST_SOURCE_DIR "/tests/core/fixtures/host/vm";
        sysInfoWidget page(nullptr, vm);
        const QVector<QPair<int, QStringList>> tabs{
            {1, {"Standard PC (Q35 + ICH9, 2009)", "N/A", "pc-q35-7.2"}},
            {2, {"QEMU Virtual CPU version 2.5+", "4", "2400 MHz", "4"}},
            {3, {"N/A", "N/A", "2 GB", "N/A", "N/A"}},
            {4, {"1.16.2-debian-1.16.2-1", "04/01/2014", "SeaBIOS"}},
        };
        for (const auto &tab : tabs) {
            page.setShowType(tab.first);
            QCOMPARE(shown(page, "valueLab"), tab.second);
        }
    }

    // The workbook of what the page holds, opened afterwards; a cancelled dialog writes nothing; a
    // failed save says why and leaves no file.
    void exportWorkbook()
    {
        useDmidecode("failvendor");
        ExportingPage page;
        QTemporaryDir dir;
        page.fileName = dir.filePath(QStringLiteral("host.xlsx"));
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("exportBt")), Qt::LeftButton);
        QCOMPARE(page.asked, 1);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page.fileName)});
        QString error;
        const QJsonObject book = tarnwelltest::readWorkbook(page.fileName, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        QCOMPARE(cells.value("A7").toObject().value("text").toString(), QStringLiteral("Motherboard Model"));
        // As stored: the tool's line feed is kept.
        QCOMPARE(cells.value("B7").toObject().value("text").toString(), QStringLiteral("TB-100 Test Board\n"));
        QCOMPARE(cells.value("B18").toObject().value("text").toString(), QStringLiteral("EXM-16G-3200"));
        QCOMPARE(cells.value("A25").toObject().value("text").toString(), QStringLiteral("BIOS Version"));

        page.fileName.clear();
        opened.clear();
        page.on_exportBt_clicked();
        QVERIFY(opened.isEmpty());

        page.fileName = dir.filePath(QStringLiteral("missing/host.xlsx"));
        QString message;
        tarnwelltest::answerNextDialog(true,
                                       [&message](QWidget *dialog) { message = tarnwelltest::dialogText(dialog); });
        page.on_exportBt_clicked();
        QVERIFY2(message.contains(QStringLiteral("missing")), qPrintable(message));
        QVERIFY(opened.isEmpty());
        QVERIFY(!QFileInfo::exists(page.fileName));
    }
};

QTEST_MAIN(SysInfoTest)
#include "sysinfo_test.moc"
