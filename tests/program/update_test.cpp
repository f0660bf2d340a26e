// SPDX-License-Identifier: GPL-3.0-or-later
// The update page: the software section as shipped, and the firmware section switched on and run
// against the lab's maker drive.
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "globalmap.h"
#include "program_test_support.h"
#include "tarnwell_version.h"
#include "update/updatewidget.h"

namespace {

// What the user saw of one update: each dialog's text in turn, and of the question its buttons.
struct Seen {
    // In the order shown: a confirmed update gives the question and then the outcome, a cancelled
    // one the question alone, a refused one the refusal alone.
    QStringList texts;
    // Stays empty when no question came.
    QString confirmButton;      // the question's confirming button
    bool cancelDefault = false; // whether Cancel was the question's default button
    bool returnedAtOnce = true; // updateFromFile returned before any dialog and before the flow ended
};

// Runs the update from file, answering the question with confirm and every notice with its button,
// until the page says the flow has ended.
Seen runUpdate(updateWidget &page, const QString &file, bool confirm)
{
    // Declared before the timer, whose handler writes to it by reference; locals are destroyed in
    // reverse order, so the timer goes first.
    Seen seen;
    // The spy has to listen before the update starts, or an early end would go unnoticed.
    QSignalSpy ended(&page, &updateWidget::sigFirmwareFlowEnded);
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&seen, confirm]() {
        // A modal dialog runs its own event loop, in which this timer keeps ticking; that is how a
        // dialog gets answered while the page's code is still waiting for it.
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Read before the click, which may close and destroy the dialog.
        seen.texts << tarnwelltest::dialogText(dialog);
        auto *no = dialog->findChild<QPushButton *>(QStringLiteral("noBt"));
        auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("yesBt"));
        // A visible cancel button is what tells a question from a notice. A notice is closed with
        // its confirming button whatever confirm says.
        const bool question = no != nullptr && no->isVisible();
        if (question) {
            seen.confirmButton = yes->text();
            seen.cancelDefault = no->isDefault() && !yes->isDefault();
        }
        (question && !confirm ? no : yes)->click();
    });
    answer.start();
    page.updateFromFile(file);
    // Taken straight after the call: a dialog run inside updateFromFile would already have been
    // answered by the timer and left its text here.
    seen.returnedAtOnce = seen.texts.isEmpty() && ended.isEmpty();
    // wait() looks for a new signal, so without this check a flow that had already ended would
    // cost the full 20 seconds. When the time runs out, the caller gets what was seen so far and
    // its own comparisons fail.
    if (ended.isEmpty()) {
        ended.wait(20000);
    }
    return seen;
}

// A lab with the firmware lab's drives (drive 0 the maker's SATA drive at Q482A013, drive 1 an
// NVMe drive of another maker) and its images in dir, drive 0 selected.
bool makeFirmwareLab(const QTemporaryDir &dir)
{
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARNWELL_FIRMWARE_LAB_SCRIPT), dir.path()});
    // waitForFinished is also false when the script cannot be started, so a missing interpreter
    // ends here as well.
    if (!maker.waitForFinished(30000) || maker.exitCode() != 0) {
        return false;
    }
    // The image names carry the new revision in their characters 9 to 16.
    const QString good = dir.filePath(QStringLiteral("good.bin"));
    // Three names for the same contents. Whatever the page decides differently about them it
    // decides from the revision in the name: 014 is newer than the drive's Q482A013, 012 is older,
    // and the B is another line.
    for (const char *name : {"TWUPDATEQ482A014.bin", "TWUPDATEQ482A012.bin", "TWUPDATEQ482B014.bin"}) {
        QFile::copy(good, dir.filePath(QLatin1String(name)));
    }
    // The endings "bad", "hw" and "none" stand after the sixteenth character, so these files still
    // name Q482A014 and get past the revision check to the one each is meant for.
    QFile::copy(dir.filePath(QStringLiteral("badsum.bin")), dir.filePath(QStringLiteral("TWUPDATEQ482A014bad.bin")));
    QFile::copy(dir.filePath(QStringLiteral("other.bin")), dir.filePath(QStringLiteral("TWUPDATEQ482A014hw.bin")));
    QFile empty(dir.filePath(QStringLiteral("TWUPDATEQ482A014none.bin")));
    // Opening for writing is enough to create the file with no bytes in it.
    empty.open(QIODevice::WriteOnly);
    empty.close();
    return true;
}

// Whether the drive stored the image: whole 512-byte blocks, its first 4096 bytes as they are (the
// update patches the drive's identity and the checksum in after them).
bool storedIs(const QString &stored, const QString &image)
{
    QFile got(stored);
    QFile sent(image);
    if (!got.open(QIODevice::ReadOnly) || !sent.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = got.readAll();
    const QByteArray original = sent.readAll();
    // The length is rounded up to whole blocks: an image of 5000 bytes must be stored as 5120.
    return bytes.size() == (original.size() + 511) / 512 * 512 && bytes.left(4096) == original.left(4096);
}

} // namespace

// Qt Test runs the private slots in order and feeds each function from the one of the same name
// ending in _data, where there is one. The cases share the process-wide GlobalMap and the
// installed backend, so a case that needs a drive installs its lab first, then refreshes the
// registry and builds the page last.
class UpdateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every case and every data row, so that no drive or selection of the previous one
    // remains in the registry.
    void init() { GlobalMap::instance()->resetForTesting(); }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("address");
        // The placeholder is filled with the language part of the locale: zh_CN and zh_TW both
        // become zh.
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
        // An address without the placeholder comes back unchanged, whatever the locale.
        QTest::newRow("one page for all") << "https://downloads.test/tarnwell"
                                          << "ko_KR"
                                          << "https://downloads.test/tarnwell";
        QTest::newRow("none configured") << ""
                                         << "zh_CN"
                                         << "";
        // Blanks count as no address, which keeps the page from offering a link that leads
        // nowhere.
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
        QTest::newRow("revision after eight characters") << "TWUPDATEQ482A014.bin" << QByteArray("Q482A014");
        QTest::newRow("only the name counts") << "/some/dir/TWUPDATEQ482A014.bin" << QByteArray("Q482A014");
        // "good.bin" is exactly eight characters long with its extension, so nothing is left for a
        // revision.
        QTest::newRow("eight characters or fewer") << "good.bin" << QByteArray();
        // What there is after the eighth character is returned even when it is short: ten
        // characters leave "IJ". Judging the revision is left to the caller.
        QTest::newRow("shorter than sixteen") << "ABCDEFGHIJ" << QByteArray("IJ");
        // Characters past the sixteenth are dropped, here "XYZW.bin".
        QTest::newRow("longer than twenty") << "ABCDEFGH12345678XYZW.bin" << QByteArray("12345678");
    }

    void revisionFromFileName()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, revision);
        QCOMPARE(updateWidget::revisionFromFileName(file), revision);
    }

    // The firmware widgets exist on the page but are hidden until enableFirmwareSection() is
    // called. The checks use isHidden() because the page itself is never shown, which makes
    // isVisible() false for every child.
    void theShippedPageShowsTheSoftwareSectionOnly()
    {
        updateWidget page;
        QCOMPARE(page.findChild<QLabel *>("softVerLab")->text(),
                 QStringLiteral("当前版本：V") + QStringLiteral(TARNWELL_VERSION));
        auto *link = page.findChild<QPushButton *>("jumpWebBt");
        QVERIFY(link->text().startsWith(QStringLiteral("更新软件下载地址：")));
        // A link only where the build names a download page.
        QCOMPARE(link->isHidden(), QStringLiteral(TARNWELL_DOWNLOAD_URL).trimmed().isEmpty());
        auto *package = page.findChild<QLabel *>("packageLab");
        QVERIFY(package != nullptr && !package->isHidden());
        QVERIFY2(package->text().contains(QStringLiteral("apt")), qPrintable(package->text()));
        for (const char *name : {"label_3", "label_5", "currentVerLab", "mnLab", "snLab"}) {
            QVERIFY2(page.findChild<QLabel *>(name)->isHidden(), name);
        }
        QVERIFY(page.findChild<QPushButton *>("updateFwBt")->isHidden());
    }

    // The section is there for the maker's drive and goes with another maker's drive.
    void theFirmwareSectionIsForTheMakersDrivesOnly()
    {
        QTemporaryDir dir;
        QVERIFY(makeFirmwareLab(dir));
        // The order matters: the refresh lists the drives of the backend installed here, and the
        // page built afterwards starts with a current drive.
        tarnwelltest::installLabFile(dir.filePath(QStringLiteral("lab.json")));
        GlobalMap::instance()->refreshDiskMap();
        QVERIFY(GlobalMap::instance()->currentDisk() != nullptr);

        updateWidget page;
        page.enableFirmwareSection();
        QVERIFY(!page.findChild<QPushButton *>("updateFwBt")->isHidden());
        QVERIFY2(page.findChild<QLabel *>("mnLab")->text().startsWith(QStringLiteral("型号: ")),
                 qPrintable(page.findChild<QLabel *>("mnLab")->text()));
        QVERIFY(page.findChild<QLabel *>("currentVerLab")->text().startsWith(QStringLiteral("当前版本: ")));

        // The page is not told directly; it has to follow the change of the current drive in
        // GlobalMap.
        GlobalMap::instance()->setCurrentIndex(1);
        QVERIFY(!GlobalMap::instance()->currentDisk()->isZelSsd);
        for (const char *name : {"label_3", "label_5", "currentVerLab", "mnLab", "snLab"}) {
            QVERIFY2(page.findChild<QLabel *>(name)->isHidden(), name);
        }
        QVERIFY(page.findChild<QPushButton *>("updateFwBt")->isHidden());
        // Reached anyway, the update refuses before any question.
        const Seen seen = runUpdate(page, dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin")), true);
        // One text although the run would have confirmed: the refusal was a notice, and no
        // question came before it.
        QCOMPARE(seen.texts.size(), 1);
        QVERIFY2(seen.texts[0].contains(QStringLiteral("不是本厂商的磁盘")), qPrintable(seen.texts[0]));

        // Going back to the maker's drive brings the section back without enabling it again.
        GlobalMap::instance()->setCurrentIndex(0);
        QVERIFY(!page.findChild<QPushButton *>("updateFwBt")->isHidden());
    }

    void theImageIsCheckedAskedAboutAndWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("asked");      // the question came
        QTest::addColumn<QString>("outcome"); // in the last message
        QTest::addColumn<bool>("written");
        // Refused by the checks before the question: nothing reaches the drive.
        QTest::newRow("checksum") << "TWUPDATEQ482A014bad.bin" << true << false << "升级失败：固件文件的校验和错误"
                                  << false;
        // The message names the file's revision first and the drive's second.
        QTest::newRow("older revision") << "TWUPDATEQ482A012.bin" << true << false
                                        << "升级失败：新固件版本Q482A012与磁盘当前的版本Q482A013不匹配" << false;
        // Q482B014 has a higher number than Q482A013 but differs in the fifth character, so being
        // newer is not enough.
        QTest::newRow("other revision line") << "TWUPDATEQ482B014.bin" << true << false << "Q482B014" << false;
        // The contents are the good image; the name alone gets it refused.
        QTest::newRow("no revision in the name") << "good.bin" << true << false << "文件名中没有新固件版本" << false;
        QTest::newRow("empty file") << "TWUPDATEQ482A014none.bin" << true << false << "文件是空的" << false;
        // makeFirmwareLab creates no file of this name.
        QTest::newRow("missing file") << "TWUPDATEQ482A014gone.bin" << true << false << "打开升级bin文件失败" << false;
        // Only the drive's own information block tells that the image is for other hardware.
        QTest::newRow("other hardware") << "TWUPDATEQ482A014hw.bin" << true << true
                                        << "升级失败：固件文件适用于其他硬件" << false;
        // An empty outcome means that no message follows: the user who cancels sees the question
        // and nothing more.
        QTest::newRow("cancelled") << "TWUPDATEQ482A014.bin" << false << true << "" << false;
        QTest::newRow("confirmed") << "TWUPDATEQ482A014.bin" << true << true << "升级成功" << true;
    }

    void theImageIsCheckedAskedAboutAndWritten()
    {
        QFETCH(QString, file);
        QFETCH(bool, confirm);
        QFETCH(bool, asked);
        QFETCH(QString, outcome);
        QFETCH(bool, written);
        // A new folder for each row, so that an image stored by one row cannot pass for the result
        // of another.
        QTemporaryDir dir;
        QVERIFY(makeFirmwareLab(dir));
        tarnwelltest::installLabFile(dir.filePath(QStringLiteral("lab.json")));
        GlobalMap::instance()->refreshDiskMap();
        updateWidget page;
        page.enableFirmwareSection();

        const Seen seen = runUpdate(page, dir.filePath(file), confirm);
        QVERIFY2(seen.returnedAtOnce, "the page waited on the file or the drive");
        // The end signal must not come while the page still counts itself busy.
        QVERIFY(!page.isFirmwareBusy());
        // Confirmed gives 1 + 1 = 2 dialogs, cancelled 1 + 0, a bad checksum 0 + 1. An extra
        // dialog fails the row just as a missing one does.
        QCOMPARE(seen.texts.size(), (asked ? 1 : 0) + (outcome.isEmpty() ? 0 : 1));
        if (asked) {
            // The question names the drive (number, model, serial, current firmware) and the image.
            const QString &question = seen.texts.first();
            for (const QString &part :
                 {QStringLiteral("物理磁盘0"), QStringLiteral("VT-SSD 256G"), QStringLiteral("A1B2C3"),
                  QStringLiteral("Q482A013"), file, QStringLiteral("Q482A014")}) {
                QVERIFY2(question.contains(part), qPrintable(part + " not in " + question));
            }
            QCOMPARE(seen.confirmButton, QStringLiteral("更新固件"));
            // Pressing Enter by reflex must not start a firmware write.
            QVERIFY(seen.cancelDefault);
        }
        if (!outcome.isEmpty()) {
            QVERIFY2(seen.texts.last().contains(outcome), qPrintable(seen.texts.last()));
        }
        // The lab keeps what drive 0 took as firmware in this file.
        const QString stored = dir.filePath(QStringLiteral("disk0.microcode"));
        if (written) {
            // The image sent is a copy of good.bin under another name, so the original serves for
            // the comparison.
            QVERIFY(storedIs(stored, dir.filePath(QStringLiteral("good.bin"))));
        } else {
            // A missing file and an empty one both mean that the drive stored nothing.
            QVERIFY(!QFileInfo(stored).exists() || QFileInfo(stored).size() == 0);
        }
    }

    // Leaving with Esc is Cancel: nothing is written.
    void escapeLeavesTheQuestionWithoutWriting()
    {
        QTemporaryDir dir;
        QVERIFY(makeFirmwareLab(dir));
        tarnwelltest::installLabFile(dir.filePath(QStringLiteral("lab.json")));
        GlobalMap::instance()->refreshDiskMap();
        updateWidget page;
        page.enableFirmwareSection();
        // This case runs its own loop because runUpdate answers by clicking buttons, and here the
        // key is what counts.
        QSignalSpy ended(&page, &updateWidget::sigFirmwareFlowEnded);
        int dialogs = 0;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&dialogs]() {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog != nullptr && dialog->isVisible()) {
                ++dialogs;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        answer.start();
        page.updateFromFile(dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin")));
        // The wait sees just signals sent after it begins, so it relies on updateFromFile
        // returning before the flow has ended.
        QVERIFY(ended.wait(20000));
        // One dialog: Esc closed the question at the first press, and no notice followed.
        QCOMPARE(dialogs, 1);
        const QFileInfo stored(dir.filePath(QStringLiteral("disk0.microcode")));
        QVERIFY(!stored.exists() || stored.size() == 0);
    }

    // A download the drive refuses once (a passing error): the update says it failed and the
    // drive holds nothing; the user's next try goes through.
    void aPassingDownloadErrorFailsThatUpdateOnly()
    {
        QTemporaryDir dir;
        QVERIFY(makeFirmwareLab(dir));
        QFile labFile(dir.filePath(QStringLiteral("lab.json")));
        QVERIFY(labFile.open(QIODevice::ReadOnly));
        QJsonObject lab = QJsonDocument::fromJson(labFile.readAll()).object();
        labFile.close();
        QJsonArray drives = lab[QStringLiteral("drives")].toArray();
        // Qt's JSON values are copies, so the changed drive has to be put back into the array and
        // the array back into the root before writing.
        QJsonObject maker0 = drives[0].toObject();
        // With times at 1 the lab refuses the first download and accepts the next. This replaces
        // the whole "faults" object of the drive.
        maker0[QStringLiteral("faults")] =
            QJsonObject{{"passingFailCommands", QJsonArray{QJsonObject{{"command", "ata:92"}, {"times", 1}}}}};
        drives[0] = maker0;
        lab[QStringLiteral("drives")] = drives;
        // Truncated, so that no tail of the old text is left behind the new one.
        QVERIFY(labFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        labFile.write(QJsonDocument(lab).toJson());
        // Closed before the install, so that buffered text is on disk when the backend is made
        // from the file.
        labFile.close();
        tarnwelltest::installLabFile(labFile.fileName());
        GlobalMap::instance()->refreshDiskMap();
        QVERIFY(GlobalMap::instance()->currentDisk() != nullptr);

        updateWidget page;
        page.enableFirmwareSection();
        const QString image = dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin"));
        const QString stored = dir.filePath(QStringLiteral("disk0.microcode"));
        const Seen failed = runUpdate(page, image, true);
        // The question and then the failure: the drive refused after the user had agreed.
        QCOMPARE(failed.texts.size(), 2);
        QVERIFY2(failed.texts.last().startsWith(QStringLiteral("升级失败：磁盘没有接受固件")),
                 qPrintable(failed.texts.last()));
        QVERIFY(!QFileInfo(stored).exists() || QFileInfo(stored).size() == 0);
        // The same page and the same lab, not installed again: the fault is used up, and the page
        // must accept a new run after a failed one.
        QCOMPARE(runUpdate(page, image, true).texts.last(), QStringLiteral("升级成功"));
        QVERIFY(storedIs(stored, dir.filePath(QStringLiteral("good.bin"))));
    }

    void noDriveCannotBeOpened()
    {
        tarnwelltest::installEmptyLab();
        GlobalMap::instance()->refreshDiskMap();
        QTemporaryDir dir;
        QFile image(dir.filePath(QStringLiteral("TWUPDATEQ482A014.bin")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        // The bytes are arbitrary. The file just has to exist, not be empty and carry a revision
        // in its name, so that the missing drive is what stops the update.
        image.write(QByteArray(6000, 'x'));
        image.close();
        updateWidget page;
        // The firmware section was never enabled here, so the refusal comes from the update itself
        // and not from a hidden button. Neither a question nor a complaint about the image
        // appears.
        QCOMPARE(runUpdate(page, image.fileName(), true).texts, QStringList{QStringLiteral("打开磁盘失败")});
    }
};

// Sets up the QApplication that the pages, dialogs and timers of these cases need.
QTEST_MAIN(UpdateTest)
#include "update_test.moc"
