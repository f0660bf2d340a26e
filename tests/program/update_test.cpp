// SPDX-License-Identifier: GPL-3.0-or-later
// The update page: the software section as shipped, and the firmware section switched on and run
// against the lab's maker drive.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "globalmap.h"
#include "program_test_support.h"
#include "tarnwell_version.h"
#include "update/updatewidget.h"

namespace {

// Runs the update with the next dialog answered; returns the dialog's text.
QString updateAndRead(updateWidget &page, const QString &file)
{
    QString seen;
    // The answer is arranged before the update starts, because the dialog is expected while
    // updateFromFile is still running. The callback writes to a local variable by reference, so it
    // must have run before this function returns. Without a dialog the result stays empty and
    // matches none of the expected texts.
    tarnwelltest::answerNextDialog(true, [&seen](QWidget *dialog) { seen = tarnwelltest::dialogText(dialog); });
    page.updateFromFile(file);
    return seen;
}

// Whether the drive stored the image: whole 512-byte blocks, its first 4096 bytes as they are (the
// update patches the drive's identity and the checksum in after them).
bool storedIs(const QString &stored, const QString &image)
{
    QFile got(stored);
    QFile sent(image);
    // A stored file that does not exist counts as not stored, rather than as an error of its own.
    if (!got.open(QIODevice::ReadOnly) || !sent.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = got.readAll();
    const QByteArray original = sent.readAll();
    // Integer division rounds the size up to whole blocks: 6000 bytes give 6511 / 512 = 12 blocks,
    // or 6144 bytes, while 4096 bytes give 4607 / 512 = 8 blocks and stay 4096.
    return bytes.size() == (original.size() + 511) / 512 * 512 && bytes.left(4096) == original.left(4096);
}

} // namespace

// Covers the static helpers of updateWidget with data tables, then the page itself against drives
// described by a lab file. The drive tests share an order: install the lab file, refresh the disk
// map, and then build the page.
class UpdateTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. GlobalMap is a single shared
    // instance, so without the reset a drive set up by one test could still be current in the
    // next.
    void init() { GlobalMap::instance()->resetForTesting(); }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("address");
        // The {lang} placeholder takes the language part of the locale, without the country: zh_CN
        // and zh_TW both expect "zh".
        const QString perLanguage = QStringLiteral("https://downloads.test/{lang}/tarnwell");
        QTest::newRow("zh_CN") << perLanguage << "zh_CN"
                               << "https://downloads.test/zh/tarnwell";
        QTest::newRow("zh_TW") << perLanguage << "zh_TW"
                               << "https://downloads.test/zh/tarnwell";
        // The Korean page is the Korean one, not the English one.
        QTest::newRow("ko_KR") << perLanguage << "ko_KR"
                               << "https://downloads.test/ko/tarnwell";
        QTest::newRow("en_US") << perLanguage << "en_US"
                               << "https://downloads.test/en/tarnwell";
        // An address without the placeholder is expected back unchanged, whatever the locale.
        QTest::newRow("one page for all") << "https://downloads.test/tarnwell"
                                          << "ko_KR"
                                          << "https://downloads.test/tarnwell";
        QTest::newRow("none configured") << ""
                                         << "zh_CN"
                                         << "";
        // An address of nothing but spaces counts as none, so the page does not offer a link that
        // leads nowhere.
        QTest::newRow("blank configured") << "  "
                                          << "en_US"
                                          << "";
    }

    void downloadAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, locale);
        QFETCH(QString, address);
        QCOMPARE(updateWidget::downloadAddressFrom(configured, locale), address);
        // The build's own setting goes the same way.
        QCOMPARE(updateWidget::downloadAddress(locale),
                 updateWidget::downloadAddressFrom(QStringLiteral(TARNWELL_DOWNLOAD_URL), locale));
    }

    void revisionFromFileName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("revision");
        // The revision is what follows the first eight characters of the name, eight characters at
        // most: "TWUPDATE" is skipped and "Q482A014" remains.
        QTest::newRow("revision after eight characters") << "TWUPDATEQ482A014.bin" << QByteArray("Q482A014");
        QTest::newRow("only the name counts") << "/some/dir/TWUPDATEQ482A014.bin" << QByteArray("Q482A014");
        QTest::newRow("eight characters or fewer") << "good.bin" << QByteArray();
        // Ten characters leave two after the skipped eight; the result is neither padded nor
        // rejected.
        QTest::newRow("shorter than sixteen") << "ABCDEFGHIJ" << QByteArray("IJ");
        // Skipping "ABCDEFGH" and taking eight leaves "12345678"; the trailing "XYZW" is cut off.
        QTest::newRow("longer than twenty") << "ABCDEFGH12345678XYZW.bin" << QByteArray("12345678");
    }

    void revisionFromFileName()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, revision);
        QCOMPARE(updateWidget::revisionFromFileName(file), revision);
    }

    void theShippedPageShowsTheSoftwareSectionOnly()
    {
        updateWidget page;
        QCOMPARE(page.findChild<QLabel *>("softVerLab")->text(),
                 QStringLiteral("当前版本：V") + QStringLiteral(TARNWELL_VERSION));
        auto *link = page.findChild<QPushButton *>("jumpWebBt");
        // The page is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether a widget was hidden explicitly, which is what separates the two
        // sections.
        QVERIFY(link->text().startsWith(QStringLiteral("更新软件下载地址：")));
        // A link only where the build names a download page.
        QCOMPARE(link->isHidden(), QStringLiteral(TARNWELL_DOWNLOAD_URL).trimmed().isEmpty());
        auto *package = page.findChild<QLabel *>("packageLab");
        QVERIFY(package != nullptr && !package->isHidden());
        QVERIFY2(package->text().contains(QStringLiteral("apt")), qPrintable(package->text()));
        // The name doubles as the failure message, so a failing run says which label was left
        // showing.
        for (const char *name : {"label_3", "label_5", "currentVerLab", "mnLab", "snLab"}) {
            QVERIFY2(page.findChild<QLabel *>(name)->isHidden(), name);
        }
        QVERIFY(page.findChild<QPushButton *>("updateFwBt")->isHidden());
    }

    void theFirmwareSectionUpdatesTheMakerDrive()
    {
        QTemporaryDir dir;
        QProcess maker;
        // The script gets the temporary folder as its argument; the lab description and the images
        // used below are taken from there. The folder object must outlive the page and the drive's
        // stored file.
        maker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARNWELL_FIRMWARE_LAB_SCRIPT), dir.path()});
        QVERIFY(maker.waitForFinished(30000));
        QCOMPARE(maker.exitCode(), 0);
        // The lab file has to be in place before the refresh, which is what makes its drive the
        // current disk.
        tarnwelltest::installLabFile(dir.filePath(QStringLiteral("lab.json")));
        GlobalMap::instance()->refreshDiskMap();
        QVERIFY(GlobalMap::instance()->currentDisk() != nullptr);

        updateWidget page;
        page.enableFirmwareSection();
        QVERIFY(!page.findChild<QPushButton *>("updateFwBt")->isHidden());
        QVERIFY2(page.findChild<QLabel *>("mnLab")->text().startsWith(QStringLiteral("型号: ")),
                 qPrintable(page.findChild<QLabel *>("mnLab")->text()));
        QVERIFY(page.findChild<QLabel *>("currentVerLab")->text().startsWith(QStringLiteral("当前版本: ")));

        // The revision comes from the file name: a name of eight characters carries none. Each
        // refusal comes before the download: nothing reaches the drive, which keeps what it
        // received only once a download is complete.
        const QString stored = dir.filePath(QStringLiteral("disk0.microcode"));
        // The copy has the same bytes as good.bin, so the name alone decides that one is refused
        // and the other accepted.
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("good.bin")),
                            dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin"))));
        for (const char *refused : {"good.bin", "badsum.bin", "other.bin", "missing.bin"}) {
            QCOMPARE(updateAndRead(page, dir.filePath(QLatin1String(refused))), QStringLiteral("升级失败"));
            // The drive's file may be absent or present but empty; both mean that it has received
            // no image.
            QVERIFY2(!QFileInfo(stored).exists() || QFileInfo(stored).size() == 0, refused);
        }
        // The same page is used after four refusals, which shows that a failed update does not
        // block a later one.
        QCOMPARE(updateAndRead(page, dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin"))), QStringLiteral("升级成功"));
        QVERIFY(storedIs(stored, dir.filePath(QStringLiteral("good.bin"))));
    }

    // A download the drive refuses once (a passing error): the update says it failed and the
    // drive holds nothing; the user's next try goes through.
    void aPassingDownloadErrorFailsThatUpdateOnly()
    {
        QTemporaryDir dir;
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARNWELL_FIRMWARE_LAB_SCRIPT), dir.path()});
        QVERIFY(maker.waitForFinished(30000));
        QCOMPARE(maker.exitCode(), 0);
        QFile labFile(dir.filePath(QStringLiteral("lab.json")));
        QVERIFY(labFile.open(QIODevice::ReadOnly));
        QJsonObject lab = QJsonDocument::fromJson(labFile.readAll()).object();
        labFile.close();
        QJsonArray drives = lab[QStringLiteral("drives")].toArray();
        QJsonObject maker0 = drives[0].toObject();
        // The fault is set to fire once, so the first download uses it up and the second goes
        // through. Assigning the key replaces whatever faults this drive had before.
        maker0[QStringLiteral("faults")] =
            QJsonObject{{"passingFailCommands", QJsonArray{QJsonObject{{"command", "ata:92"}, {"times", 1}}}}};
        // The Qt JSON types are values: toObject() and toArray() returned copies. The changed
        // drive must go back into the array, and the array into the lab, or the fault would be
        // missing from the written file.
        drives[0] = maker0;
        lab[QStringLiteral("drives")] = drives;
        // Truncating matters because the new text may be shorter than the old, and leftover bytes
        // at the end would make the JSON invalid.
        QVERIFY(labFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        labFile.write(QJsonDocument(lab).toJson());
        labFile.close();
        // Installed after close(), which flushes the write, so a reader finds the complete edited
        // description.
        tarnwelltest::installLabFile(labFile.fileName());
        GlobalMap::instance()->refreshDiskMap();
        QVERIFY(GlobalMap::instance()->currentDisk() != nullptr);

        updateWidget page;
        page.enableFirmwareSection();
        const QString image = dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin"));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("good.bin")), image));
        const QString stored = dir.filePath(QStringLiteral("disk0.microcode"));
        QCOMPARE(updateAndRead(page, image), QStringLiteral("升级失败"));
        QVERIFY(!QFileInfo(stored).exists() || QFileInfo(stored).size() == 0);
        // Page and image are the same as in the failed attempt; the used-up fault is the
        // difference between the two.
        QCOMPARE(updateAndRead(page, image), QStringLiteral("升级成功"));
        QVERIFY(storedIs(stored, dir.filePath(QStringLiteral("good.bin"))));
    }

    void noDriveCannotBeOpened()
    {
        // With no drive in the lab the update has to stop at opening the disk, which has its own
        // message, different from that of a failed update.
        tarnwelltest::installEmptyLab();
        GlobalMap::instance()->refreshDiskMap();
        QTemporaryDir dir;
        // The name carries a revision, so the missing drive, not the file name, is the reason for
        // the refusal.
        QFile image(dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(6000, 'x'));
        image.close();
        updateWidget page;
        QCOMPARE(updateAndRead(page, image.fileName()), QStringLiteral("打开磁盘失败"));
    }
};

// QTEST_MAIN creates a QApplication here, which the widgets built in these tests need.
QTEST_MAIN(UpdateTest)
#include "update_test.moc"
