// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. page: the tables of SATA and NVMe drives taken from the
// registry, the clipboard text and the Excel export read back with a real reader.
#include <QClipboard>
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
#include "xlsx/xlsx_reader.h"
#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

SmartAttr attr(uint8_t id, const char *describe, uint16_t flags, uint8_t value, uint8_t worst, uint64_t raw)
{
    SmartAttr a{};
    a.id = id;
    a.flagL = static_cast<uint8_t>(flags & 0xFF);
    a.flagH = static_cast<uint8_t>(flags >> 8);
    a.attribute = value;
    a.worst = worst;
    for (int i = 0; i < 6; ++i) {
        a.raw[i] = static_cast<uint8_t>(raw >> (8 * i));
    }
    a.rawValue = raw;
    std::strncpy(a.describe, describe, sizeof a.describe - 1);
    return a;
}

// Makes a drive of this bus with these rows the registry's current drive and announces it.
void announceDrive(int busType, const QVector<SmartAttr> &attrs)
{
    GlobalMap *map = GlobalMap::instance();
    map->resetForTesting();
    CachedDisk disk;
    disk.basicInfo.busType = busType;
    disk.smartInfo.attrCount = attrs.size();
    for (int i = 0; i < attrs.size(); ++i) {
        disk.smartInfo.attrs[i] = attrs.at(i);
    }
    map->disks.append(disk);
    map->indexMap[0] = 0;
    map->diskList[0].diskNumber = 0;
    map->setCurrentIndex(0);
}

QVector<SmartAttr> twoNvmeRows()
{
    return {attr(0x01, "Critical Warning", 0, 0, 0, 0), attr(0xC2, "Temperature", 0, 0, 0, 0x1F)};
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
        announceDrive(BUS_SATA,
                      {attr(0x01, "Raw Read Error Rate", 0x0F, 100, 99, 0), attr(0x09, "Power On", 0x32, 98, 98, 0x1F),
                       attr(0xC2, "Temperature", 0x22, 36, 50, 0x24)});
        QCOMPARE(page.model()->columnCount(), 7);
        QCOMPARE(page.model()->rowCount(), 3);
        QCOMPARE(page.headerTexts(),
                 (QStringList{"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data"}));
        QCOMPARE(page.rowTexts().at(1),
                 (QStringList{"09", "Power On", "0x32", "0x0", "0x62", "0x62", "00 00 00 00 00 1F "}));
        QVERIFY(!(page.model()->item(0, 0)->flags() & Qt::ItemIsEditable));

        announceDrive(BUS_NVME, twoNvmeRows());
        QCOMPARE(page.model()->columnCount(), 3);
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "RawValue"}));
        QCOMPARE(page.tableView()->horizontalHeader()->sectionSize(1), 650);
        QCOMPARE(page.rowTexts().at(1), (QStringList{"C2", "Temperature", "00 00 00 00 00 1F "}));

        // A drive of another bus leaves the table as it was.
        announceDrive(0, {attr(0x05, "x", 0, 0, 0, 0)});
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "RawValue"}));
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
        announceDrive(BUS_SATA,
                      {attr(0x09, "通电时间", 0x32, 98, 98, 0x1F), attr(0xC2, "Temperature", 0, 36, 50, 0x24)});
        page.exportBtClicked();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page.fileName)});

        QString error;
        const QJsonObject book = tarnwelltest::readWorkbook(page.fileName, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        const QStringList header{"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data"};
        for (int c = 0; c < header.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('1')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), header.at(c));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), true);
            QCOMPARE(cell.value(QStringLiteral("color")).toString(), QStringLiteral("FF000080"));
            QCOMPARE(cell.value(QStringLiteral("size")).toDouble(), 12.0);
            QCOMPARE(cell.value(QStringLiteral("horizontal")).toString(), QStringLiteral("left"));
            QCOMPARE(cell.value(QStringLiteral("vertical")).toString(), QStringLiteral("center"));
        }
        const QStringList second{"09", "通电时间", "0x32", "0x0", "0x62", "0x62", "00 00 00 00 00 1F "};
        for (int c = 0; c < second.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('2')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), second.at(c));
            QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), false);
        }
        QCOMPARE(cells.value(QStringLiteral("A3")).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("C2"));
        QCOMPARE(cells.size(), 3 * 7);
        QCOMPARE(book.value(QStringLiteral("heights")).toObject().value(QStringLiteral("1")).toDouble(), 50.0);
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        const QMap<QString, double> expected{{"A", 15}, {"B", 50}, {"C", 15}, {"H", 15}, {"I", 30}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double width = widths.value(it.key()).toDouble();
            QVERIFY2(width >= it.value() && width < it.value() + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(width)));
        }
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
        QVERIFY2(shown.contains(QStringLiteral("导出失败")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("/proc")));
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(SmartTest)
#include "smart_test.moc"
