// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "globalmap.h"
#include "lab/smart_bytes.h"
#include "platform/backend.h"
#include "platform/enumeration.h"
#include "platform/null_backend.h"

namespace tarnwelltest {

// Turns a list of drive descriptions into a lab the library can run on: the constructor writes
// lab.json and its side files to a temporary folder, and install() hands that file to the library
// as its backend. The backend is one setting for the whole process, so the last install wins.
// loadRegistry() goes on to refresh the program's drive list from it. The sector helpers then
// reach the installed drives through the library's own open, read and write calls. A TestLab must
// outlive the use of its drives, because its folder holds their files.
TestLab::TestLab(const QList<LabDrive> &drives, int systemDisk, int systemPartition)
{
    QJsonArray list;
    // File names are built from the drive's number, so numbers must be unique within a lab: two
    // drives numbered 1 would share disk1.img, disk1.smart and their logs.
    for (const LabDrive &d : drives) {
        QJsonObject o;
        o["number"] = d.number;
        o["bus"] = d.bus;
        o["image"] = QStringLiteral("disk%1.img").arg(d.number);
        // JSON numbers are doubles, exact for whole numbers up to 2^53; the default 500107862016
        // is far below that.
        o["sizeBytes"] = static_cast<double>(d.sizeBytes);
        o["sectorSize"] = d.sectorSize;
        o["model"] = d.model;
        o["serial"] = d.serial;
        o["firmware"] = d.firmware;
        // From here on an unset option is left out of the object instead of being written as empty
        // or zero, so the file states just what the test asked for.
        if (!d.wwn.isEmpty()) {
            o["wwn"] = d.wwn;
        }
        if (d.pcieLinkWidth > 0) {
            o["pcieLinkWidth"] = d.pcieLinkWidth;
        }
        if (!d.smart.isEmpty()) {
            const QString name = QStringLiteral("disk%1.smart").arg(d.number);
            QFile smart(dir_.filePath(name));
            if (smart.open(QIODevice::WriteOnly)) {
                smart.write(d.smart);
            }
            o["smart"] = name;
        }
        QJsonArray volumes;
        for (const LabDrive::Volume &v : d.volumes) {
            const QString mountDir = QStringLiteral("mnt/%1").arg(v.name);
            // The mount directory has to exist on disk, not just in the JSON. mkpath also creates
            // the "mnt" parent, and the JSON keeps the path relative to the lab folder.
            QDir(dir_.path()).mkpath(mountDir);
            volumes.append(QJsonObject{{"name", v.name},
                                       {"mountDir", mountDir},
                                       {"totalBytes", static_cast<double>(v.totalBytes)},
                                       {"freeBytes", static_cast<double>(v.freeBytes)}});
        }
        if (!volumes.isEmpty()) {
            o["volumes"] = volumes;
        }
        if (!d.securityPassword.isEmpty()) {
            o["securityPassword"] = d.securityPassword;
        }
        QJsonObject faults;
        if (!d.failCommands.isEmpty()) {
            faults["failCommands"] = QJsonArray::fromStringList(d.failCommands);
        }
        if (d.securityFrozen) {
            faults["securityFrozen"] = true;
        }
        if (d.openRefused) {
            faults["openRefused"] = true;
        }
        const auto sectorList = [](const QList<quint64> &sectors) {
            QJsonArray list;
            for (quint64 s : sectors) {
                list.append(static_cast<double>(s));
            }
            return list;
        };
        if (!d.readErrorSectors.isEmpty()) {
            faults["readErrorSectors"] = sectorList(d.readErrorSectors);
        }
        if (!d.writeErrorSectors.isEmpty()) {
            faults["writeErrorSectors"] = sectorList(d.writeErrorSectors);
        }
        // Copied after the named faults, so a member of the same name in moreFaults replaces the
        // one built above.
        for (auto it = d.moreFaults.begin(); it != d.moreFaults.end(); ++it) {
            faults[it.key()] = it.value();
        }
        if (!faults.isEmpty()) {
            o["faults"] = faults;
        }
        if (!d.nvmeErase.isEmpty()) {
            o["nvmeErase"] = d.nvmeErase;
        }
        QJsonObject logs;
        for (auto it = d.logs.cbegin(); it != d.logs.cend(); ++it) {
            // The log's address serves both as file suffix and as JSON member: drive 0 with key
            // "0x04" gives the file disk0.log0x04, listed under "0x04".
            const QString name = QStringLiteral("disk%1.log%2").arg(d.number).arg(it.key());
            QFile log(dir_.filePath(name));
            if (log.open(QIODevice::WriteOnly)) {
                log.write(it.value());
            }
            logs[it.key()] = name;
        }
        if (!logs.isEmpty()) {
            o["logs"] = logs;
        }
        // Last of all, so that a test can override any member written above, "smart" and "logs"
        // included.
        for (auto it = d.more.begin(); it != d.more.end(); ++it) {
            o[it.key()] = it.value();
        }
        list.append(o);
    }
    QJsonObject root{{"drives", list}};
    // A negative systemDisk leaves out both members; the partition means nothing without its disk.
    if (systemDisk >= 0) {
        root["systemDisk"] = systemDisk;
        root["systemPartition"] = systemPartition;
    }
    QFile f(labFile());
    // The file is closed when f goes out of scope at the end of the constructor, so install()
    // finds it completely written.
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(root).toJson());
    }
}

QString TestLab::labFile() const
{
    return dir_.filePath(QStringLiteral("lab.json"));
}

void TestLab::install() const
{
    installLabFile(labFile());
}

// Swaps the backend first and resets the system disk second, as installEmptyLab() and
// installDeniedDrives() do; a new install function needs the same pair.
void installLabFile(const QString &labFile)
{
    ostra::setBackendForTesting(ostra::makeLabBackend(labFile.toLocal8Bit().constData()));
    ostra::resetSystemDiskForTesting();
}

namespace {

// Direct I/O wants aligned memory.
struct AlignedSectors {
    // aligned_alloc wants a size that is a multiple of the alignment, so the allocation is rounded
    // up: 512 bytes take 4096, 5000 take 8192. The member size keeps the number asked for.
    explicit AlignedSectors(size_t bytes)
        : size(bytes), p(static_cast<char *>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096)))
    {
    }
    ~AlignedSectors() { std::free(p); }
    // A copy would free the same block twice.
    AlignedSectors(const AlignedSectors &) = delete;
    AlignedSectors &operator=(const AlignedSectors &) = delete;
    size_t size;
    char *p;
};

QByteArray labPath(int number)
{
    return QByteArray("\\\\.\\PHYSICALDRIVE") + QByteArray::number(number);
}

} // namespace

namespace {

QByteArray bytes(const std::vector<uint8_t> &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), static_cast<int>(data.size()));
}

} // namespace

// The calls to add must stay in the order of the HealthDrive enum, because a drive's number is its
// position in the list: kNvmeSpare is 3 and is the fourth drive added.
QList<LabDrive> healthDrives()
{
    using namespace ostra::testing;
    QList<LabDrive> drives;
    // The returned pointer is good until the next append, which may move the elements; the callers
    // use it within the same statement.
    const auto add = [&drives](const QString &bus, const QString &model, const QByteArray &smart) {
        LabDrive d;
        d.number = drives.size();
        d.bus = bus;
        d.model = model;
        d.serial = QStringLiteral("HL%1").arg(d.number, 4, 10, QLatin1Char('0'));
        d.smart = smart;
        drives.append(d);
        return &drives.last();
    };
    const auto nvme = [](uint8_t bit, int temperature) {
        NvmeHealthFields f;
        f.criticalWarning = bit;
        f.temperatureC = temperature;
        // The spare warning comes with a low spare value, so that the flag and the figure in the
        // log agree. The temperature warning gets its matching 85 degrees from the caller.
        if (bit == 0x01) {
            f.availableSpare = 5;
        }
        return bytes(nvmeHealthLog(f));
    };
    add(QStringLiteral("sata"), QStringLiteral("Healthy SATA"), bytes(healthySata()));
    add(QStringLiteral("sata"), QStringLiteral("Worn SATA"), bytes(wornSata()));
    add(QStringLiteral("nvme"), QStringLiteral("Healthy NVMe"), nvme(0, 40));
    add(QStringLiteral("nvme"), QStringLiteral("Spare NVMe"), nvme(0x01, 40));
    add(QStringLiteral("nvme"), QStringLiteral("Hot NVMe"), nvme(0x02, 85));
    add(QStringLiteral("nvme"), QStringLiteral("Degraded NVMe"), nvme(0x04, 40));
    add(QStringLiteral("nvme"), QStringLiteral("Read-only NVMe"), nvme(0x08, 40));
    add(QStringLiteral("nvme"), QStringLiteral("Backup NVMe"), nvme(0x10, 40));
    // The S.M.A.R.T. data itself is healthy; what sets this drive apart is the failing command.
    add(QStringLiteral("sata"), QStringLiteral("Failing SATA"), bytes(healthySata()))->failCommands
        << QStringLiteral("ata:B0");
    add(QStringLiteral("usb-sata"), QStringLiteral("USB SATA"), QByteArray());
    add(QStringLiteral("usb-nvme"), QStringLiteral("USB NVMe"), QByteArray());
    add(QStringLiteral("usb-sata"), QStringLiteral("Silent USB"), QByteArray())->failCommands
        << QStringLiteral("scsi:A1") << QStringLiteral("scsi:85");
    return drives;
}

// The backend must be in place before the refresh, which lists drives through it, and the reset
// comes between them so that the list starts without entries of an earlier lab.
void loadRegistry(const TestLab &lab)
{
    lab.install();
    GlobalMap::instance()->resetForTesting();
    GlobalMap::instance()->refreshDiskMap();
}

bool writeLabSectors(int number, quint64 firstSector, const QByteArray &bytes)
{
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    if (ostra_open_file(labPath(number).constData(), &h) != ST_OK) {
        return false;
    }
    AlignedSectors buf(static_cast<size_t>(bytes.size()));
    // The caller's array promises no 4096-byte alignment, so the data goes through the aligned
    // buffer.
    std::memcpy(buf.p, bytes.constData(), buf.size);
    uint32_t written = 0;
    const bool ok = ostra_opsata_write_phydiskfile(h, reinterpret_cast<unsigned char *>(buf.p), bytes.size(),
                                                   firstSector, &written) == ST_OK;
    ostra_close_file(h);
    // A short transfer counts as a failure even when the call reports ST_OK. The handle is already
    // closed here, on success and on failure alike.
    return ok && written == static_cast<uint32_t>(bytes.size());
}

// Returns as many bytes as the library reports read, so a caller should check the length; a failed
// open or read gives an empty array. Keep sectors below 4194304, where the byte count reaches 2^31
// and no longer fits the int.
QByteArray readLabSectors(int number, quint64 firstSector, quint32 sectors)
{
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    if (ostra_open_file(labPath(number).constData(), &h) != ST_OK) {
        return {};
    }
    AlignedSectors buf(static_cast<size_t>(sectors) * 512);
    uint32_t read = 0;
    const bool ok = ostra_opsata_read_phydiskfile(h, reinterpret_cast<unsigned char *>(buf.p), sectors * 512,
                                                  firstSector, 0, nullptr, &read) == ST_OK;
    ostra_close_file(h);
    return ok ? QByteArray(buf.p, static_cast<int>(read)) : QByteArray();
}

QList<LabDrive> sataDrives(int n)
{
    QList<LabDrive> drives;
    for (int i = 0; i < n; ++i) {
        LabDrive d;
        d.number = i;
        d.model = QStringLiteral("Lab SSD %1").arg(i);
        // Serials are numbered (LABSN0000, LABSN0001) because the default of LabDrive would give
        // all drives the same one.
        d.serial = QStringLiteral("LABSN%1").arg(i, 4, 10, QLatin1Char('0'));
        drives.append(d);
    }
    return drives;
}

namespace {

// Listing works while opening and the bus query fail with EACCES, so the program sees drives that
// it may not touch.
class DeniedBackend : public ostra::NullBackend {
public:
    bool open(const char *, DEVICE_HANDLE *handle, int *osError) override
    {
        *handle = OSTRA_INVALID_HANDLE;
        *osError = EACCES;
        return false;
    }
    int storageBus(const char *, ostra::StorageBus *, int *osError) override
    {
        *osError = EACCES;
        return ERR_OPEN;
    }
    std::vector<ostra::DiskEntry> listDisks() override
    {
        return {{0, "/dev/sda", 1ull << 30}, {1, "/dev/sdb", 1ull << 30}};
    }
    int systemDisk(int *number) override
    {
        *number = 0;
        return ST_OK;
    }
};

// A machine whose system runs from no listed drive and that has no drive at all.
class NoDrivesBackend : public ostra::NullBackend {
public:
    int systemDisk(int *number) override
    {
        *number = -1;
        return ST_OK;
    }
};

} // namespace

void installEmptyLab()
{
    ostra::setBackendForTesting(std::make_unique<NoDrivesBackend>());
    ostra::resetSystemDiskForTesting();
}

void installDeniedDrives()
{
    ostra::setBackendForTesting(std::make_unique<DeniedBackend>());
    ostra::resetSystemDiskForTesting();
}

// Hidden labels count too, since only empty texts are skipped; labels "A", "" and "B" give "A|B".
// The dialog must not be null.
QString dialogText(QWidget *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.join(QLatin1Char('|'));
}

void answerNextDialog(bool confirm, std::function<void(QWidget *)> inspect)
{
    // Polls until the modal dialog runs; the timer lives as long as it takes.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, confirm, inspect]() {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Stopped before inspect and the click, since either may run an event loop in which
        // another tick would answer a second dialog. Deletion is deferred because this code runs
        // inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (inspect) {
            inspect(dialog);
        }
        // A dialog without a visible button of that name, such as a notice asked to cancel, is
        // closed instead, so the test does not hang in it.
        auto *button = dialog->findChild<QPushButton *>(confirm ? QStringLiteral("yesBt") : QStringLiteral("noBt"));
        if (button != nullptr && button->isVisible()) {
            button->click();
        } else {
            dialog->close();
        }
    });
    timer->start();
}

} // namespace tarnwelltest
