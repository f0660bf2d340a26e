// SPDX-License-Identifier: GPL-3.0-or-later
// The disk overview page: identity, feature tags, temperature, interface, health picture and the
// volume cards of the current drive.
#include <QLabel>
#include <QJsonObject>
#include <QProgressBar>
#include <QTranslator>
#include <QtTest>

#include "MainWindow/diskinfowidget.h"
#include "MainWindow/diskpartitioninfo.h"
#include "globalmap.h"
#include "lab/smart_bytes.h"
#include "log_bytes.h"
#include "program_test_support.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// Builds lab drive 0 with the given number of volumes, named sda1, sda2 and so on. The tests
// compare against its fixed strings and sizes, so a changed value here means changed expectations
// in several of them.
LabDrive driveWithVolumes(int volumeCount)
{
    LabDrive d;
    d.number = 0;
    // The padding and the triple space are deliberate: the page is expected to show "Lab Overview
    // SSD", trimmed and with inner runs of spaces reduced to one.
    d.model = QStringLiteral("  Lab   Overview SSD  ");
    d.serial = QStringLiteral("OVR0001");
    d.firmware = QStringLiteral("OV1");
    d.sizeBytes = 500107862016ull;
    for (int i = 0; i < volumeCount; ++i) {
        // Name, total size and free size. With 100 GiB total and 40 GiB free, 60 GiB are used,
        // which the cards show in decimal units as "64.4 GB/107.4 GB".
        d.volumes.append({QStringLiteral("sda%1").arg(i + 1), 100ull << 30, 40ull << 30});
    }
    return d;
}

// Finds a label by its object name at any depth below the page. A name that matches nothing gives
// a marker text instead of a null dereference, so the comparison fails and prints which label was
// not found.
QString text(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The text of a label of the lines under the picture, empty while it is hidden.
QString shownLines(QWidget *page, const char *name)
{
    // A missing label must not look like a hidden one, since hidden gives an empty string and many
    // rows expect just that; hence the marker text.
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    if (label == nullptr) {
        return QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    // isHidden() reports the label's own hidden flag, so it works although the tests never show
    // the page. isVisible() would be false for every label here.
    return label->isHidden() ? QString() : label->text();
}

// Collects the volume cards from the page's present content, so call it again after the page was
// refilled. volumeCards() indexes the result and so relies on card i belonging to volume i.
QList<diskPartitionInfo *> cards(diskInfoWidget &page)
{
    return page.widget()->findChildren<diskPartitionInfo *>();
}

// Makes a volume record by hand for a card that is tested without a page or a lab. The value
// initialisation leaves the remaining fields zero, and qstrncpy ends the name with a null even if
// it had to cut it.
VolumeInfo volume(quint64 total, quint64 free)
{
    VolumeInfo v{};
    qstrncpy(v.volume, "sdb1", sizeof v.volume);
    v.totalNumberOfBytes = total;
    v.totalNumberOfFreeBytes = free;
    return v;
}

} // namespace

// Most tests take the same path: install a lab, refresh the GlobalMap, sometimes overwrite a field
// of its disk entry, then have the page fill itself and read its labels by object name. The
// overwriting has to come after the refresh and before the fill, or the page shows the value the
// lab gave. The tests of static text functions and of a single card need neither lab nor map.
class OverviewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row. The GlobalMap is
    // one object for the whole process, so without the reset the disks and the current index of
    // one row would carry over into the next.
    void init() { GlobalMap::instance()->resetForTesting(); }

    // Bit k of the features selects the k-th name of the "all twelve" row. For example 0x63 has
    // bits 0, 1, 5 and 6 set, which gives S.M.A.R.T., NCQ, Trim and WWN; 0x21 has bits 0 and 5, so
    // the WWN line must stay hidden.
    void featureTags_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("wwnShown");
        QTest::newRow("sata with wwn") << 0x63 << QStringList{"S.M.A.R.T.功能", "NCQ功能", "Trim功能", "WWN功能"}
                                       << true;
        QTest::newRow("nvme") << 0x21 << QStringList{"S.M.A.R.T.功能", "Trim功能"} << false;
        QTest::newRow("all twelve") << 0xFFF << QStringList{"S.M.A.R.T.功能", "NCQ功能",  "Dev Sleep功能", "HIPM功能",
                                                            "DIPM功能",       "Trim功能", "WWN功能",       "AES功能",
                                                            "SM4功能",        "Opal功能", "PLD功能",       "PLP功能"}
                                    << true;
        QTest::newRow("none") << 0 << QStringList{} << false;
    }

    // Checks the tags and the WWN line for one set of feature bits. The shown tags have to move up
    // into the first labels, in bit order, while the labels left over are hidden.
    void featureTags()
    {
        QFETCH(int, features);
        QFETCH(QStringList, tags);
        QFETCH(bool, wwnShown);
        LabDrive d = driveWithVolumes(1);
        // The drive has a WWN in every row, so the rows that expect the line hidden prove that the
        // feature bit decides, not the presence of a value.
        d.wwn = QStringLiteral("5000000000AB0042");
        TestLab lab({d});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        // Replaces what the refresh found. A later refresh could write the field again, so the
        // page is filled from the map straight after this.
        map->disks[0].basicInfo.featureInfo = features;

        diskInfoWidget page;
        page.seleceDiskChange();
        QWidget *content = page.widget();
        QStringList shown;
        for (int k = 0; k < 12; ++k) {
            auto *tag = content->findChild<QLabel *>(QStringLiteral("featureTag_%1").arg(k));
            QVERIFY(tag != nullptr);
            // Two columns at x 40 and 153, rows 34 pixels apart from y 384. Tag 5 is in the right
            // column of the third row: (153, 384 + 2 * 34) = (153, 452). Hidden tags are checked
            // too, so each label has a fixed place.
            QCOMPARE(tag->pos(), QPoint(k % 2 == 0 ? 40 : 153, 384 + (k / 2) * 34));
            if (!tag->isHidden()) {
                QCOMPARE(k, shown.size()); // shown tags come first, without gaps
                shown << tag->text();
            }
        }
        QCOMPARE(shown, tags);
        // WwnLab holds the value and label_15 goes with it: both must be shown or hidden together.
        QCOMPARE(!content->findChild<QLabel *>("WwnLab")->isHidden(), wwnShown);
        QCOMPARE(!content->findChild<QLabel *>("label_15")->isHidden(), wwnShown);
        if (wwnShown) {
            QCOMPARE(text(content, "WwnLab"), QStringLiteral("5000000000AB0042"));
        }
    }

    // Fills one page three times from the same disk entry, changing the entry in between, so it
    // also checks that a refill replaces the earlier texts.
    void identityTemperatureAndSummary()
    {
        TestLab lab({driveWithVolumes(3)});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->disks[0].smartInfo.tempeaure = 41;

        diskInfoWidget page;
        page.seleceDiskChange();
        QWidget *content = page.widget();
        QCOMPARE(text(content, "diskName"), QStringLiteral("物理磁盘0 Lab Overview SSD"));
        // A lab drive goes by its lab name, and has no by-id name.
        QCOMPARE(text(content, "namesLab"), QStringLiteral("\\\\.\\PHYSICALDRIVE0"));
        QCOMPARE(text(content, "MnLab"), QStringLiteral("Lab Overview SSD"));
        QCOMPARE(text(content, "SnLab"), QStringLiteral("OVR0001"));
        QCOMPARE(text(content, "FwLab"), QStringLiteral("OV1"));
        QCOMPARE(text(content, "TmpLab"), QStringLiteral("41℃"));
        // The total is the drive's own size, 500107862016 bytes in decimal units, and not the sum
        // of its volumes, which would be about 322 GB for three.
        QCOMPARE(text(content, "diskVolumeLab"), QStringLiteral("硬盘卷总计（500.1 GB，3个分区）"));
        QVERIFY(content->findChild<QLabel *>("isZelSsdIcon")->isHidden());

        // A temperature of -1 means that there is no reading, and must appear as N/A rather than
        // as a number of degrees.
        map->disks[0].smartInfo.tempeaure = -1;
        page.seleceDiskChange();
        // The widget is asked for again after each refill instead of using the pointer from above,
        // so the check reads what the page holds now.
        QCOMPARE(text(page.widget(), "TmpLab"), QStringLiteral("N/A"));

        // A drive of this machine: its device node and its by-id name under the title.
        map->disks[0].device = "/dev/sda";
        // With a device node set, the line changes from the lab name to the node and the by-id
        // name, separated by three spaces.
        map->disks[0].byId = "/dev/disk/by-id/ata-Lab_Overview_SSD_OVR0001";
        page.seleceDiskChange();
        QCOMPARE(text(page.widget(), "namesLab"),
                 QStringLiteral("/dev/sda   /dev/disk/by-id/ata-Lab_Overview_SSD_OVR0001"));
    }

    // The title is cut at its right end to fit the label, and the tool tip keeps the text that was
    // cut off. The drive has no volumes because the cards play no part here.
    void aLongTitleIsElidedWithTheWholeTitleAsToolTip()
    {
        LabDrive d = driveWithVolumes(0);
        d.model = QStringLiteral("Lab Very Long Model Name SSD 4TB Edition");
        TestLab lab({d});
        lab.install();
        GlobalMap::instance()->refreshDiskMap();
        diskInfoWidget page;
        page.seleceDiskChange();
        QVERIFY(page.widget() != nullptr);
        auto *title = page.widget()->findChild<QLabel *>("diskName");
        const QString full = QStringLiteral("物理磁盘0 Lab Very Long Model Name SSD 4TB Edition");
        // U+2026 is the single ellipsis character, not three full stops. The test needs a title
        // too wide for the label; a much shorter model name would not be cut and would fail here.
        QVERIFY2(title->text().endsWith(QChar(0x2026)), qPrintable(title->text()));
        // Measured with the label's own font, so the check holds whatever font the machine running
        // the test supplies.
        QVERIFY(QFontMetrics(title->font()).horizontalAdvance(title->text()) <= title->width());
        QCOMPARE(title->toolTip(), full);
    }

    // The page is 616 high as long as two rows of two cards are enough, and each further row adds
    // 92. Five volumes need three rows, 616 + 92 = 708; seven need four rows, 616 + 2 * 92 = 800.
    void volumeCards_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::newRow("three") << 3 << 616;
        QTest::newRow("four") << 4 << 616;
        QTest::newRow("five") << 5 << 616 + 92;
        QTest::newRow("seven") << 7 << 800;
    }

    void volumeCards()
    {
        QFETCH(int, count);
        QFETCH(int, height);
        TestLab lab({driveWithVolumes(count)});
        lab.install();
        GlobalMap::instance()->refreshDiskMap();

        diskInfoWidget page;
        page.seleceDiskChange();
        QCOMPARE(page.widget()->height(), height);
        const QList<diskPartitionInfo *> found = cards(page);
        // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end
        // of the list.
        QCOMPARE(found.size(), count);
        for (int i = 0; i < count; ++i) {
            // Cards fill left to right, then downwards. Card 4 is the first of the third row:
            // (340, 385 + 92 * 2) = (340, 569). The row step of 92 is the same as the page's
            // growth per row.
            QCOMPARE(found[i]->pos(), QPoint(i % 2 == 0 ? 340 : 620, 385 + 92 * (i / 2)));
            auto *drive = found[i]->findChild<QLabel *>("driveLab");
            QVERIFY2(drive->text().startsWith(QStringLiteral("sda%1盘").arg(i + 1)), qPrintable(drive->text()));
            // The lab mounts every volume in a folder of its own: the card names it.
            QVERIFY2(drive->text().contains(QStringLiteral("mnt")) || !drive->toolTip().isEmpty(),
                     qPrintable(drive->text()));
            QCOMPARE(found[i]->findChild<QLabel *>("capacityLab")->text(), QStringLiteral("64.4 GB/107.4 GB"));
        }
    }

    // The rows sit on the edges of the rule: the bar turns red at 90 % used, and the percentage is
    // cut down, not rounded. 899 of 1000 bytes is 89.9 %, which gives 89 and stays blue.
    void usageBar_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("free");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("capacity");
        QTest::newRow("90.0 % used") << quint64(1000) << quint64(100) << "#FE635F" << 90 << "900 B/1.0 kB";
        QTest::newRow("89.9 % used") << quint64(1000) << quint64(101) << "#1289FF" << 89 << "899 B/1.0 kB";
        // One byte more than half is free, so the used share is just under 50 % and the bar shows
        // 49, while the capacity text still rounds to 5.4 GB.
        QTest::newRow("whole gibibytes") << quint64(10ull << 30) << quint64((5ull << 30) + 1) << "#1289FF" << 49
                                         << "5.4 GB/10.7 GB";
        // Under a gibibyte: rounded, not cut down to nothing.
        QTest::newRow("512 MiB half used")
            << quint64(512ull << 20) << quint64(256ull << 20) << "#1289FF" << 50 << "268.4 MB/536.9 MB";
        // A volume without a size must give an empty bar and not a division by zero.
        QTest::newRow("no size") << quint64(0) << quint64(0) << "#1289FF" << 0 << "0 B/0 B";
        // The sizes are unsigned, so 100 - 200 would wrap round to a huge used size. The card is
        // expected to count this as nothing used.
        QTest::newRow("free above total") << quint64(100) << quint64(200) << "#1289FF" << 0 << "0 B/100 B";
    }

    void usageBar()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, free);
        QFETCH(QString, colour);
        QFETCH(int, value);
        QFETCH(QString, capacity);
        diskPartitionInfo card;
        card.setData(volume(total, free));
        auto *bar = card.findChild<QProgressBar *>("progressBar");
        // The colour is looked up together with the rule for the bar's filled part, so the same
        // colour elsewhere in the style sheet does not satisfy the check. The match is exact,
        // including the lack of spaces.
        QVERIFY(bar->styleSheet().contains(QStringLiteral("QProgressBar:chunk{border-radius:5px;background-color:") +
                                           colour));
        QCOMPARE(bar->value(), value);
        QCOMPARE(card.findChild<QLabel *>("capacityLab")->text(), capacity);
        // The hand-made volume has no mount folder, so the label is the name with its suffix and
        // nothing after it.
        QCOMPARE(card.findChild<QLabel *>("driveLab")->text(), QStringLiteral("sdb1盘"));
    }

    // The modes are plain numbers with gaps: 14 lies between two known PCIe modes and still has no
    // text. It and 0 give the same fallback, whose spelling is compared as the program shows it.
    void interfaceText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "SATA_150";
        QTest::newRow("3") << 3 << "SATA_600";
        QTest::newRow("10") << 10 << "PCIE_X1";
        QTest::newRow("12") << 12 << "PCIE_X4";
        QTest::newRow("14, x12 has no text") << 14 << "Unknow";
        QTest::newRow("15") << 15 << "PCIE_X16";
        QTest::newRow("16") << 16 << "PCIE_X32";
        QTest::newRow("0") << 0 << "Unknow";
    }

    void interfaceText()
    {
        QFETCH(int, mode);
        // This local variable hides the helper function text() for the rest of the function.
        QFETCH(QString, text);
        QCOMPARE(diskInfoWidget::interfaceText(mode), text);
    }

    // State 3 is well, 2 normal and 1 warning; 0 and numbers outside the range, such as 9, take
    // the unknown picture. The locale chooses the suffix: Korean Ko, Chinese Ch, the others here
    // En. The last row shows that "KO" in capitals and without a country still counts as Korean.
    void healthPicture_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("style");
        QTest::newRow("well, English") << 3 << "en_US"
                                       << "image: url(:/Resources/wellStateEn.png);";
        QTest::newRow("normal, Korean") << 2 << "ko_KR"
                                        << "image: url(:/Resources/normalStateKo.png);";
        QTest::newRow("warning, Hong Kong") << 1 << "zh_HK"
                                            << "image: url(:/Resources/warningStateCh.png);";
        QTest::newRow("unknown, Japanese") << 0 << "ja_JP"
                                           << "image: url(:/Resources/unknownStateEn.png);";
        QTest::newRow("out of range") << 9 << "KO"
                                      << "image: url(:/Resources/unknownStateKo.png);";
    }

    void healthPicture()
    {
        QFETCH(int, state);
        QFETCH(QString, locale);
        QFETCH(QString, style);
        QCOMPARE(diskInfoWidget::healthPictureStyle(state, locale), style);
    }

    // Life, temperature, the life's source and verdict, the reasons behind the rating and the notes
    // beside it, for every drive of the health lab.
    void lifeTemperatureAndReasons_data()
    {
        // The number is the drive's index in healthDrives(). An empty facts, reasons or notes
        // column means that the label must be hidden, and "hot" means that the temperature is
        // drawn in red.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("life");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<bool>("hot");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<QString>("reasonColour");
        QTest::addColumn<QString>("notes");
        using namespace tarnwelltest;
        // An NVMe drive's verdict is its critical warning.
        const QString nvme = QStringLiteral("剩余寿命来自 NVMe 已用百分比\n磁盘自检结论：失败");
        const QString nvmePassed = QStringLiteral("剩余寿命来自 NVMe 已用百分比\n磁盘自检结论：通过");
        const QString unknownLife = QStringLiteral("寿命未知\n磁盘自检结论：通过");
        const QString noLife = QStringLiteral("磁盘未报告寿命，按其余数据评级");
        const QString red = QStringLiteral("#FE635F");
        const QString grey = QStringLiteral("#919BB0");
        // The plain SATA drives are another maker's without a family: no life, rated on the rest.
        QTest::newRow("healthy") << int(kHealthySata) << "N/A"
                                 << "38℃" << false << unknownLife << QString() << QString() << noLife;
        // On this SATA drive 75 degrees gives a note and a red temperature but no reason; the
        // reason is the reallocated sectors. The + binds tighter than <<, so both notes end up in
        // one cell, on two lines.
        QTest::newRow("worn SATA") << int(kWornSata) << "N/A"
                                   << "75℃" << true << unknownLife << "重新分配的扇区：500" << red
                                   << "温度 75℃，高于警告阈值 70℃\n" + noLife;
        QTest::newRow("NVMe spare") << int(kNvmeSpare) << "97%"
                                    << "40℃" << false << nvme << "备用空间低于阈值（5%，阈值 10%）" << red << QString();
        // Here the heat appears twice: as a reason, because the drive itself reports it as
        // critical, and as a note, because the reading is above the warning threshold.
        QTest::newRow("NVMe temperature")
            << int(kNvmeTemperature) << "97%"
            << "85℃" << true << nvme << "温度超出磁盘的限制" << red << "温度 85℃，高于警告阈值 70℃";
        QTest::newRow("NVMe reliability")
            << int(kNvmeReliability) << "97%"
            << "40℃" << false << nvme << "可靠性下降（介质或内部错误）" << red << QString();
        QTest::newRow("NVMe read-only") << int(kNvmeReadOnly) << "97%"
                                        << "40℃" << false << nvme << "介质已变为只读" << red << QString();
        QTest::newRow("NVMe backup") << int(kNvmeBackup) << "97%"
                                     << "40℃" << false << nvme << "易失性存储备份失败" << red << QString();
        // No rating: neither the source nor the verdict, only why, in grey.
        QTest::newRow("S.M.A.R.T. fails")
            << int(kSmartFailing) << "N/A"
            << "N/A" << false << QString() << "无法读取 S.M.A.R.T. 数据" << grey << QString();
        // Read through its bridge like any other drive.
        QTest::newRow("USB SATA") << int(kUsbSata) << "97%"
                                  << "35℃" << false << "剩余寿命来自磁盘数据库的磨损属性\n磁盘自检结论：通过"
                                  << QString() << QString() << QString();
        QTest::newRow("USB NVMe") << int(kUsbNvme) << "98%"
                                  << "35℃" << false << nvmePassed << QString() << QString() << QString();
        QTest::newRow("silent USB bridge")
            << int(kUsbSilent) << "N/A"
            << "N/A" << false << QString() << "USB 桥接芯片没有应答任何探测" << grey << QString();
    }

    // Installs the whole health lab for each row and picks one drive, so a row also shows that the
    // page does not mix up its neighbours' data.
    void lifeTemperatureAndReasons()
    {
        QFETCH(int, number);
        QFETCH(QString, life);
        QFETCH(QString, temperature);
        QFETCH(bool, hot);
        QFETCH(QString, facts);
        QFETCH(QString, reasons);
        QFETCH(QString, reasonColour);
        QFETCH(QString, notes);
        TestLab lab(tarnwelltest::healthDrives());
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        diskInfoWidget page;
        // There is no call to seleceDiskChange() here: making the drive current must be enough for
        // the page to show it. The content is read only after that.
        map->setCurrentIndex(uint(number));
        QWidget *content = page.widget();
        QCOMPARE(text(content, "LifeLab"), life);
        QCOMPARE(text(content, "TmpLab"), temperature);
        QCOMPARE(content->findChild<QLabel *>("TmpLab")->styleSheet().contains("#FE635F"), hot);
        QCOMPARE(shownLines(content, "healthFactsLab"), facts);
        QCOMPARE(shownLines(content, "healthReasonsLab"), reasons);
        QCOMPARE(shownLines(content, "healthNotesLab"), notes);
        // Rows without reasons leave the colour column empty, so there is nothing to compare for
        // them.
        if (!reasons.isEmpty()) {
            QVERIFY(content->findChild<QLabel *>("healthReasonsLab")->styleSheet().contains(reasonColour));
        }
        QVERIFY(content->findChild<QLabel *>("healthNotesLab")->styleSheet().contains("#919BB0"));
        // Below the picture one after the other, without overlapping, the feature tags below them all
        // and the shown ones inside the card.
        int linesBottom = content->findChild<QLabel *>("healthyLab")->geometry().bottom();
        for (const char *name : {"healthFactsLab", "healthReasonsLab", "healthNotesLab"}) {
            auto *lines = content->findChild<QLabel *>(QLatin1String(name));
            if (!lines->isHidden()) {
                QVERIFY2(lines->y() > linesBottom, name);
                linesBottom = lines->geometry().bottom();
            }
        }
        QVERIFY(content->findChild<QLabel *>("label_4")->y() > linesBottom);
        QVERIFY(content->findChild<QLabel *>("featureTag_0")->y() > linesBottom);
        const int cardBottom = content->findChild<QLabel *>("shadowLab")->geometry().bottom();
        for (int k = 0; k < 12; ++k) {
            auto *tag = content->findChild<QLabel *>(QStringLiteral("featureTag_%1").arg(k));
            // A hidden tag may lie below the card's edge; when the text blocks push the tags down,
            // only the shown ones have to fit.
            QVERIFY(tag->isHidden() || tag->geometry().bottom() < cardBottom);
        }
    }

    // Where the life comes from, the drive's own verdict, the reasons and notes the new readings
    // give, on lab drives that answer them.
    void lifeSourceVerdictAndReasons_data()
    {
        // The number is the position in the list of drives that lifeSourceVerdictAndReasons()
        // builds, so a new row needs its drive added there at the same place.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("life");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<QString>("notes");
        const QString unknownLife = QStringLiteral("寿命未知\n磁盘自检结论：通过");
        const QString statistics = QStringLiteral("剩余寿命来自设备统计的已用耐久百分比\n磁盘自检结论：通过");
        const QString noLife = QStringLiteral("磁盘未报告寿命，按其余数据评级");
        QTest::newRow("the maker's attribute")
            << 0 << "95%"
            << "剩余寿命来自厂商的 S.M.A.R.T. 属性\n磁盘自检结论：通过" << QString() << QString();
        // The 88 % is what is left of the 12 % used endurance, the last argument of
        // deviceStatisticsLog() in the test.
        QTest::newRow("Device Statistics") << 1 << "88%" << statistics << QString() << QString();
        QTest::newRow("the drive says it fails") << 2 << "N/A"
                                                 << "寿命未知\n磁盘自检结论：失败"
                                                 << "磁盘自检结论为失败：有属性超出阈值" << noLife;
        QTest::newRow("a pre-failure attribute at its threshold")
            << 3 << "N/A" << unknownLife << "属性 5 已达到阈值（当前值 90，阈值 100）" << noLife;
        // The counterpart of the row above: both attributes are at or below their threshold, but
        // attribute 5 is built with the flags 0x0033 and gives a reason, while attribute 9 has
        // none and gives just a note.
        QTest::newRow("an advisory attribute at its threshold only informs")
            << 4 << "N/A" << unknownLife << QString() << "属性 9 已达到阈值，仅供参考（当前值 50，阈值 60）\n" + noLife;
        QTest::newRow("logged errors only inform")
            << 5 << "88%" << statistics << QString() << "磁盘的错误日志记录了 3 个错误";
        QTest::newRow("pending and uncorrectable sectors")
            << 6 << "N/A" << unknownLife << "等待重新映射的扇区：8\n离线扫描无法校正的扇区：2" << noLife;
    }

    void lifeSourceVerdictAndReasons()
    {
        QFETCH(int, number);
        QFETCH(QString, life);
        QFETCH(QString, facts);
        QFETCH(QString, reasons);
        QFETCH(QString, notes);
        using namespace ostra::testing;
        // Makes a drive from its S.M.A.R.T. bytes. QByteArray copies them, so a temporary vector
        // may be passed. The serial contains the number, which keeps the drives apart even where
        // the model is the same.
        const auto sata = [](int number, const char *model, const std::vector<uint8_t> &smart) {
            LabDrive d;
            d.number = number;
            d.model = QLatin1String(model);
            d.serial = QStringLiteral("LS%1").arg(number);
            d.smart = QByteArray(reinterpret_cast<const char *>(smart.data()), int(smart.size()));
            return d;
        };
        // Each entry is the attribute's id, current value, raw value and, where given, flags. This
        // plain set has no attribute that yields a life, so drives using it show one only if a log
        // supplies it.
        const std::vector<uint8_t> plain = ataSmartData({{5, 100, 0, 0x0033}, {9, 99, 1200}, {194, 67, 31}});
        QList<LabDrive> drives;
        drives << sata(0, "VT-SSD Lab 512G", healthySata());
        drives << sata(1, "Lab Other SSD 1TB", plain);
        // drives.last() is the drive appended on the line before, so each of these additions must
        // stay directly below its own drive.
        drives.last().logs["0x04"] = tarnwelltest::deviceStatisticsLog(1200, 2000000, 1000000, 41, 12);
        drives << sata(2, "Lab Other SSD 1TB", plain);
        // The attributes are the plain ones without a threshold, so the failing verdict and its
        // reason can come from nothing but this status.
        drives.last().more["smartStatus"] = "failing";
        drives << sata(3, "Lab Other SSD 1TB", ataSmartData({{5, 90, 0, 0x0033}, {9, 99, 1200}, {194, 67, 31}}));
        // Attribute 5 has the current value 90 on this drive. With the threshold at 100 it has
        // reached it, and both numbers appear in the reason text.
        drives.last().more["smartThresholds"] = QJsonObject{{"5", 100}};
        drives << sata(4, "Lab Other SSD 1TB", ataSmartData({{5, 100, 0, 0x0033}, {9, 50, 1200}, {194, 67, 31}}));
        drives.last().more["smartThresholds"] = QJsonObject{{"9", 60}};
        drives << sata(5, "Lab Other SSD 1TB", plain);
        drives.last().logs["0x04"] = tarnwelltest::deviceStatisticsLog(1200, 2000000, 1000000, 41, 12);
        // The statistics log stays in place beside the error log, so the row shows that three
        // logged errors add a note and leave the life of 88 % as it was.
        drives.last().logs["0x03"] = tarnwelltest::extendedErrorLog(3, 0x123456, 1100);
        // The counts in the reasons are the raw values, 8 for attribute 197 and 2 for 198; their
        // current values are still 100.
        drives << sata(6, "Lab Other SSD 1TB",
                       ataSmartData({{5, 100, 0, 0x0033}, {9, 99, 1200}, {197, 100, 8}, {198, 100, 2}}));
        TestLab lab(drives);
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        diskInfoWidget page;
        map->setCurrentIndex(uint(number));
        QWidget *content = page.widget();
        QCOMPARE(text(content, "LifeLab"), life);
        QCOMPARE(shownLines(content, "healthFactsLab"), facts);
        QCOMPARE(shownLines(content, "healthReasonsLab"), reasons);
        QCOMPARE(shownLines(content, "healthNotesLab"), notes);
    }

    // Every reason has its own text in the program's language table, none falls back to the
    // command line's English; and the life's sources and verdicts each have one.
    void everyReasonHasItsText()
    {
        // One set serves all three groups below, so a life source may not share its text with a
        // reason or a verdict either.
        QSet<QString> texts;
        // Walks the codes by number, which needs SmartFailing to be the lowest and SmartNotRated
        // the highest, with no gaps between them. A code added after SmartNotRated is not covered
        // until this bound is moved.
        for (int code = int(core::HealthReasonCode::SmartFailing); code <= int(core::HealthReasonCode::SmartNotRated);
             ++code) {
            // The three numbers only fill the places in the texts. Being the same for each code,
            // they cannot make two texts differ that are otherwise alike.
            const core::HealthReason reason{core::HealthReasonCode(code), 7, 9, 5};
            const QString text = diskInfoWidget::healthReasonText(reason);
            QVERIFY2(text != QString::fromStdString(core::healthReasonText(reason)), qPrintable(text));
            QVERIFY2(!texts.contains(text), qPrintable(text));
            texts.insert(text);
        }
        // The sources, like the verdicts further down, are listed by hand, so a new value must be
        // added here to be checked.
        for (core::LifeSource source :
             {core::LifeSource::None, core::LifeSource::NvmePercentageUsed, core::LifeSource::DeviceStatistics,
              core::LifeSource::MakerAttribute, core::LifeSource::DatabaseAttribute}) {
            QVERIFY(!texts.contains(diskInfoWidget::lifeSourceText(source)));
            texts.insert(diskInfoWidget::lifeSourceText(source));
        }
        for (core::SmartVerdict verdict :
             {core::SmartVerdict::Unknown, core::SmartVerdict::Passed, core::SmartVerdict::Failing}) {
            QVERIFY(!texts.contains(diskInfoWidget::verdictText(verdict)));
            texts.insert(diskInfoWidget::verdictText(verdict));
        }
    }

    // In English and Korean, the new lines come out of the compiled translations.
    void theLinesInTheUsersLanguage_data()
    {
        // The file names are relative and lack the .qm ending, which QTranslator tries by itself.
        // The test therefore has to run in a directory that has the translations folder.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reason");
        QTest::newRow("English") << "translations/lang_English"
                                 << "Remaining life from the NVMe Percentage Used"
                                 << "Attribute 5 is at its threshold (value 90, threshold 100)";
        QTest::newRow("Korean") << "translations/lang_Korean"
                                << "남은 수명: NVMe 사용률(Percentage Used) 기준"
                                << "특성 5이(가) 임계값에 도달함(현재값 90, 임계값 100)";
    }

    void theLinesInTheUsersLanguage()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        QTranslator translator;
        QVERIFY(translator.load(file));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Both texts are fetched while the translator is installed, because they are translated at
        // the time of the call. The comparisons come after its removal, since a failing one
        // returns at once.
        const QString life = diskInfoWidget::lifeSourceText(core::LifeSource::NvmePercentageUsed);
        const QString failing =
            diskInfoWidget::healthReasonText({core::HealthReasonCode::AttributeFailing, 90, 100, 5});
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(life, source);
        QCOMPARE(failing, reason);
    }

    // While a disk has no readings yet, the label for the reasons carries the state instead, in
    // the grey used for missing data and not in the red of a real reason.
    void aDriveStillBeingReadSaysSo()
    {
        TestLab lab({driveWithVolumes(0)});
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        diskInfoWidget page;
        const struct {
            DiskReadState state;
            QString line;
        } cases[] = {{DiskReadState::Reading, QStringLiteral("正在读取…")},
                     {DiskReadState::NotAnswering, QStringLiteral("磁盘没有响应")}};
        for (const auto &c : cases) {
            // The state is set directly in the map, so the test needs no slow or silent drive. The
            // second case refills the same page and must replace the first line.
            map->disks[0].state = c.state;
            page.seleceDiskChange();
            auto *reasonsLab = page.widget()->findChild<QLabel *>("healthReasonsLab");
            QCOMPARE(reasonsLab->text(), c.line);
            QVERIFY(reasonsLab->styleSheet().contains("#919BB0"));
        }
    }

    void followsTheCurrentDrive()
    {
        QList<LabDrive> drives = tarnwelltest::sataDrives(2);
        // Only the second drive gets a volume, so the number of cards shows that the page changed
        // its cards along with the title.
        drives[1].volumes.append({QStringLiteral("sdb1"), 10ull << 30, 1ull << 30});
        TestLab lab(drives);
        lab.install();
        GlobalMap *map = GlobalMap::instance();
        // Unlike in the other tests the page exists before the first refresh, so it starts without
        // a disk and has to fill itself when the map changes.
        diskInfoWidget page;
        map->refreshDiskMap(); // the first refresh makes drive 0 current and fills the page
        QCOMPARE(text(page.widget(), "diskName"), QStringLiteral("物理磁盘0 Lab SSD 0"));
        QCOMPARE(cards(page).size(), 0);
        map->setCurrentIndex(1);
        QCOMPARE(text(page.widget(), "diskName"), QStringLiteral("物理磁盘1 Lab SSD 1"));
        QCOMPARE(cards(page).size(), 1);
    }
};

// The page and its labels are widgets and need a QApplication, which this macro creates when the
// test is built with Qt Widgets. The class is declared in a source file, so its moc output has to
// be included below.
QTEST_MAIN(OverviewTest)
#include "overview_test.moc"
