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
#include <QTranslator>
#include <QtTest>
#include <cstring>

#include "MainWindow/diskinfowidget.h"
#include "Smart/smartwidget.h"
#include "globalmap.h"
#include "drivedb.h"
#include "lab/smart_bytes.h"
#include "log_bytes.h"
#include "program_test_support.h"
#include "support/smart_attr.h"
#include "xlsx/xlsx_reader.h"
#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

namespace {

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;
using testsupport::smartAttr;

// READ THRESHOLDS data listing these identifiers and thresholds.
using Thresholds = QVector<QPair<int, int>>;

// Makes a drive of this bus with these rows (and these thresholds, when given) the registry's
// current drive and announces it.
void announceDrive(int busType, const QVector<SmartAttr> &attrs, const Thresholds &thresholds = {},
                   const char *model = "Lab SSD 1T")
{
    GlobalMap *map = GlobalMap::instance();
    // The reset leaves the list empty, so the drive appended below is entry 0, which the index map
    // and the current index then refer to.
    map->resetForTesting();
    CachedDisk disk;
    disk.basicInfo.busType = busType;
    // At most size - 1 characters are copied: a longer model is cut, and the array's last byte
    // stays as the new CachedDisk had it.
    std::strncpy(disk.basicInfo.identifyInfo.mn, model, sizeof disk.basicInfo.identifyInfo.mn - 1);
    std::strncpy(disk.basicInfo.identifyInfo.sn, "SN0001", sizeof disk.basicInfo.identifyInfo.sn - 1);
    std::strncpy(disk.basicInfo.identifyInfo.fw, "FW1A", sizeof disk.basicInfo.identifyInfo.fw - 1);
    disk.smartInfo.attrCount = attrs.size();
    for (int i = 0; i < attrs.size(); ++i) {
        disk.smartInfo.attrs[i] = attrs.at(i);
    }
    // Without thresholds the page must leave the threshold and status cells empty, which is not
    // the same as a threshold of 0.
    disk.thresholdsKnown = !thresholds.isEmpty();
    for (int i = 0; i < thresholds.size(); ++i) {
        // The records start after 2 bytes and are 12 bytes long, with the identifier first and the
        // threshold next. For the second pair, {0x09, 0}, i is 1: byte 14 gets 9 and byte 15 gets
        // 0.
        disk.smartThresholds[2 + 12 * i] = static_cast<unsigned char>(thresholds.at(i).first);
        disk.smartThresholds[3 + 12 * i] = static_cast<unsigned char>(thresholds.at(i).second);
    }
    map->disks.append(disk);
    map->indexMap[0] = 0;
    map->diskList[0].diskNumber = 0;
    // This comes last because a page built earlier fills its table from the registry when the
    // current drive is set, so the entry has to be complete by then.
    map->setCurrentIndex(0);
}

QVector<SmartAttr> twoNvmeRows()
{
    // After the name, smartAttr() takes the flags, the value, the worst value and the raw value.
    // The second row therefore shows as identifier 194 with raw value 31 (0x1F).
    return {smartAttr(0x01, "Critical Warning", 0, 0, 0, 0), smartAttr(0xC2, "Temperature", 0, 0, 0, 0x1F)};
}

// The page with its export file name given by the test instead of a dialog.
class ExportingPage : public smartWidget {
public:
    // Left empty, it stands for a cancelled dialog.
    QString fileName;
    // Counts the questions for a name, so a test can tell an export that never asked from one that
    // was cancelled.
    int asked = 0;

protected:
    // Replaces just the question, so the page's own code still checks, completes and writes the
    // file, and no modal file dialog stops the test.
    QString askExportFileName() override
    {
        ++asked;
        return fileName;
    }
};

} // namespace

// init() empties the registry and the list of opened files before each test function, so a test
// sees no drive until it announces or loads one.
class SmartTest : public QObject {
    Q_OBJECT

public slots:
    // The desktop services call this by its name, as registered in initTestCase(), so it has to
    // stay an invokable slot with this signature.
    void openFile(const QUrl &url) { opened << url; }

private:
    // The URLs the page asked the desktop to open, in order. Tests compare the whole list, so a
    // file opened twice would fail them.
    QList<QUrl> opened;

private slots:
    void initTestCase()
    {
#ifdef TARNWELL_HAVE_RESOURCES
        tarnwellInitResources();
#endif
        // File URLs now go to openFile(), so an export does not start a spreadsheet program on the
        // machine running the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFile");
    }
    void cleanupTestCase()
    {
        // The handler refers to this object and must not outlive it.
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
        // The positions checked below are absolute and belong to this fixed size; a change of the
        // layout has to be made here too.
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
        // The style sheet has to name all three pictures of the button; the export button has its
        // own three below.
        for (const QString &image : {QStringLiteral("url(:/copy.png)"), QStringLiteral("url(:/copy1.png)"),
                                     QStringLiteral("url(:/copy2.png)")}) {
            QVERIFY2(copyBt->styleSheet().contains(image), qPrintable(image));
        }
        for (const QString &image : {QStringLiteral("url(:/export.png)"), QStringLiteral("url(:/export1.png)"),
                                     QStringLiteral("url(:/export2.png)")}) {
            QVERIFY2(exportBt->styleSheet().contains(image), qPrintable(image));
        }
        QTableView *view = page.tableView();
        // The table above the sections, which fill the page's bottom.
        QCOMPARE(view->geometry().topLeft(), QPoint(20, 73));
        QCOMPARE(view->width(), 848);
        // The table's height is not fixed by the test. It has to end above the first section's
        // title, whatever height is left to it.
        QVERIFY(view->geometry().bottom() < page.findChild<QLabel *>("deviceStatisticsTitle")->y());
        QVERIFY(!view->showGrid());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!view->verticalHeader()->isVisible());
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), 44);
        QVERIFY(view->horizontalHeader()->stretchLastSection());
        // init() left the registry without drives, so a new page has no rows.
        QCOMPARE(page.model()->rowCount(), 0);
    }

    void tablesFollowTheCurrentDrive()
    {
        smartWidget page;
        announceDrive(BUS_SATA, {smartAttr(0x01, "Raw Read Error Rate", 0x0F, 100, 99, 0),
                                 smartAttr(0x09, "Power On", 0x32, 98, 98, 0x1F),
                                 smartAttr(0xC2, "Temperature", 0x22, 36, 50, 0x24)});
        // Ten columns are the seven of the table itself plus the raw value in decimal, the
        // threshold and the status. baseColumnCount() gives the seven, and copying stops there.
        QCOMPARE(page.model()->columnCount(), 10);
        QCOMPARE(page.baseColumnCount(), 7);
        QCOMPARE(page.model()->rowCount(), 3);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst",
                                                  "Raw Attribute Data", "原始值", "阈值", "状态"}));
        // Identifiers and values in decimal; without thresholds read the threshold cells stay empty.
        QCOMPARE(page.rowTexts().at(1),
                 (QStringList{"9", "Power On", "0x32", "0x0", "98", "98", "00 00 00 00 00 1F ", "31", "", ""}));
        // The cells are for reading: an edit would change what copy and export take from the
        // model.
        QVERIFY(!(page.model()->item(0, 0)->flags() & Qt::ItemIsEditable));
        // In view the values against the threshold and the status come first, the flags and bytes last.
        const auto shownOrder = [&page]() {
            // Goes by position on screen and asks the header which model column stands there.
            // Moving sections changes this order alone; headerTexts() and rowTexts() keep the
            // model's order.
            QHeaderView *header = page.tableView()->horizontalHeader();
            QStringList texts;
            for (int v = 0; v < header->count(); ++v) {
                texts << page.headerTexts().at(header->logicalIndex(v));
            }
            return texts;
        };
        // In model columns this order is 0, 1, 4, 5, 8, 9, 7, 2, 3, 6.
        QCOMPARE(shownOrder(), (QStringList{"ID", "Description", "Attribute", "Worst", "阈值", "状态", "原始值",
                                            "FlagL", "FlagH", "Raw Attribute Data"}));

        announceDrive(BUS_NVME, twoNvmeRows());
        // NVMe rows have three columns of their own and the decimal value; flags, values and
        // thresholds belong to SATA drives.
        QCOMPARE(page.model()->columnCount(), 4);
        QCOMPARE(page.baseColumnCount(), 3);
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.headerTexts(), (QStringList{"ID", "Description", "RawValue", "数值"}));
        QCOMPARE(shownOrder(), page.headerTexts()); // after a SATA drive, in the table's order again
        // Taken with short names, to show that the column fits its contents and is not simply set
        // to the limit tested below.
        const int described = page.tableView()->horizontalHeader()->sectionSize(1);
        QVERIFY2(described < 650, qPrintable(QString::number(described)));
        QCOMPARE(page.rowTexts().at(1), (QStringList{"194", "Temperature", "00 00 00 00 00 1F ", "31"}));

        // A long description is cut at 650 pixels.
        announceDrive(BUS_NVME, {smartAttr(0x01, QByteArray(200, 'W').constData(), 0, 0, 0, 0)});
        // 200 wide letters need more room than the limit, so the width has to be exactly the
        // limit.
        QCOMPARE(page.tableView()->horizontalHeader()->sectionSize(1), 650);
        announceDrive(BUS_NVME, twoNvmeRows());
    }

    // A drive without S.M.A.R.T. data chosen after one with a table: the table goes (the page and
    // the export must not show the other drive's under this one's name), the page says why, and
    // there is nothing to copy or export. Choosing the first drive again brings its table back.
    void aDriveWithoutDataShowsNoTableAndWhy_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QStringList>("failCommands");
        QTest::addColumn<QString>("reason");
        // The two rows have no data for different reasons: on this bus the drive cannot be asked,
        // while the next drive is reached but fails the ATA command B0h, which is SMART. The page
        // has to give the matching reason.
        QTest::newRow("unknown bus") << "other" << QStringList()
                                     << diskInfoWidget::healthReasonText({core::HealthReasonCode::BridgeNotAnswering});
        QTest::newRow("SATA drive that aborts the read")
            << "sata" << QStringList{"ata:B0"}
            << diskInfoWidget::healthReasonText({core::HealthReasonCode::SmartUnreadable});
    }

    void aDriveWithoutDataShowsNoTableAndWhy()
    {
        QFETCH(QString, bus);
        QFETCH(QStringList, failCommands);
        QFETCH(QString, reason);
        LabDrive nvme;
        nvme.bus = QStringLiteral("nvme");
        nvme.model = QStringLiteral("Lab NVMe SSD 8G");
        LabDrive without;
        without.number = 1;
        without.bus = bus;
        without.model = QStringLiteral("Lab Silent SSD");
        without.failCommands = failCommands;
        TestLab lab({nvme, without});
        tarnwelltest::loadRegistry(lab);
        GlobalMap *map = GlobalMap::instance();
        ExportingPage page;
        QTemporaryDir dir;
        // The name is set although no export should use it: if the page did start one, the file
        // would be found by the check below.
        page.fileName = dir.filePath(QStringLiteral("disk1.xlsx"));
        auto *copyBt = page.findChild<QPushButton *>(QStringLiteral("copyBt"));
        auto *exportBt = page.findChild<QPushButton *>(QStringLiteral("exportBt"));
        map->setCurrentIndex(0);
        // The first drive has to show a table, or its absence after the switch would prove
        // nothing.
        QVERIFY(page.model()->rowCount() > 0);
        QVERIFY(copyBt->isEnabled() && exportBt->isEnabled());
        QCOMPARE(page.noDataShown(), QString());

        map->setCurrentIndex(1);
        // The drive has been read, so the empty page is the result of that read and not of one
        // still under way.
        QCOMPARE(map->currentDisk()->state, DiskReadState::Read);
        QCOMPARE(page.model()->rowCount(), 0);
        // The columns go with the rows; otherwise the headings of the NVMe drive would stay over
        // an empty table.
        QCOMPARE(page.headerTexts(), QStringList());
        QVERIFY(page.tableView()->isHidden());
        const QString shown = page.noDataShown();
        // The text begins with the general sentence, and the reason from the drive's health
        // follows it.
        QVERIFY2(shown.startsWith(QStringLiteral("该磁盘没有可显示的 S.M.A.R.T. 数据")), qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(!copyBt->isEnabled());
        QVERIFY(!exportBt->isEnabled());
        QCOMPARE(page.clipboardText(), QString());
        page.exportBtClicked();
        // The export has to stop before it asks for a name, not just before it writes.
        QCOMPARE(page.asked, 0);
        QVERIFY(!QFileInfo::exists(page.fileName));

        // Going back has to undo all of it: rows, view, message and both buttons.
        map->setCurrentIndex(0);
        QVERIFY(page.model()->rowCount() > 0);
        QVERIFY(!page.tableView()->isHidden());
        QCOMPARE(page.noDataShown(), QString());
        QVERIFY(copyBt->isEnabled() && exportBt->isEnabled());
    }

    // The words and the reason in the user's language.
    void theNoDataTextIsTranslated()
    {
        // noDataText() is static and works from the disk it is given, so this test needs neither a
        // page nor the registry.
        CachedDisk disk;
        disk.health.reasons = {{core::HealthReasonCode::NotAnswering}};
        for (const auto &language :
             {qMakePair(QStringLiteral("translations/lang_English"),
                        QStringLiteral("This disk has no S.M.A.R.T. data to show\nThe drive does not answer")),
              qMakePair(
                  QStringLiteral("translations/lang_Korean"),
                  QStringLiteral("이 디스크에는 표시할 S.M.A.R.T. 데이터가 없습니다\n드라이브가 응답하지 않음"))}) {
            QTranslator translator;
            // The path is relative, so the test has to be run in the directory that holds the
            // translations.
            QVERIFY(translator.load(language.first));
            QVERIFY(QCoreApplication::installTranslator(&translator));
            const QString shown = smartWidget::noDataText(disk);
            // The translator is removed before the comparison, because a failing QCOMPARE leaves
            // the function at once. It also keeps the first language out of the second round.
            QCoreApplication::removeTranslator(&translator);
            QCOMPARE(shown, language.second);
        }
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
        // What a row of the table must show: the raw value in decimal, the threshold, whether the
        // row is marked, and the status word.
        struct Row {
            const char *value;
            const char *threshold;
            bool marked;
            const char *status; // pre-failure (flag bit 0) fails, an advisory attribute only reaches it
        };
        // Row 0 has value 8 under threshold 10 and flags 0x33 with bit 0 set, so it has failed.
        // Row 3 has value 10 equal to threshold 10, which already counts, but flags 0x30 have bit
        // 0 clear. Thresholds of 0 mark nothing, and the last identifier has no threshold, so its
        // cell is empty.
        const Row rows[] = {{"500", "10 ⚠", true, "失败"},
                            {"1,234,567", "0", false, ""},
                            {"75 ℃", "0", false, ""},
                            {"90", "10 ⚠", true, "已达阈值"},
                            {"7", "", false, ""}};
        const QVector<QStringList> texts = page.rowTexts();
        QCOMPARE(texts.size(), 5);
        for (int r = 0; r < 5; ++r) {
            const QString where = QStringLiteral("row %1").arg(r);
            QCOMPARE(texts.at(r).at(7), QString::fromUtf8(rows[r].value));
            QCOMPARE(texts.at(r).at(8), QString::fromUtf8(rows[r].threshold));
            QCOMPARE(texts.at(r).at(9), QString::fromUtf8(rows[r].status));
            // The columns that get the mark: value, raw value, threshold and status.
            for (int c : {4, 7, 8, 9}) {
                const QVariant foreground = page.model()->item(r, c)->data(Qt::ForegroundRole);
                // An unmarked cell must have no colour set at all, so that it keeps the view's own
                // text colour.
                QVERIFY2(foreground.isValid() == rows[r].marked, qPrintable(where));
                // A marked cell has a tool tip and an unmarked one has none.
                QVERIFY2(page.model()->item(r, c)->toolTip().isEmpty() != rows[r].marked, qPrintable(where));
            }
            // The mark does not spread to the identifier, even in a row that has failed.
            QVERIFY2(!page.model()->item(r, 0)->data(Qt::ForegroundRole).isValid(), qPrintable(where));
        }
        const auto colour = [&page](int r) { return page.model()->item(r, 9)->foreground().color(); };
        // The failed attribute has this red in bold; the advisory one has another colour and
        // normal weight, so the two can be told apart without reading the word.
        QCOMPARE(colour(0), QColor(0xFE, 0x63, 0x5F));
        QVERIFY(colour(3) != colour(0));
        QVERIFY(page.model()->item(0, 9)->font().bold());
        QVERIFY(!page.model()->item(3, 9)->font().bold());

        // NVMe: kelvin as degrees Celsius, data units as bytes, no threshold column.
        announceDrive(BUS_NVME, {smartAttr(0x02, "Composite Temperature", 0, 0, 0, 310),
                                 smartAttr(0x08, "Data Units Written (low 48 bits)", 0, 0, 0, 98765),
                                 smartAttr(0x13, "Temperature Sensor 1 (Kelvin)", 0, 0, 0, 0)});
        QCOMPARE(page.model()->columnCount(), 4);
        // 310 K less 273 gives 37 degrees.
        QCOMPARE(page.rowTexts().at(0).at(3), QStringLiteral("37 ℃"));
        // An NVMe data unit is 1000 sectors of 512 bytes: 98,765 times 512,000 is 50,567,680,000.
        QCOMPARE(page.rowTexts().at(1).at(3), QStringLiteral("50,567,680,000 B"));
        // A sensor reading of 0 K means there is no sensor, so the cell stays empty instead of
        // showing -273 degrees.
        QCOMPARE(page.rowTexts().at(2).at(3), QString()); // a sensor the drive lacks
    }

    // Another maker's drive read from the lab: the names and raw texts the drive database gives, the
    // drive's values and thresholds in decimal, a failing pre-failure attribute and an advisory one
    // at its threshold marked apart.
    void labDriveRows_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("cells"); // name, value, worst, raw value, threshold, status
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("tip"); // the start of the name's tool tip
        // Value 90 is under threshold 100, and flags 0x33 have bit 0 set, so the status is the
        // failure.
        QTest::newRow("pre-failure under its threshold")
            << "5" << QStringList{"Reallocated_Sector_Ct", "90", "90", "3", "100 ⚠", "失败"} << true
            << "已重新分配的扇区数";
        // Value 50 is under threshold 60 as well, but bit 0 of flags 0x32 is clear, so the softer
        // word is expected.
        QTest::newRow("advisory under its threshold")
            << "9" << QStringList{"Power_On_Hours", "50", "50", "1200", "60 ⚠", "已达阈值"} << true
            << "磁盘通电的总时间";
        // The raw value packs three numbers: 33 in the lowest 16 bits, 20 from bit 16 and 45 from
        // bit 32. The cell has to show them apart, not as one large number.
        QTest::newRow("a raw value with its minimum and maximum")
            << "194" << QStringList{"Temperature_Celsius", "67", "67", "33 (Min/Max 20/45)", "0", ""} << false
            << "磁盘的温度";
        // The lab's threshold object does not list 170, yet the cell is expected to read 0, and a
        // 0 sets no mark. The empty tip means that the name must have no tool tip.
        QTest::newRow("threshold 0, no description")
            << "170" << QStringList{"Unknown_SSD_Attribute", "100", "100", "7", "0", ""} << false << "";
    }

    void labDriveRows()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, cells);
        QFETCH(bool, marked);
        QFETCH(QString, tip);
        // The names and the form of the raw values come from the installed database, so without
        // one there is nothing to compare with.
        if (core::drivedb::installedDatabase().entryCount() == 0) {
            QSKIP("no drive database on this machine (smartmontools)");
        }
        using namespace ostra::testing;
        LabDrive d;
        d.model = QStringLiteral("Lab Other SSD 1TB");
        // The order here is identifier, value, raw value and flags, unlike smartAttr(), which has
        // the flags second to the name. No worst value is given, and the expected cells show it
        // equal to the value.
        const std::vector<uint8_t> smart = ataSmartData({{5, 90, 3, 0x0033},
                                                         {9, 50, 1200, 0x0032},
                                                         {194, 67, 33 | (20ULL << 16) | (45ULL << 32), 0x0022},
                                                         {170, 100, 7, 0x0032}});
        // This constructor copies the bytes, so the array does not depend on the vector.
        d.smart = QByteArray(reinterpret_cast<const char *>(smart.data()), int(smart.size()));
        d.more["smartThresholds"] = QJsonObject{{"5", 100}, {"9", 60}, {"194", 0}};
        TestLab lab({d});
        lab.install();
        smartWidget page;
        // The page is built before the drives are read, so the refresh alone has to bring it the
        // table, with no drive chosen by hand.
        GlobalMap::instance()->refreshDiskMap();
        const QVector<QStringList> rows = page.rowTexts();
        int r = 0;
        // The row is looked up by its identifier, so the test does not depend on the order in
        // which the page lists the attributes.
        while (r < rows.size() && rows.at(r).at(0) != id) {
            ++r;
        }
        QVERIFY2(r < rows.size(), qPrintable(id));
        const QStringList &row = rows.at(r);
        // The flags and the raw bytes, columns 2, 3 and 6, are left out of the comparison.
        QCOMPARE((QStringList{row.at(1), row.at(4), row.at(5), row.at(7), row.at(8), row.at(9)}), cells);
        QCOMPARE(page.model()->item(r, 9)->data(Qt::ForegroundRole).isValid(), marked);
        const QString toolTip = page.model()->item(r, 1)->toolTip();
        // Just the start of the tip is compared, so the description can go on after it. An
        // expected empty tip is checked exactly.
        QVERIFY2(tip.isEmpty() ? toolTip.isEmpty() : toolTip.startsWith(tip), qPrintable(toolTip));
    }

    // Device Statistics and the error log below the table, or that the drive does not offer them.
    void logsBelowTheTable_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QString>("statisticsLog"); // the log address given, empty for none
        QTest::addColumn<QString>("errorLog");
        QTest::addColumn<QStringList>("statistics");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("errorHeader");
        QTest::addColumn<QStringList>("firstEntry"); // empty: no table shown
        const QStringList ata{"通电时间（小时）", "命令", "错误", "状态", "LBA"};
        const QStringList nvme{"错误计数", "队列", "命令 ID", "状态", "LBA"};
        // Sectors are 512 bytes: 2,000,000 of them are 1.024 GB, shown as 1.0 GB, and 1,000,000
        // are 512.0 MB. The error log counts 3 errors but holds one entry, so the caption has to
        // give both numbers.
        QTest::newRow("SATA with both") << "sata"
                                        << "0x04"
                                        << "0x03"
                                        << QStringList{"通电时间：4,321 小时",
                                                       "写入：2,000,000 个扇区（1.0 GB）",
                                                       "读取：1,000,000 个扇区（512.0 MB）",
                                                       "报告的无法校正错误：0",
                                                       "当前温度：41℃",
                                                       "已用耐久百分比：12%"}
                                        << "共记录 3 个错误，最新的 1 条如下" << ata
                                        << QStringList{"1,100", "0x60", "0x40", "0x51",
                                                       QString::number(0x123456789AULL)};
        // On SATA a missing log means the drive does not offer it, so the same sentence stands in
        // both sections and the table stays hidden.
        QTest::newRow("SATA without logs") << "sata" << QString() << QString() << QStringList{"此磁盘不提供"}
                                           << "此磁盘不提供" << ata << QStringList();
        // The log is built with the error counts 7, 9 and 8, so the page has to sort it: the entry
        // with the highest count, 9, comes first. Its LBA is 0x1000 + 9, shown in decimal as 4105.
        QTest::newRow("NVMe with its error log")
            << "nvme" << QString() << "0x01" << QStringList{"此磁盘不提供"} << "最新的 3 条记录" << nvme
            << QStringList{"9", "0", "0", "0x0002", QString::number(0x1000 + 9)};
        // Every NVMe controller keeps the log; the lab's has no entry.
        QTest::newRow("NVMe with no error logged") << "nvme" << QString() << QString() << QStringList{"此磁盘不提供"}
                                                   << "没有记录的错误" << nvme << QStringList();
    }

    void logsBelowTheTable()
    {
        QFETCH(QString, bus);
        QFETCH(QString, statisticsLog);
        QFETCH(QString, errorLog);
        QFETCH(QStringList, statistics);
        QFETCH(QString, caption);
        QFETCH(QStringList, errorHeader);
        QFETCH(QStringList, firstEntry);
        LabDrive d;
        d.bus = bus;
        d.model = QStringLiteral("Lab Logs SSD");
        // An empty address adds no log to the drive, which is how the rows without logs are made.
        if (!statisticsLog.isEmpty()) {
            d.logs[statisticsLog] = tarnwelltest::deviceStatisticsLog(4321, 2000000, 1000000, 41, 12);
        }
        // The address chooses the format: 0x03 gets the SATA error log, and another address that
        // is not empty gets the NVMe one.
        if (errorLog == QLatin1String("0x03")) {
            d.logs[errorLog] = tarnwelltest::extendedErrorLog(3, 0x123456789AULL, 1100);
        } else if (!errorLog.isEmpty()) {
            d.logs[errorLog] = tarnwelltest::nvmeErrorLog({7, 9, 8});
        }
        TestLab lab({d});
        lab.install();
        smartWidget page;
        GlobalMap::instance()->refreshDiskMap();
        QCOMPARE(page.findChild<QLabel *>("deviceStatisticsLab")->text().split('\n'), statistics);
        // The section is one label with a line for each value, so splitting it checks the lines'
        // order and number too.
        QCOMPARE(page.findChild<QLabel *>("errorLogNote")->text(), caption);
        QStringList header;
        for (int c = 0; c < page.errorLogModel()->columnCount(); ++c) {
            header << page.errorLogModel()->headerData(c, Qt::Horizontal).toString();
        }
        // The columns depend on the kind of drive and are set even when there is no entry to show.
        QCOMPARE(header, errorHeader);
        // The page itself is not shown, so isHidden() is used: it tells whether the page hid the
        // table on purpose.
        QCOMPARE(page.errorLogView()->isHidden(), firstEntry.isEmpty());
        if (!firstEntry.isEmpty()) {
            QStringList entry;
            for (int c = 0; c < page.errorLogModel()->columnCount(); ++c) {
                entry << page.errorLogModel()->index(0, c).data().toString();
            }
            QCOMPARE(entry, firstEntry);
            // Below the caption, inside the page.
            QVERIFY(page.errorLogView()->y() > page.findChild<QLabel *>("errorLogNote")->geometry().bottom());
            // With entries the table must still fit above the page's lower edge, since the
            // sections share a fixed height with the table above them.
            QVERIFY(page.errorLogView()->geometry().bottom() < page.height());
        }
    }

    // The configuration's NVMe names in the user's language, the sensors by their number; a name the
    // page does not know stays as it is.
    void nvmeFieldNames_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("korean");
        QTest::newRow("composite temperature") << "Composite Temperature"
                                               << "综合温度"
                                               << "Composite temperature"
                                               << "종합 온도";
        QTest::newRow("spare") << "Available Spare"
                               << "可用备用空间"
                               << "Available spare"
                               << "사용 가능한 예비 공간";
        QTest::newRow("percentage used") << "Percentage Used"
                                         << "已用寿命百分比"
                                         << "Percentage used"
                                         << "수명 사용률";
        // The part in brackets describes how the field is stored, and the shown name leaves it out
        // in all three languages.
        QTest::newRow("media errors") << "Media and Data Integrity Errors (low 48 bits)"
                                      << "介质和数据完整性错误"
                                      << "Media and data integrity errors"
                                      << "미디어 및 데이터 무결성 오류";
        // The sensor's number is carried into the translated name, so one translation serves the
        // sensors whatever their number; the unit in brackets is dropped.
        QTest::newRow("a sensor") << "Temperature Sensor 3 (Kelvin)"
                                  << "温度传感器 3"
                                  << "Temperature sensor 3"
                                  << "온도 센서 3";
        QTest::newRow("unknown") << "Vendor Field"
                                 << "Vendor Field"
                                 << "Vendor Field"
                                 << "Vendor Field";
    }

    void nvmeFieldNames()
    {
        QFETCH(QString, config);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(QString, korean);
        // With no translator installed the source text itself is shown, and that is Chinese.
        QCOMPARE(smartWidget::nvmeFieldName(config), chinese);
        for (const auto &language : {qMakePair(QStringLiteral("translations/lang_English"), english),
                                     qMakePair(QStringLiteral("translations/lang_Korean"), korean)}) {
            QTranslator translator;
            QVERIFY(translator.load(language.first));
            QVERIFY(QCoreApplication::installTranslator(&translator));
            const QString shown = smartWidget::nvmeFieldName(config);
            // Removed before the comparison, which may return early, so that no language stays
            // installed for the tests that follow.
            QCoreApplication::removeTranslator(&translator);
            QCOMPARE(shown, language.second);
        }
    }

    void copyKeepsTheTablesOwnColumns()
    {
        smartWidget page;
        announceDrive(BUS_SATA,
                      {smartAttr(0x05, "Reallocated", 0x33, 8, 8, 500), smartAttr(0x09, "Hours", 0x32, 90, 90, 12)},
                      {{0x05, 10}});
        // 500 is 0x01F4, so the last two bytes read 01 F4. The two spaces at the end are the one
        // that closes the byte cell and the one put after each cell. Raw value, threshold with its
        // mark and status are left out.
        const QString first = QStringLiteral("5 Reallocated 0x33 0x0 8 8 00 00 00 00 01 F4  \n");
        const QString second = QStringLiteral("9 Hours 0x32 0x0 90 90 00 00 00 00 00 0C  \n");
        QCOMPARE(page.clipboardText(), first + second);
        page.tableView()->selectRow(1);
        // A selection narrows the copy to its rows; with none, as above, the whole table is taken.
        QCOMPARE(page.clipboardText(), second);
        page.tableView()->selectAll();
        QCOMPARE(page.clipboardText(), first + second);
    }

    void copyWithoutSelection()
    {
        smartWidget page;
        announceDrive(BUS_NVME, twoNvmeRows());
        page.copyBtClicked();
        // The NVMe field's name as the page shows it (the configuration's "Critical Warning").
        const QString expected = QStringLiteral("1 严重警告 00 00 00 00 00 00  \n"
                                                "194 Temperature 00 00 00 00 00 1F  \n");
        // The text is checked at its source and then on the real clipboard, so a failure shows
        // which of the two steps went wrong.
        QCOMPARE(page.clipboardText(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), expected);
    }

    void copySelectedRow()
    {
        smartWidget page;
        announceDrive(BUS_NVME, twoNvmeRows());
        // Row 1 is the second drive value, so the expected text is the second line of the whole
        // copy and nothing else.
        page.tableView()->selectRow(1);
        page.copyBtClicked();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
                 QStringLiteral("194 Temperature 00 00 00 00 00 1F  \n"));
    }

    void copyOfAnEmptyTableClearsTheClipboard()
    {
        smartWidget page;
        // Something is put there first, so the check below shows that the copy replaced it and did
        // not just leave an empty clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        page.copyBtClicked();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QString());
    }

    void exportOfAnEmptyTableAsksNothing()
    {
        QTemporaryDir dir;
        ExportingPage page;
        page.fileName = dir.filePath(QStringLiteral("empty.xlsx"));
        // With no drive announced there are no rows, so the export has to end before the question
        // for a name.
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
        // The page's file name was left empty, which is what a cancelled dialog returns. The
        // question is asked once, and nothing is opened after it.
        page.exportBtClicked();
        QCOMPARE(page.asked, 1);
        QVERIFY(opened.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void exportedWorkbookReadsBack()
    {
        QTemporaryDir dir;
        ExportingPage page;
        // A space and letters outside ASCII in the name have to survive both the writing and the
        // URL that is opened.
        page.fileName = dir.filePath(QStringLiteral("智能 smart.xlsx"));
        announceDrive(
            BUS_SATA,
            {smartAttr(0x09, "通电时间", 0x32, 98, 98, 0x1F), smartAttr(0xC2, "Temperature", 0, 36, 50, 0x24)},
            {{0x09, 0}, {0xC2, 40}});
        QString shown;
        // The answer has to be arranged before the click, because the export shows its notice and
        // waits for it before it returns.
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) { shown = tarnwelltest::dialogText(dialog); });
        page.exportBtClicked();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page.fileName)});
        QVERIFY2(shown.contains(QStringLiteral("已导出到：") + QDir::toNativeSeparators(page.fileName)),
                 qPrintable(shown));

        QString error;
        // The file is read by a separate reader, not by the code that wrote it, so a mistake made
        // the same way in writing and reading cannot hide.
        const QJsonObject book = tarnwelltest::readWorkbook(page.fileName, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        // A cell that is not in the file gives an empty text here, so a missing cell fails the
        // comparison instead of stopping the test.
        const auto text = [&cells](const QString &cell) {
            return cells.value(cell).toObject().value(QStringLiteral("text")).toString();
        };
        // Row 1 names the drive: bold labels, plain values.
        const QStringList drive{"型号",     "Lab SSD 1T", "序列号", "SN0001",
                                "固件版本", "FW1A",       "日期",   QDate::currentDate().toString(Qt::ISODate)};
        // The column letter is counted from A, so c = 1 is cell B1. Labels stand in the even
        // columns and their values in the odd ones, which is why the bold test uses c % 2.
        for (int c = 0; c < drive.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('1')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), drive.at(c));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), c % 2 == 0);
        }
        // Row 2 the header as the page shows it, the new columns at the end.
        const QStringList header{"ID",    "Description",        "FlagL",  "FlagH", "Attribute",
                                 "Worst", "Raw Attribute Data", "原始值", "阈值",  "状态"};
        for (int c = 0; c < header.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('2')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), header.at(c));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), true);
            QCOMPARE(cell.value(QStringLiteral("color")).toString(), QStringLiteral("FF000080"));
            QCOMPARE(cell.value(QStringLiteral("size")).toDouble(), 12.0);
            QCOMPARE(cell.value(QStringLiteral("horizontal")).toString(), QStringLiteral("left"));
            QCOMPARE(cell.value(QStringLiteral("vertical")).toString(), QStringLiteral("center"));
        }
        // Nine texts for ten columns: value 98 is above threshold 0, so the status is empty and
        // cell J3 is not written.
        const QStringList first{"9", "通电时间", "0x32", "0x0", "98", "98", "00 00 00 00 00 1F ", "31", "0"};
        for (int c = 0; c < first.size(); ++c) {
            const QJsonObject cell = cells.value(QString(QChar('A' + c)) + QLatin1Char('3')).toObject();
            QCOMPARE(cell.value(QStringLiteral("text")).toString(), first.at(c));
            // The type "s" is a shared string: the numbers too are stored as text, so a
            // spreadsheet shows them as the page does.
            QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
            QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), false);
        }
        QCOMPARE(text(QStringLiteral("A4")), QStringLiteral("194"));
        // Value 36 is under threshold 40, so the mark shown on the page goes into the file as
        // well.
        QCOMPARE(text(QStringLiteral("I4")), QStringLiteral("40 ⚠"));
        QCOMPARE(text(QStringLiteral("J4")), QStringLiteral("已达阈值")); // advisory (flags 0): the softer word
        // Every cell but the empty status of the first row.
        QCOMPARE(cells.size(), 8 + 10 + 10 + 9);
        const QJsonObject heights = book.value(QStringLiteral("heights")).toObject();
        // Only the header row's height is set here; the drive's row above it must have none of its
        // own.
        QCOMPARE(heights.value(QStringLiteral("2")).toDouble(), 50.0);
        QVERIFY(!heights.contains(QStringLiteral("1")));
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        const QMap<QString, double> expected{{"A", 15}, {"B", 50}, {"C", 15}, {"H", 15}, {"I", 30}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double width = widths.value(it.key()).toDouble();
            // A width may be up to one unit larger than the one asked for: 15 passes from 15 to
            // just under 16.
            QVERIFY2(width >= it.value() && width < it.value() + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(width)));
        }
    }

    void exportFileNames()
    {
        smartWidget page;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A machine may have no documents folder, and then the home directory is expected in its
        // place.
        if (!QFileInfo(documents).isDir()) {
            documents = QDir::homePath();
        }
        struct Case {
            const char *model;
            QString file;
        };
        // Characters that do not suit a file name become underscores, one for one: in
        // "Maker/Drive: 2*" these are the slash, the colon and the star, and the space stays. A
        // drive without a model gets the page's own title in its place.
        const Case cases[] = {{"Lab SSD 1T", QStringLiteral("Lab SSD 1T ") + today + QStringLiteral(".xlsx")},
                              {"Maker/Drive: 2*", QStringLiteral("Maker_Drive_ 2_ ") + today + QStringLiteral(".xlsx")},
                              {"", QStringLiteral("S.M.A.R.T. ") + today + QStringLiteral(".xlsx")}};
        for (const Case &c : cases) {
            announceDrive(BUS_NVME, twoNvmeRows(), {}, c.model);
            QCOMPARE(page.defaultExportFileName(), QDir(documents).filePath(c.file));
        }

        // The endings .xlsx and .XLS are kept whatever their case. The ".12" of a date is not
        // taken for an extension, nor is a dot in the directory's name. An empty name stays empty,
        // so a cancelled dialog is not turned into a file called ".xlsx".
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
        // The typed name must not exist as a file of its own beside the completed one.
        QVERIFY(!QFileInfo::exists(page.fileName));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(written)), qPrintable(shown));
        // The completed name is used throughout: for the file, for the notice and for the URL
        // opened.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(written)});
    }

    void anExistingFileTheDialogDidNotNameIsReplacedOnlyWhenConfirmed()
    {
        QTemporaryDir dir;
        ExportingPage page;
        // The file dialog would have asked about "report", which does not exist. The extension is
        // added afterwards and leads to a file that does, so the page has to ask for itself.
        page.fileName = dir.filePath(QStringLiteral("report"));
        const QString existing = dir.filePath(QStringLiteral("report.xlsx"));
        {
            // The block ends the file's life, so its content is written and closed before the
            // export looks at it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        announceDrive(BUS_NVME, twoNvmeRows());
        QString asked;
        // This answers the page's question with no, so the export must stop without writing.
        tarnwelltest::answerNextDialog(false, [&asked](QWidget *dialog) { asked = tarnwelltest::dialogText(dialog); });
        page.exportBtClicked();
        QVERIFY2(asked.contains(QStringLiteral("已存在")), qPrintable(asked));
        QFile kept(existing);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The old content has to be whole, so the file must not be opened for writing before the
        // answer is known.
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        kept.close();
        QVERIFY(opened.isEmpty());

        // Confirmed: replaced, then the notice of where it went.
        tarnwelltest::answerNextDialog(true, [](QWidget *) { tarnwelltest::answerNextDialog(true); });
        // Two dialogs follow each other within this one call. The answer to the first arranges the
        // answer to the second; without that the notice would wait for a click that never comes.
        page.exportBtClicked();
        QString error;
        // The old content was plain text and not a workbook, so reading one back proves the
        // replacement.
        QVERIFY2(!tarnwelltest::readWorkbook(existing, &error).isEmpty(), qPrintable(error));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(existing)});
    }

    void failedExportIsReported()
    {
        ExportingPage page;
        // No file can be created in /proc, even by root, so the write fails whoever runs the test.
        page.fileName = QStringLiteral("/proc/tarnwell-smart.xlsx");
        announceDrive(BUS_NVME, twoNvmeRows());
        QString shown;
        tarnwelltest::answerNextDialog(true, [&shown](QWidget *dialog) {
            // The texts of all labels are joined and compared exactly below, so a further label
            // with text in the dialog would fail the test.
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                shown += label->text();
            }
        });
        page.exportBtClicked();
        // One language: the translated sentence with the path, not the system's reason.
        QCOMPARE(shown, QStringLiteral("导出失败：无法写入 /proc/tarnwell-smart.xlsx"));
        // A file that was not written must not be handed to the desktop to open.
        QVERIFY(opened.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(SmartTest)
#include "smart_test.moc"
