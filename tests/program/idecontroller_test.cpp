// SPDX-License-Identifier: GPL-3.0-or-later
// The disk controller's driver on a fake sysfs tree and a small PCI name database.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/idecontroller.h"

namespace {

// Indentation carries the meaning: no tab for a vendor, one for a device, two for a subsystem. The
// 1af4 line and the "C 01" block are there to be passed over, since neither is a vendor or device
// entry.
const char kPciIds[] = "# a comment\n"
                       "8086  Intel Corporation\n"
                       "\t2922  82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]\n"
                       "\t\t1af4 1100  QEMU Virtual Machine\n"
                       "\t7010  82371SB PIIX3 IDE [Natoma/Triton II]\n"
                       "1b21  ASMedia Technology Inc.\n"
                       "\t0612  ASM1062 Serial ATA Controller\n"
                       "C 01  Mass storage controller\n"
                       "\t06  SATA controller\n";

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // In a helper a failed QVERIFY leaves only the helper. The failure is recorded, but the
    // calling test carries on with the file missing.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A PCI device with class, ids and (when driver is given) a bound driver.
void addDevice(const QString &root, const char *slot, const char *pciClass, const char *vendor, const char *device,
               const char *driver)
{
    const QString dir = root + QStringLiteral("/bus/pci/devices/") + QLatin1String(slot);
    // Each value ends with a newline, as in the real sysfs, so the code under test has to strip it
    // before using the number.
    write(dir + QStringLiteral("/class"), QByteArray(pciClass) + "\n");
    write(dir + QStringLiteral("/vendor"), QByteArray(vendor) + "\n");
    write(dir + QStringLiteral("/device"), QByteArray(device) + "\n");
    if (driver != nullptr) {
        const QString target = root + QStringLiteral("/bus/pci/drivers/") + QLatin1String(driver);
        QDir().mkpath(target);
        // The driver is a symbolic link whose target directory bears its name. With a null driver
        // there is no link at all, which is how an unbound device looks.
        QFile::link(target, dir + QStringLiteral("/driver"));
    }
}

} // namespace

class IdeControllerTest : public QObject {
    Q_OBJECT

private slots:
    void namesFromTheDatabase_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("vendorName");
        QTest::addColumn<QString>("deviceName");
        QTest::newRow("known") << 0x8086 << 0x2922 << "Intel Corporation"
                               << "82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]";
        QTest::newRow("second vendor") << 0x1b21 << 0x0612 << "ASMedia Technology Inc."
                                       << "ASM1062 Serial ATA Controller";
        QTest::newRow("unknown device") << 0x8086 << 0x1234 << "Intel Corporation"
                                        << "";
        // Device 2922 exists, but under 8086. Looking it up under 1b21 must give an empty name, so
        // the search has to stop where the next vendor begins.
        QTest::newRow("device id of another vendor") << 0x1b21 << 0x2922 << "ASMedia Technology Inc."
                                                     << "";
        QTest::newRow("unknown vendor") << 0xabcd << 0x0612 << ""
                                        << "";
    }

    void namesFromTheDatabase()
    {
        QFETCH(int, vendor);
        QFETCH(int, device);
        QFETCH(QString, vendorName);
        QFETCH(QString, deviceName);
        QString foundVendor;
        QString foundDevice;
        // The ids travel as int because that is the column type. The cast loses nothing: 0x8086 is
        // 32902, which fits in 16 unsigned bits but not in a signed short.
        lookUpPciNames(QString::fromUtf8(kPciIds), static_cast<quint16>(vendor), static_cast<quint16>(device),
                       &foundVendor, &foundDevice);
        QCOMPARE(foundVendor, vendorName);
        QCOMPARE(foundDevice, deviceName);
    }

    void theLastBoundControllerIsShown()
    {
        QTemporaryDir root;
        write(root.filePath("pci.ids"), kPciIds);
        // Slots matter here: 00:1f.2 is the last storage controller with a driver. 03:00.0 sorts
        // after it but has none, and 00:02.0 has a driver but the wrong class, so the ahci device
        // must win over ata_piix.
        addDevice(root.path(), "0000:00:01.1", "0x010180", "0x8086", "0x7010", "ata_piix");
        addDevice(root.path(), "0000:00:1f.2", "0x010601", "0x8086", "0x2922", "ahci");
        addDevice(root.path(), "0000:00:02.0", "0x030000", "0x1234", "0x1111", "bochs-drm"); // a display
        addDevice(root.path(), "0000:03:00.0", "0x010601", "0x1b21", "0x0612", nullptr);     // no driver bound
        write(root.filePath("module/ahci/version"), "3.0\n");

        IdeControllerSources sources;
        sources.sysRoot = root.path();
        sources.pciIds = root.filePath("pci.ids");
        sources.kernelRelease = QStringLiteral("6.1.0-test");
        IdeDriverInfo info;
        QVERIFY(queryIdeController(&info, sources));
        QCOMPARE(info.description, QStringLiteral("82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]"));
        QCOMPARE(info.manufacturer, QStringLiteral("Intel Corporation"));
        // The module's own version file takes precedence over the kernel release given above, and
        // its newline is removed.
        QCOMPARE(info.version, QStringLiteral("3.0"));
        QCOMPARE(info.provider, QStringLiteral("Linux kernel"));
    }

    void aDriverWithoutVersionGivesTheKernelRelease()
    {
        QTemporaryDir root;
        addDevice(root.path(), "0000:00:1f.2", "0x010601", "0x1b21", "0x0612", "vendor_ahci");
        // This module has a taint mark but no version file, so the version falls back to the
        // kernel release and the provider names the module as out-of-tree.
        write(root.filePath("module/vendor_ahci/taint"), "O\n");
        IdeControllerSources sources;
        sources.sysRoot = root.path();
        // The path leads to no file. Without names, the description is built from the driver and
        // the bare ids, "vendor_ahci (1b21:0612)", and the manufacturer stays empty.
        sources.pciIds = root.filePath("missing.ids");
        sources.kernelRelease = QStringLiteral("6.1.0-test");
        IdeDriverInfo info;
        QVERIFY(queryIdeController(&info, sources));
        QCOMPARE(info.description, QStringLiteral("vendor_ahci (1b21:0612)"));
        QCOMPARE(info.manufacturer, QString());
        QCOMPARE(info.version, QStringLiteral("6.1.0-test"));
        QCOMPARE(info.provider, QStringLiteral("vendor_ahci (out-of-tree module)"));
    }

    void noControllerMeansNoAnswer()
    {
        QTemporaryDir root;
        // The only device is a display with a bound driver, so having a driver is not enough: the
        // query must return false and leave the description empty.
        addDevice(root.path(), "0000:00:02.0", "0x030000", "0x1234", "0x1111", "bochs-drm");
        IdeControllerSources sources;
        sources.sysRoot = root.path();
        IdeDriverInfo info;
        QVERIFY(!queryIdeController(&info, sources));
        QVERIFY(info.description.isEmpty());
    }
};

QTEST_GUILESS_MAIN(IdeControllerTest)
#include "idecontroller_test.moc"
