// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/idecontroller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sys/utsname.h>

namespace {

// A file that cannot be opened gives an empty string, which hexValue() turns into 0. A device
// without a readable class is therefore not taken for a disk controller.
QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readLine()).trimmed();
}

quint32 hexValue(const QString &text)
{
    bool ok = false;
    // Base 16 accepts the "0x" prefix that sysfs writes, so "0x010601" parses as it stands.
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

// Mass-storage controllers of the IDE (01h) and SATA (06h) subclasses.
bool isDiskController(quint32 pciClass)
{
    // The class has three bytes, and the shift drops the lowest, the programming interface:
    // 0x010601 becomes 0x0106, a SATA controller.
    const quint32 baseAndSub = pciClass >> 8;
    return baseAndSub == 0x0101 || baseAndSub == 0x0106;
}

QString runningKernelRelease()
{
    struct utsname names {};
    if (::uname(&names) != 0) {
        return QString();
    }
    return QString::fromUtf8(names.release);
}

} // namespace

// Reads the list in one pass, relying on its indentation: vendors start at the margin, their
// devices after one tab, subsystems after two. Both names are cleared first, so an unknown vendor
// leaves both empty and an unknown device leaves only the device name empty.
void lookUpPciNames(const QString &pciIdsText, quint16 vendor, quint16 device, QString *vendorName, QString *deviceName)
{
    // The keys are padded to four lower-case digits, as the list writes them: 0x00ab becomes
    // "00ab".
    const QString vendorKey = QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0'));
    const QString deviceKey = QStringLiteral("\t%1").arg(device, 4, 16, QLatin1Char('0'));
    vendorName->clear();
    deviceName->clear();
    bool inVendor = false;
    const QStringList lines = pciIdsText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!line.startsWith(QLatin1Char('\t'))) {
            if (inVendor || line.startsWith(QLatin1String("C "))) {
                // The next vendor, or the device classes that follow the vendors.
                if (inVendor) {
                    return;
                }
                continue;
            }
            // Four digits and two spaces make six characters, so the name starts at index 6. A
            // device line has a tab in front as well, hence 7 below.
            if (line.startsWith(vendorKey + QLatin1String("  "))) {
                inVendor = true;
                *vendorName = line.mid(6).trimmed();
            }
            continue;
        }
        // A subsystem line has a second tab where the key has its first digit, so it cannot match.
        if (inVendor && line.startsWith(deviceKey + QLatin1String("  "))) {
            *deviceName = line.mid(7).trimmed();
            return;
        }
    }
}

// Each controller that qualifies overwrites info, so the last one in name order is what the caller
// gets. When none does, the result is false and info is left as it was.
bool queryIdeController(IdeDriverInfo *info, const IdeControllerSources &sources)
{
    const QDir devices(sources.sysRoot + QStringLiteral("/bus/pci/devices"));
    QString pciIds;
    bool found = false;
    const QStringList entries = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        const QString dir = devices.filePath(entry);
        if (!isDiskController(hexValue(readLine(dir + QStringLiteral("/class"))))) {
            continue;
        }
        // The driver link exists only while a driver is bound to the device; a controller without
        // one has nothing to report.
        const QFileInfo driverLink(dir + QStringLiteral("/driver"));
        if (!driverLink.exists()) {
            continue;
        }
        const QString driver = QFileInfo(driverLink.symLinkTarget()).fileName();
        // The names list is read when the first controller with a driver turns up and is kept for
        // the later ones; without such a controller it is not opened.
        if (pciIds.isNull()) {
            QFile file(sources.pciIds);
            pciIds = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("");
        }
        const quint16 vendor = static_cast<quint16>(hexValue(readLine(dir + QStringLiteral("/vendor"))));
        const quint16 device = static_cast<quint16>(hexValue(readLine(dir + QStringLiteral("/device"))));
        QString vendorName;
        QString deviceName;
        lookUpPciNames(pciIds, vendor, device, &vendorName, &deviceName);

        const QString module = sources.sysRoot + QStringLiteral("/module/") + driver;
        QString version = readLine(module + QStringLiteral("/version"));
        // Many modules of the kernel tree have no version file. The kernel release stands in for
        // it, and a release given in sources goes before the running one.
        if (version.isEmpty()) {
            version = sources.kernelRelease.isEmpty() ? runningKernelRelease() : sources.kernelRelease;
        }
        // Modules built outside the kernel tree carry the taint flag O.
        const bool outOfTree = readLine(module + QStringLiteral("/taint")).contains(QLatin1Char('O'));

        // Without a name from the list, the driver and the numbers identify the device: driver
        // "ahci" with vendor 0x1234 and device 0x00ab gives "ahci (1234:00ab)".
        info->description = deviceName.isEmpty() ? QStringLiteral("%1 (%2:%3)")
                                                       .arg(driver)
                                                       .arg(vendor, 4, 16, QLatin1Char('0'))
                                                       .arg(device, 4, 16, QLatin1Char('0'))
                                                 : deviceName;
        info->manufacturer = vendorName;
        info->version = version;
        info->provider =
            outOfTree ? QStringLiteral("%1 (out-of-tree module)").arg(driver) : QStringLiteral("Linux kernel");
        found = true;
    }
    return found;
}
