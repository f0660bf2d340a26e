// SPDX-License-Identifier: GPL-3.0-or-later
// The secure erase on lab drives: the engine's outcomes and what reaches the drive, and the page's
// confirmation, task lock, progress bar and result messages.
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "MainWindow/mywidget.h"
#include "MainWindow/wmessagedialog.h"
#include "SecureEraseWidget/secureerasewidget.h"
#include "globalmap.h"
#include "work/work.h"
#include "ostraAPI.h"
#include "program_test_support.h"
#include "work/secureerase.h"

#ifdef TARNWELL_HAVE_RESOURCES
#include "tarnwell_resources.h"
#endif

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

namespace {

// 4 MiB, which is 4194304 bytes: small enough to write and compare whole images in each test. The
// erase question shows it in decimal units as 4.2 MB.
constexpr quint64 kDriveBytes = 4ull << 20;

// Drive 0 is the system disk; drive 1 is the one erased, with its image full of a pattern.
std::unique_ptr<TestLab> labWith(const LabDrive &drive)
{
    LabDrive system;
    system.number = 0;
    system.sizeBytes = kDriveBytes;
    LabDrive erased = drive;
    // Number and size are overwritten whatever the caller set, so a test states just what is
    // special about its drive.
    erased.number = 1;
    erased.sizeBytes = kDriveBytes;
    auto lab = std::make_unique<TestLab>(QList<LabDrive>{system, erased});
    for (int n : {0, 1}) {
        QFile image(lab->dir() + QStringLiteral("/disk%1.img").arg(n));
        if (image.open(QIODevice::WriteOnly)) {
            // 0xA5 has no zero byte in it, so an image still holding the pattern cannot pass for
            // an erased one, not even in part.
            image.write(QByteArray(static_cast<int>(kDriveBytes), char(0xA5)));
        }
    }
    // Installed after the images are written, so the lab starts with the pattern in place. The
    // caller has to hold on to the returned lab while it reads the images, as their paths come
    // from it.
    lab->install();
    return lab;
}

// An image that cannot be opened gives an empty array, which allZero() does not accept as erased.
QByteArray image(const TestLab &lab, int n)
{
    QFile file(lab.dir() + QStringLiteral("/disk%1.img").arg(n));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The emptiness test matters: with no bytes, the count of zeros and the size would both be 0 and
// the comparison alone would say yes.
bool allZero(const QByteArray &bytes)
{
    return !bytes.isEmpty() && bytes.count('\0') == bytes.size();
}

// Drive 0 of the labs is the system disk.
constexpr int kSystemDisk = 0;

// Builds the target by hand, so the engine can be tested without a registry refresh. The path
// follows from the number: 1 gives \\.\PHYSICALDRIVE1.
core::Disk targetOf(int diskNumber, int busType = BUS_SATA)
{
    core::Disk target;
    target.number = diskNumber;
    target.path = "\\\\.\\PHYSICALDRIVE" + std::to_string(diskNumber);
    target.size = kDriveBytes;
    target.busType = busType;
    return target;
}

// Identify word 128 bit 1: security enabled (a password is set).
bool securityEnabled(int diskNumber)
{
    const std::string path = targetOf(diskNumber).path;
    DEVICE_HANDLE handle{};
    if (ostra_open_file(path.c_str(), &handle) != ST_OK) {
        // A drive that cannot be asked counts as having a password, so a failure here cannot pass
        // for a password that was taken back.
        return true;
    }
    // One identify sector of 512 bytes. Words are two bytes with the low one first, so word 128
    // starts at byte 256 and its bit 1 is mask 0x02 of that byte.
    unsigned char identify[512] = {};
    const int status = ostra_scsi_ata_translation_identify_device(handle, identify, 512);
    // Closed before the result is looked at, so the handle is released whether or not the identify
    // worked.
    ostra_close_file(handle);
    return status != ST_OK || (identify[256] & 0x02) != 0;
}

} // namespace

// Two layers are tested. The engine rows call runSecureErase() directly and look at its result,
// its steps and the images; the page tests click the button and answer the dialogs, then look at
// the page, the task lock and the images. Registry and task lock are shared by the whole process
// and reset before each test, while each test makes its own lab.
class SecureEraseTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test, so the resources are registered before a page is built.
    void initTestCase()
    {
#ifdef TARNWELL_HAVE_RESOURCES
        tarnwellInitResources();
#endif
    }
    // Runs before each test and each data row. Freeing the lock here keeps a test that failed
    // halfway from making the next ones look as if another task were running.
    void init()
    {
        GlobalMap::instance()->resetForTesting();
        myWidget::setTaskRunning(false);
    }

    void engine_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QStringList>("failCommands");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("openRefused");
        QTest::addColumn<int>("diskNumber");
        // Outcome and refusal are passed as int, which QtTest can store and print without the
        // enums being declared as metatypes.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("failedExport");
        // The steps the engine must report, in order and with none besides; this shows how far it
        // went before it stopped.
        QTest::addColumn<QStringList>("steps");
        // Whether the drive has a password when the engine is done, whoever set it.
        QTest::addColumn<bool>("passwordLeftSet");

        // The complete ATA sequence. The rows that stop early take its beginning: mid(0, 2) is
        // open and identify, mid(0, 3) goes on to the set password step.
        const QStringList all{"open", "identify", "set password", "erase prepare", "erase unit"};
        // Setting the password and erasing go through the same export, so the command in brackets
        // is what tells the two failures apart.
        const QString setPassword = QStringLiteral("ostra_scsi_ata_translation_security_user (SECURITY SET PASSWORD)");
        const QString eraseUnit = QStringLiteral("ostra_scsi_ata_translation_security_user (SECURITY ERASE UNIT)");
        const int none = int(EraseRefusal::None);
        const int refused = int(EraseOutcome::Refused);
        const int failed = int(EraseOutcome::CommandFailed);
        const QString sata = QStringLiteral("sata");
        QTest::newRow("erased") << sata << QStringList() << false << QString() << false << 1
                                << int(EraseOutcome::Erased) << none << QString() << all << false;
        QTest::newRow("erased over USB") << QStringLiteral("usb-sata") << QStringList() << false << QString() << false
                                         << 1 << int(EraseOutcome::Erased) << none << QString() << all << false;
        // No step at all, not even the open: the comparison with the system disk's number comes
        // before the drive is touched.
        QTest::newRow("system disk") << sata << QStringList() << false << QString() << false << 0
                                     << int(EraseOutcome::SystemDisk) << none << QString() << QStringList() << false;
        // The failed open is still in the list, since a step is reported before it is tried.
        QTest::newRow("cannot open") << sata << QStringList() << false << QString() << true << 1
                                     << int(EraseOutcome::OpenFailed) << none << QString() << QStringList{"open"}
                                     << false;
        // Refused before the first security command, from the bus or identify word 128.
        QTest::newRow("frozen") << sata << QStringList() << true << QString() << false << 1 << refused
                                << int(EraseRefusal::Frozen) << QString() << QStringList(all.mid(0, 2)) << false;
        // The password was there before the erase and must still be there afterwards, hence true
        // in the last column although the engine set nothing.
        QTest::newRow("locked") << sata << QStringList() << false << QStringLiteral("secret") << false << 1 << refused
                                << int(EraseRefusal::Locked) << QString() << QStringList(all.mid(0, 2)) << true;
        // EC is the ATA command IDENTIFY DEVICE. Without its data the security state is unknown,
        // so the engine refuses instead of going on to the password.
        QTest::newRow("identify fails") << sata << QStringList{"ata:EC"} << false << QString() << false << 1 << refused
                                        << int(EraseRefusal::IdentifyFailed) << QString() << QStringList(all.mid(0, 2))
                                        << false;
        // NVMe drives take the sanitize their controller offers (the lab's: block erase).
        const QStringList sanitize{"open", "identify", "sanitize status", "sanitize"};
        // The sanitize needs no password, so there is neither a password step nor anything to take
        // back on this path.
        QTest::newRow("nvme drive") << QStringLiteral("nvme") << QStringList() << false << QString() << false << 1
                                    << int(EraseOutcome::Erased) << none << QString() << sanitize << false;
        QTest::newRow("usb-nvme drive") << QStringLiteral("usb-nvme") << QStringList() << false << QString() << false
                                        << 1 << int(EraseOutcome::Erased) << none << QString() << sanitize << false;
        // F1 is SECURITY SET PASSWORD. As it failed, no password exists, and the list ends without
        // a "disable password" step.
        QTest::newRow("set password fails") << sata << QStringList{"ata:F1"} << false << QString() << false << 1
                                            << failed << none << setPassword << QStringList(all.mid(0, 3)) << false;
        // After the password was set, a failure takes it back.
        QTest::newRow("prepare fails") << sata << QStringList{"ata:F3"} << false << QString() << false << 1 << failed
                                       << none << QStringLiteral("ostra_scsi_ata_translation_security_erase_perpare")
                                       << QStringList(all.mid(0, 4) << QStringLiteral("disable password")) << false;
        // F4 is SECURITY ERASE UNIT, the last command. The five steps are copied before the sixth
        // is added, because the shared list is const and serves other rows too.
        QTest::newRow("erase unit fails")
            << sata << QStringList{"ata:F4"} << false << QString() << false << 1 << failed << none << eraseUnit
            << (QStringList(all) << QStringLiteral("disable password")) << false;
        // F6 is SECURITY DISABLE PASSWORD. With both commands failing, the engine's own password
        // stays on the drive, and the result has to say so. The export named is still that of the
        // erase, the failure that came first.
        QTest::newRow("password cannot be taken back")
            << sata << QStringList{"ata:F4", "ata:F6"} << false << QString() << false << 1 << failed << none
            << eraseUnit << (QStringList(all) << QStringLiteral("disable password")) << true;
    }

    // Calls the engine with neither page nor registry, so no question and no task lock are
    // involved. Each row is checked from both sides: what the engine reports, and what the images
    // and the drive's security state show.
    void engine()
    {
        QFETCH(QString, bus);
        QFETCH(QStringList, failCommands);
        QFETCH(bool, frozen);
        QFETCH(QString, password);
        QFETCH(bool, openRefused);
        QFETCH(int, diskNumber);
        QFETCH(int, outcome);
        QFETCH(int, refusal);
        QFETCH(QString, failedExport);
        QFETCH(QStringList, steps);
        QFETCH(bool, passwordLeftSet);
        LabDrive drive;
        drive.bus = bus;
        drive.failCommands = failCommands;
        drive.securityFrozen = frozen;
        drive.openRefused = openRefused;
        drive.securityPassword = password;
        const auto lab = labWith(drive);
        // Derived from the lab's bus name, so target and lab agree; a name other than the three
        // listed counts as plain SATA.
        const int busType = bus == QLatin1String("nvme")       ? BUS_NVME
                            : bus == QLatin1String("usb-nvme") ? BUS_USB2NVME
                            : bus == QLatin1String("usb-sata") ? BUS_USB2SATA
                                                               : BUS_SATA;

        QStringList seen;
        // The callback collects the steps in the order they are reported, which includes the steps
        // of the clean-up after a failure.
        const EraseResult result = runSecureErase(targetOf(diskNumber, busType), kSystemDisk,
                                                  [&seen](const char *step) { seen << QLatin1String(step); });
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(int(result.refusal), refusal);
        QCOMPARE(result.failedExport, failedExport);
        QCOMPARE(seen, steps);
        // The engine reports just a password it left itself, while the column speaks of the drive.
        // For the row "locked" the column is true but the outcome is Refused, so false is expected
        // here, and the check of the drive further down expects true.
        QCOMPARE(result.passwordLeftSet, passwordLeftSet && outcome == int(EraseOutcome::CommandFailed));
        // Only a finished erase changes the drive's data; the system disk is never touched.
        QCOMPARE(allZero(image(*lab, 1)), outcome == int(EraseOutcome::Erased));
        // Drive 0 is compared byte for byte with the pattern, so a partial write would show as
        // well.
        QCOMPARE(image(*lab, 0), QByteArray(static_cast<int>(kDriveBytes), char(0xA5)));
        // The security state can be asked only of an ATA drive that opens and answers an identify.
        // For the other rows securityEnabled() would return true for want of an answer, which says
        // nothing about a password. The ending "sata" matches both "sata" and "usb-sata".
        if (bus.endsWith(QLatin1String("sata")) && !openRefused && !failCommands.contains(QStringLiteral("ata:EC"))) {
            // No password is left behind, except where one was there before or cannot be taken back.
            QCOMPARE(securityEnabled(1), passwordLeftSet);
        }
        // The refusal has its own message, not the generic failure.
        if (outcome == int(EraseOutcome::Refused)) {
            QVERIFY(work::eraseRefusalText(result.refusal) != QStringLiteral("擦除失败"));
        }
    }

    // Declining has to leave no trace: no erase or check running, the task lock free and the
    // pattern still on the drive.
    void pageDeclined()
    {
        const auto lab = labWith(LabDrive());
        GlobalMap::instance()->refreshDiskMap();
        GlobalMap::instance()->setCurrentIndex(1);
        secureEraseWidget page;
        // Asked relative to the page, because the page is never shown here and isVisible() would
        // be false for a visible bar too.
        QVERIFY(!page.progressBar()->isVisibleTo(&page));
        QCOMPARE(page.progressBar()->value(), 100);
        // For looking at the page: TARNWELL_SCREENSHOT_DIR=DIR saves it there.
        const QString shots = qEnvironmentVariable("TARNWELL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            page.grab().save(shots + QStringLiteral("/secure-erase.png"));
        }
        QString question;
        // Arranged before the click, so that it is in place whenever the dialog comes. The text is
        // taken in the callback, while the dialog exists.
        tarnwelltest::answerNextDialog(false,
                                       [&question](QWidget *dialog) { question = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(!question.isEmpty());
        // The question must name number, model, serial and size, so the user can recognise the
        // drive. The size is 4194304 bytes divided by a million, rounded to 4.2.
        QVERIFY2(question.contains(QStringLiteral(
                     "确定要对物理磁盘1（Lab SSD，序列号 SN0001，4.2 MB）进行【安全擦除】？该SSD上的所有数据将被删除")),
                 qPrintable(question));
        QVERIFY(!page.isErasing());
        QVERIFY(!page.isChecking());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(!allZero(image(*lab, 1)));
    }

    // What refuses the erase is said at once, without a question; only an erase that can be done
    // is asked about, with Cancel the default and the other button named for the erase.
    void refusedBeforeTheQuestion_data()
    {
        // The position in the registry. The labs hold drives 0 and 1 in that order, so it is the
        // drive number as well.
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("notice"); // empty: the question comes
        QTest::newRow("system disk") << 0 << false << false << QStringLiteral("系统盘不能进行安全擦除");
        // The notice names the partition, so the user knows what to unmount.
        QTest::newRow("mounted partition")
            << 1 << true << false << QStringLiteral("分区 sdb1 正在使用中，请先卸载该SSD上的所有分区");
        QTest::newRow("security frozen") << 1 << false << true << work::eraseRefusalText(EraseRefusal::Frozen);
        QTest::newRow("can be erased") << 1 << false << false << QString();
    }

    // Runs the page up to its first dialog and looks at which kind came: mode 0 is the plain
    // notice, mode 1 the question. The dialog is answered with no in each row, so the images must
    // be unchanged in the end, even where the erase would have been possible.
    void refusedBeforeTheQuestion()
    {
        QFETCH(int, selected);
        QFETCH(bool, mounted);
        QFETCH(bool, frozen);
        QFETCH(QString, notice);
        LabDrive drive;
        drive.securityFrozen = frozen;
        if (mounted) {
            drive.volumes = {{QStringLiteral("sdb1"), kDriveBytes / 2, kDriveBytes / 4}};
        }
        const auto lab = labWith(drive);
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(static_cast<uint>(selected));
        secureEraseWidget page;
        QStringList shown;
        // Neither of the two modes expected below, so a callback that never ran cannot pass for
        // either.
        int mode = -1;
        QString confirmText;
        bool cancelIsDefault = false;
        // Text, mode and buttons are copied out here, since the dialog is not there to be asked
        // once it has been answered.
        tarnwelltest::answerNextDialog(false, [&](QWidget *dialog) {
            shown << tarnwelltest::dialogText(dialog);
            mode = qobject_cast<wMessageDialog *>(dialog)->mode();
            confirmText = dialog->findChild<QPushButton *>(QStringLiteral("yesBt"))->text();
            cancelIsDefault = dialog->findChild<QPushButton *>(QStringLiteral("noBt"))->isDefault();
        });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(!shown.isEmpty());
        // The page's check has to be over before the state is compared, otherwise the checks below
        // could run in the middle of it.
        QTRY_VERIFY(!page.isChecking());
        if (notice.isEmpty()) {
            QCOMPARE(mode, 1);
            QVERIFY2(shown.at(0).contains(QStringLiteral("确定要对物理磁盘1")), qPrintable(shown.at(0)));
            // The button carries the action and the drive number, so it can be understood without
            // reading the question again.
            QCOMPARE(confirmText, QStringLiteral("擦除磁盘1"));
            QVERIFY(cancelIsDefault);
        } else {
            QCOMPARE(mode, 0);
            QVERIFY2(shown.at(0).contains(notice), qPrintable(shown.at(0)));
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY(!page.isErasing());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(!allZero(image(*lab, 1)));
        QCOMPARE(image(*lab, 0), QByteArray(static_cast<int>(kDriveBytes), char(0xA5)));
    }

    // An NVMe erase that reaches every namespace of the controller (a sanitize, or a format that FNA
    // says applies to all) says so in the question; one that reaches the drive's own does not.
    void questionNamesEveryNamespace_data()
    {
        QTest::addColumn<QJsonObject>("nvmeErase");
        QTest::addColumn<bool>("every");
        // Bit 1 of SANICAP stands for the block erase sanitize, so the value 2 offers exactly that
        // one. A sanitize works on the whole NVM subsystem, hence true.
        QTest::newRow("sanitize") << QJsonObject{{"sanicap", 2}} << true;
        // Without a sanitize the page falls back to a format. Bit 0 of FNA says that a format
        // applies to all namespaces.
        QTest::newRow("format, all namespaces") << QJsonObject{{"sanicap", 0}, {"fna", 1}} << true;
        QTest::newRow("format, own namespace") << QJsonObject{{"sanicap", 0}, {"fna", 0}} << false;
    }

    // Declines the question, as its wording is the matter here. The phrase about all namespaces
    // must be there when it applies and absent when it does not: an unneeded warning fails the
    // test too.
    void questionNamesEveryNamespace()
    {
        QFETCH(QJsonObject, nvmeErase);
        QFETCH(bool, every);
        LabDrive drive;
        drive.bus = QStringLiteral("nvme");
        drive.nvmeErase = nvmeErase;
        const auto lab = labWith(drive);
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        secureEraseWidget page;
        QString question;
        tarnwelltest::answerNextDialog(false,
                                       [&question](QWidget *dialog) { question = tarnwelltest::dialogText(dialog); });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(!question.isEmpty());
        // The drive is named first in both cases; the remark on the namespaces does not replace
        // it.
        QVERIFY2(question.startsWith(QStringLiteral("确定要对物理磁盘1")), qPrintable(question));
        QCOMPARE(question.contains(QStringLiteral("所有命名空间")), every);
        QVERIFY(!page.isErasing());
        QVERIFY(!allZero(image(*lab, 1)));
    }

    // The whole flow on the selected drive: the erasing look, then the result message, then idle
    // with the lock free again.
    void pageResults_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("failCommands");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("erased");
        QTest::newRow("success") << 1 << QStringList() << QStringLiteral("擦除成功") << true;
        QTest::newRow("failure") << 1 << QStringList{"ata:F4"} << QStringLiteral("擦除失败") << false;
        // With F4 and F6 failing, the page must not show the general failure text alone: the user
        // has to learn that the drive may be locked after the next power-up.
        QTest::newRow("password left set")
            << 1 << QStringList{"ata:F4", "ata:F6"}
            << QStringLiteral("擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定") << false;
    }

    // Accepts the question, waits for the result message and then checks that the page is back in
    // the state it had before the click, whether the erase worked or not.
    void pageResults()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, failCommands);
        QFETCH(QString, message);
        QFETCH(bool, erased);
        LabDrive drive;
        drive.failCommands = failCommands;
        const auto lab = labWith(drive);
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(static_cast<uint>(selected));
        // Makes sure the position chosen leads to the drive the labs mean to erase.
        QCOMPARE(map->currentTarget().number, selected);

        secureEraseWidget page;
        QString shown;
        // Answers the confirmation with yes. The answer for the second dialog is queued through
        // the event loop, so the two are not armed at the same moment.
        tarnwelltest::answerNextDialog(true);
        // The result dialog comes after the confirmation.
        QTimer::singleShot(0, [&shown] {
            tarnwelltest::answerNextDialog(true,
                                           [&shown](QWidget *dialog) { shown = tarnwelltest::dialogText(dialog); });
        });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        // Compared as a whole text, because the longer message about the password begins with the
        // same words as the plain failure.
        QTRY_COMPARE_WITH_TIMEOUT(shown, message, 20000);
        // The message can be read while its dialog is still open, so the return to idle needs a
        // wait of its own.
        QTRY_VERIFY(!page.isErasing());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(!page.progressTimer()->isActive());
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pushButton"))->isVisibleTo(&page));
        QVERIFY(!page.progressBar()->isVisibleTo(&page));
        // Back at the idle value, the same one a new page starts with.
        QCOMPARE(page.progressBar()->value(), 100);
        QCOMPARE(allZero(image(*lab, 1)), erased);
    }

    // An NVMe drive's sanitize reports its progress: the bar shows it instead of creeping, and the
    // result follows once the drive's status log says the sanitize completed.
    void pageShowsTheDrivesSanitizeProgress()
    {
        LabDrive drive;
        drive.bus = QStringLiteral("nvme");
        // SANICAP 2 offers the block erase. The 1500 ms keep the sanitize running long enough for
        // the bar to be seen between its ends.
        drive.nvmeErase = QJsonObject{{"sanicap", 2}, {"sanitizeMs", 1500}};
        const auto lab = labWith(drive);
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        secureEraseWidget page;
        QString shown;
        tarnwelltest::answerNextDialog(true);
        QTimer::singleShot(0, [&shown] {
            tarnwelltest::answerNextDialog(true,
                                           [&shown](QWidget *dialog) { shown = tarnwelltest::dialogText(dialog); });
        });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        // The drive's figure took over: the creeping timer is off while the erase still runs.
        QTRY_VERIFY_WITH_TIMEOUT(page.isErasing() && !page.progressTimer()->isActive() &&
                                     page.progressBar()->value() > 0 && page.progressBar()->value() < 100,
                                 5000);
        // The success must come after the bar was seen in between, which shows that the page
        // waited for the drive to finish and did not stop at the accepted command.
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("擦除成功"), 20000);
        QTRY_VERIFY(!page.isErasing());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(allZero(image(*lab, 1)));
    }

    // The drive is taken when the question is asked: a drive that changed while the question was open
    // (here replaced under the same number by a refresh) is not erased.
    void aDriveChangedDuringTheQuestionIsNotErased()
    {
        const auto lab = labWith(LabDrive());
        GlobalMap *map = GlobalMap::instance();
        map->refreshDiskMap();
        map->setCurrentIndex(1);
        secureEraseWidget page;
        // Declared outside the callback, because the second lab has to outlive the dialog: its
        // image is examined at the end.
        std::unique_ptr<TestLab> replaced;
        QString question;
        QString answer;
        // Runs while the question is open. It exchanges the lab, refreshes the registry and arms
        // the answer for the message that follows; the question is then accepted, so a yes given
        // for the old drive meets the new one.
        tarnwelltest::answerNextDialog(true, [&](QWidget *dialog) {
            question = tarnwelltest::dialogText(dialog);
            LabDrive other;
            // Number, size and model stay the same, so the serial is what tells the two drives
            // apart.
            other.serial = QStringLiteral("SN0002");
            replaced = labWith(other);
            GlobalMap::instance()->refreshDiskMap();
            tarnwelltest::answerNextDialog(true, [&answer](QWidget *d) { answer = tarnwelltest::dialogText(d); });
        });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(!answer.isEmpty());
        QVERIFY2(question.contains(QStringLiteral("物理磁盘1（Lab SSD，序列号 SN0001")), qPrintable(question));
        QCOMPARE(answer, QStringLiteral("所选磁盘在确认期间发生了变化，未进行擦除，请重新确认"));
        // The registry already holds the new drive, which shows that the refresh took effect and
        // the page had to notice the change by itself.
        QCOMPARE(map->currentTarget().serial, std::string("SN0002"));
        QVERIFY(!page.isErasing());
        QVERIFY(!myWidget::taskRunning());
        QVERIFY(!allZero(image(*lab, 1)));
        // Both images are checked: neither the drive that was asked about nor the one that took
        // its place may be erased.
        QVERIFY(!allZero(image(*replaced, 1)));
    }

    // The lock is taken by the test in place of another task. The question is still asked and
    // accepted, and the refusal follows in a second dialog, so the lock is decided after the
    // confirmation.
    void refusedWhileAnotherTaskRuns()
    {
        const auto lab = labWith(LabDrive());
        GlobalMap::instance()->refreshDiskMap();
        GlobalMap::instance()->setCurrentIndex(1);
        QVERIFY(myWidget::setTaskRunning(true)); // a benchmark, say
        secureEraseWidget page;
        QString refusal;
        tarnwelltest::answerNextDialog(true);
        QTimer::singleShot(0, [&refusal] {
            tarnwelltest::answerNextDialog(true,
                                           [&refusal](QWidget *dialog) { refusal = tarnwelltest::dialogText(dialog); });
        });
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(!refusal.isEmpty());
        QVERIFY(!page.isErasing());
        QVERIFY(myWidget::taskRunning()); // still the other task's
        // The page leaves a lock alone that it did not take, so the test gives back its own.
        myWidget::setTaskRunning(false);
        QVERIFY(!allZero(image(*lab, 1)));
    }

    // The bar creeps by one every tick and stops at 99 until the result arrives.
    void progressStopsAt99()
    {
        secureEraseWidget page;
        // Two ticks below the end, so one test sees both an ordinary step, 97 to 98, and the one
        // that stops the timer, 98 to 99.
        page.progressBar()->setValue(97);
        page.progressTimer()->start();
        // Called directly instead of waiting for the timer. The event loop does not run between
        // these lines, so the started timer cannot add a tick of its own.
        page.progressTick();
        QCOMPARE(page.progressBar()->value(), 98);
        QVERIFY(page.progressTimer()->isActive());
        page.progressTick();
        QCOMPARE(page.progressBar()->value(), 99);
        QVERIFY(!page.progressTimer()->isActive());
        // In milliseconds: climbing 99 steps takes 99 times 300 ms, just under 30 seconds.
        QCOMPARE(page.progressTimer()->interval(), 300);
    }
};

// Makes a full widget application, unlike the registry test, since the pages and dialogs here are
// widgets.
QTEST_MAIN(SecureEraseTest)
#include "secureerase_test.moc"
