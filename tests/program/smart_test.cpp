// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. page: the tables of SATA and NVMe drives taken from the
// registry, the clipboard text and the Excel export read back with a real reader.
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "Smart/smartwidget.h"
#include "globalmap.h"
#include "program_test_support.h"
#include "support/smart_attr.h"
#include "xlsx/xlsx_reader.h"
#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

using testsupport::smartAttr;

// READ THRESHOLDS data listing these identifiers and thresholds.
using Thresholds = QVector<QPair<int, int>>;

// Makes a drive of this bus with these rows (and these thresholds, when given) the registry's
// current drive and announces it.
void announceDrive(int busType, const QVector<SmartAttr> &attrs, const Thresholds &thresholds = {},
                   const char *model = "Lab SSD 1T")
{
    GlobalMap *map = GlobalMap::instance();
    map->resetForTesting();
    CachedDisk disk;
    disk.basicInfo.busType = busType;
    std::strncpy(disk.basicInfo.identifyInfo.mn, model, sizeof disk.basicInfo.identifyInfo.mn - 1);
    std::strncpy(disk.basicInfo.identifyInfo.sn, "SN0001", sizeof disk.basicInfo.identifyInfo.sn - 1);
    std::strncpy(disk.basicInfo.identifyInfo.fw, "FW1A", sizeof disk.basicInfo.identifyInfo.fw - 1);
    disk.smartInfo.attrCount = attrs.size();
    for (int i = 0; i < attrs.size(); ++i) {
        disk.smartInfo.attrs[i] = attrs.at(i);
    }
    disk.thresholdsKnown = !thresholds.isEmpty();
    for (int i = 0; i < thresholds.size(); ++i) {
        disk.smartThresholds[2 + 12 * i] = static_cast<unsigned char>(thresholds.at(i).first);
        disk.smartThresholds[3 + 12 * i] = static_cast<unsigned char>(thresholds.at(i).second);
    }
    map->disks.append(disk);
    map->indexMap[0] = 0;
    map->diskList[0].diskNumber = 0;
    map->setCurrentIndex(0);
}

QVector<SmartAttr> twoNvmeRows()
{
    return {smartAttr(0x01, "Critical Warning", 0, 0, 0, 0), smartAttr(0xC2, "Temperature", 0, 0, 0, 0x1F)};
}

// The page with its export file name given by the test instead of a dialog.
class ExportingPage : public smartWidget {
public:
    QString fileName;
    int asked = 0;

protected:
    QString askExportFileName() override
    {
        ++asked;
        return fileName;
    }
};

} // namespace

class SmartTest : public QObject {
    Q_OBJECT

public slots:
    void openFile(const QUrl &url) { opened << url; }

private:
    QList<QUrl> opened;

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
    }
    void init()
    {
        GlobalMap::instance()->resetForTesting();
        opened.clear();
    }

    void construction()
    {
        smartWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("smartWidget"));
        QCOMPARE(page.size(), QSize(888, 616));
        auto *title = page.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(title);
        QCOMPARE(title->geometry(), QRect(20, 30, 261, 30));
        QCOMPARE(title->text(), QStringLiteral("S.M.A.R.T.信息"));
        auto *copyBt = page.findChild<QPushButton *>(QStringLiteral("copyBt"));
        auto *exportBt = page.findChild<QPushButton *>(QStringLiteral("exportBt"));
        QVERIFY(copyBt && exportBt);
        QCOMPARE(copyBt->geometry(), QRect(589, 24, 171, 36));
        QCOMPARE(exportBt->geometry(), QRect(770, 24, 101, 36));
        QCOMPARE(copyBt->text(), QStringLiteral("复制到剪切板"));
        QCOMPARE(exportBt->text(), QStringLiteral("    导出"));
        for (const QString &image : {QStringLiteral("url(:/copy.png)"), QStringLiteral("url(:/copy1.png)"),
                                     QStringLiteral("url(:/copy2.png)")}) {
            QVERIFY2(copyBt->styleSheet().contains(image), qPrintable(image));
        }
        for (const QString &image : {QStringLiteral("url(:/export.png)"), QStringLiteral("url(:/export1.png)"),
                                     QStringLiteral("url(:/export2.png)")}) {
            QVERIFY2(exportBt->styleSheet().contains(image), qPrintable(image));
        }
        QTableView *view = page.tableView();
        QCOMPARE(view->geometry(), QRect(20, 73, 848, 484));
        QVERIFY(!view->showGrid());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!view->verticalHeader()->isVisible());
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), 44);
        QVERIFY(view->horizontalHeader()->stretchLastSection());
        QCOMPARE(page.model()->rowCount(), 0);
    }

    void tablesFollowTheCurrentDrive()
    {
        smartWidget page;
        announceDrive(BUS_SATA, {smartAttr(0x01, "Raw Read Error Rate", 0x0F, 100, 99, 0),
                                 smartAttr(0x09, "Power On", 0x32, 98, 98, 0x1F),
                                 smartAttr(0xC2, "Temperature", 0x22, 36, 50, 0x24)});
        QCOMPARE(page.model()->columnCount(), 9);
        QCOMPARE(page.baseColumnCount(), 7);
        QCOMPARE(page.model()->rowCount(), 3);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst",
                                                  "Raw Attribute Data", "数值", "阈值"}));
        // Without thresholds read the threshold cells stay empty.
        QCOMPARE(page.rowTexts().at(1),
                 (QStringList{"09", "Power On", "0x32", "0x0", "0x62", "0x62", "00 00 00 00 00 1F ", "31", ""}));
        QVERIFY(!(page.model()->item(0, 0)->flags() & Qt::ItemIsEditable));

        announceDrive(BUS_NVME, twoNvmeRows());
        QCOMPARE(page.model()->columnCount(), 4);
        QCOMPARE(page.baseColumnCount(), 3);
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "RawValue", "数值"}));
        const int described = page.tableView()->horizontalHeader()->sectionSize(1);
        QVERIFY2(described < 650, qPrintable(QString::number(described)));
        QCOMPARE(page.rowTexts().at(1), (QStringList{"C2", "Temperature", "00 00 00 00 00 1F ", "31"}));

        // A long description is cut at 650 pixels.
        announceDrive(BUS_NVME, {smartAttr(0x01, QByteArray(200, 'W').constData(), 0, 0, 0, 0)});
        QCOMPARE(page.tableView()->horizontalHeader()->sectionSize(1), 650);
        announceDrive(BUS_NVME, twoNvmeRows());

        // A drive of another bus leaves the table as it was.
        announceDrive(0, {smartAttr(0x05, "x", 0, 0, 0, 0)});
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "RawValue", "数值"}));
    }

    void decimalValuesThresholdsAndMarks()
    {
        smartWidget page;
        // A worn drive: 500 reallocated sectors with the value under its threshold, 75 degrees.
        announceDrive(BUS_SATA,
                      {smartAttr(0x05, "Reallocated Sectors Count", 0x33, 8, 8, 500),
                       smartAttr(0x09, "Power-On Hours", 0x32, 90, 90, 1234567),
                       smartAttr(0xC2, "Current Temperature", 0x22, 25, 20, 75),
                       smartAttr(0xCA, "SSD Life Left Percent", 0x30, 10, 10, 90),
                       smartAttr(0xF1, "Not in the thresholds", 0x32, 1, 1, 7)},
                      {{0x05, 10}, {0x09, 0}, {0xC2, 0}, {0xCA, 10}});
        struct Row {
            const char *value;
            const char *threshold;
            bool marked;
        };
        const Row rows[] = {{"500", "10 ⚠", true},
                            {"1,234,567", "0", false},
                            {"75 ℃", "0", false},
                            {"90", "10 ⚠", true},
                            {"7", "", false}};
        const QVector<QStringList> texts = page.rowTexts();
        QCOMPARE(texts.size(), 5);
        for (int r = 0; r < 5; ++r) {
            const QString where = QStringLiteral("row %1").arg(r);
            QCOMPARE(texts.at(r).at(7), QString::fromUtf8(rows[r].value));
            QCOMPARE(texts.at(r).at(8), QString::fromUtf8(rows[r].threshold));
            for (int c : {4, 7, 8}) {
                const QVariant foreground = page.model()->item(r, c)->data(Qt::ForegroundRole);
                QVERIFY2(foreground.isValid() == rows[r].marked, qPrintable(where));
                QVERIFY2(page.model()->item(r, c)->toolTip().isEmpty() != rows[r].marked, qPrintable(where));
            }
            QVERIFY2(!page.model()->item(r, 0)->data(Qt::ForegroundRole).isValid(), qPrintable(where));
        }

        // NVMe: kelvin as degrees Celsius, data units as bytes, no threshold column.
        announceDrive(BUS_NVME, {smartAttr(0x02, "Composite Temperature", 0, 0, 0, 310),
                                 smartAttr(0x08, "Data Units Written (low 48 bits)", 0, 0, 0, 98765),
                                 smartAttr(0x13, "Temperature Sensor 1 (Kelvin)", 0, 0, 0, 0)});
        QCOMPARE(page.model()->columnCount(), 4);
        QCOMPARE(page.rowTexts().at(0).at(3), QStringLiteral("37 ℃"));
        QCOMPARE(page.rowTexts().at(1).at(3), QStringLiteral("50,567,680,000 B"));
        QCOMPARE(page.rowTexts().at(2).at(3), QString()); // a sensor the drive lacks
    }

    void copyKeepsTheTablesOwnColumns()
    {
        smartWidget page;
        announceDrive(BUS_SATA,
                      {smartAttr(0x05, "Reallocated", 0x33, 8, 8, 500), smartAttr(0x09, "Hours", 0x32, 90, 90, 12)},
                      {{0x05, 10}});
        const QString first = QStringLiteral("05 Reallocated 0x33 0x0 0x8 0x8 00 00 00 00 01 F4  \n");
        const QString second = QStringLiteral("09 Hours 0x32 0x0 0x5A 0x5A 00 00 00 00 00 0C  \n");
        QCOMPARE(page.clipboardText(), first + second);
        page.tableView()->selectRow(1);
        QCOMPARE(page.clipboardText(), second);
        page.tableView()->selectAll();
        QCOMPARE(page.clipboardText(), first + second);
    }

    void copyWithoutSelection()
    {
        smartWidget page;
        announceDrive(BUS_NVME, twoNvmeRows());
        page.copyBtClicked();
        const QString expected = QStringLiteral("01 Critical Warning 00 00 00 00 00 00  \n"
                                                "C2 Temperature 00 00 00 00 00 1F  \n");
        QCOMPARE(page.clipboardText(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), expected);
    }

    void copySelectedRow()
    {
        smartWidget page;
        announceDrive(BUS_NVME, twoNvmeRows());
        page.tableView()->selectRow(1);
        page.copyBtClicked();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
                 QStringLiteral("C2 Temperature 00 00 00 00 00 1F  \n"));
    }

    void copyOfAnEmptyTableClearsTheClipboard()
    {
        smartWidget page;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        page.copyBtClicked();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QString());
    }

    void exportOfAnEmptyTableAsksNothing()
    {
        QTemporaryDir dir;
        ExportingPage page;
        page.fileName = dir.filePath(QStringLiteral("empty.xlsx"));
        page.exportBtClicked();
        QCOMPARE(page.asked, 0);
        QVERIFY(!QFileInfo::exists(page.fileName));
        QVERIFY(opened.isEmpty());
    }

    void cancelledExportWritesNothing()
    {
        QTemporaryDir dir;
        ExportingPage page;
        announceDrive(BUS_NVME, twoNvmeRows());
        page.exportBtClicked();
        QCOMPARE(page.asked, 1);
        QVERIFY(opened.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void exportedWorkbookReadsBack()
    {
        QTemporaryDir dir;
        ExportingPage page;
        page.fileName = dir.filePath(QStringLiteral("智能 smart.xlsx"));
        announceDrive(
            BUS_SATA,
            {smartAttr(0x09, "通电时间", 0x32, 98, 98, 0x1F), smartAttr(0xC2, "Temperature", 0, 36, 50, 0x24)},
            {{0x09, 0}, {0xC2, 40}});
        QString shown;
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) { shown = tarnwelltest::dialogText(dialog); });
        page.exportBtClicked();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page.fileName)});
        QVERIFY2(shown.contains(QStringLiteral("已导出到：") + QDir::toNativeSeparators(page.fileName)),
                 qPrintable(shown));

        QString error;
        const QJsonObject book = tarnwelltest::readWorkbook(page.fileName, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        const auto text = [&cells](const QString &cell) {
            return cells.value(cell).toObject().value(QStringLiteral("text")).toString();
        };
        // Row 1 names the drive: bold labels, plain values.
        const QStringList drive{"型号",     "Lab SSD 1T", "序列号", "SN0001",
                                "固件版本", "FW1A",       "日期",   QDate::currentDate().toString(Qt::ISODate)};
        for (int c = 0; c < drive.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('1')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), drive.at(c));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), c % 2 == 0);
        }
        // Row 2 the header as the page shows it, the new columns at the end.
        const QStringList header{"ID",    "Description",        "FlagL", "FlagH", "Attribute",
                                 "Worst", "Raw Attribute Data", "数值",  "阈值"};
        for (int c = 0; c < header.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('2')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), header.at(c));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), true);
            QCOMPARE(cell.value(QStringLiteral("color")).toString(), QStringLiteral("FF000080"));
            QCOMPARE(cell.value(QStringLiteral("size")).toDouble(), 12.0);
            QCOMPARE(cell.value(QStringLiteral("horizontal")).toString(), QStringLiteral("left"));
            QCOMPARE(cell.value(QStringLiteral("vertical")).toString(), QStringLiteral("center"));
        }
        const QStringList first{"09", "通电时间", "0x32", "0x0", "0x62", "0x62", "00 00 00 00 00 1F ", "31", "0"};
        for (int c = 0; c < first.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('3')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), first.at(c));
            QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), false);
        }
        QCOMPARE(text(QStringLiteral("A4")), QStringLiteral("C2"));
        QCOMPARE(text(QStringLiteral("I4")), QStringLiteral("40 ⚠"));
        QCOMPARE(cells.size(), 8 + 3 * 9);
        const QJsonObject heights = book.value(QStringLiteral("heights")).toObject();
        QCOMPARE(heights.value(QStringLiteral("2")).toDouble(), 50.0);
        QVERIFY(!heights.contains(QStringLiteral("1")));
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        const QMap<QString, double> expected{{"A", 15}, {"B", 50}, {"C", 15}, {"H", 15}, {"I", 30}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double width = widths.value(it.key()).toDouble();
            QVERIFY2(width >= it.value() && width < it.value() + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(width)));
        }
    }

    void exportFileNames()
    {
        smartWidget page;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(documents).isDir()) {
            documents = QDir::homePath();
        }
        struct Case {
            const char *model;
            QString file;
        };
        const Case cases[] = {{"Lab SSD 1T", QStringLiteral("Lab SSD 1T ") + today + QStringLiteral(".xlsx")},
                              {"Maker/Drive: 2*", QStringLiteral("Maker_Drive_ 2_ ") + today + QStringLiteral(".xlsx")},
                              {"", QStringLiteral("S.M.A.R.T. ") + today + QStringLiteral(".xlsx")}};
        for (const Case &c : cases) {
            announceDrive(BUS_NVME, twoNvmeRows(), {}, c.model);
            QCOMPARE(page.defaultExportFileName(), QDir(documents).filePath(c.file));
        }

        const QStringList typed{"/tmp/report",        "/tmp/report.xlsx",  "/tmp/report.XLS",
                                "/tmp/smart 2026.12", "/tmp/dir.d/report", ""};
        const QStringList written{"/tmp/report.xlsx",        "/tmp/report.xlsx",       "/tmp/report.XLS",
                                  "/tmp/smart 2026.12.xlsx", "/tmp/dir.d/report.xlsx", ""};
        for (int i = 0; i < typed.size(); ++i) {
            QCOMPARE(smartWidget::exportFileNameWithExtension(typed.at(i)), written.at(i));
        }
    }

    void nameWithoutExtensionGetsIt()
    {
        QTemporaryDir dir;
        ExportingPage page;
        page.fileName = dir.filePath(QStringLiteral("report"));
        announceDrive(BUS_NVME, twoNvmeRows());
        QString shown;
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) { shown = tarnwelltest::dialogText(dialog); });
        page.exportBtClicked();
        const QString written = dir.filePath(QStringLiteral("report.xlsx"));
        QVERIFY(QFileInfo::exists(written));
        QVERIFY(!QFileInfo::exists(page.fileName));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(written)), qPrintable(shown));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(written)});
    }

    void anExistingFileTheDialogDidNotNameIsReplacedOnlyWhenConfirmed()
    {
        QTemporaryDir dir;
        ExportingPage page;
        page.fileName = dir.filePath(QStringLiteral("report"));
        const QString existing = dir.filePath(QStringLiteral("report.xlsx"));
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        announceDrive(BUS_NVME, twoNvmeRows());
        QString asked;
        tarnwelltest::answerNextDialog(false, [&asked](QWidget *dialog) { asked = tarnwelltest::dialogText(dialog); });
        page.exportBtClicked();
        QVERIFY2(asked.contains(QStringLiteral("已存在")), qPrintable(asked));
        QFile kept(existing);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        kept.close();
        QVERIFY(opened.isEmpty());

        // Confirmed: replaced, then the notice of where it went.
        tarnwelltest::answerNextDialog(true, [](QWidget *) { tarnwelltest::answerNextDialog(true); });
        page.exportBtClicked();
        QString error;
        QVERIFY2(!tarnwelltest::readWorkbook(existing, &error).isEmpty(), qPrintable(error));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(existing)});
    }

    void failedExportIsReported()
    {
        ExportingPage page;
        page.fileName = QStringLiteral("/proc/tarnwell-smart.xlsx");
        announceDrive(BUS_NVME, twoNvmeRows());
        QString shown;
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                shown += label->text();
            }
        });
        page.exportBtClicked();
        // One language: the translated sentence with the path, not the system's reason.
        QCOMPARE(shown, QStringLiteral("导出失败：无法写入 /proc/tarnwell-smart.xlsx"));
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(SmartTest)
#include "smart_test.moc"
