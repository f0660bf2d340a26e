/* SPDX-License-Identifier: GPL-3.0-or-later */
// Shared pieces of the program tests: labs of simulated drives installed as the library's backend,
// and answering the modal message dialog from a test.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace tarnwelltest {

struct LabDrive {
    int number = 0;
    QString bus = QStringLiteral("sata"); // sata | usb-sata | nvme | usb-nvme | other
    QString model = QStringLiteral("Lab SSD");
    QString serial = QStringLiteral("SN0001");
    QString firmware = QStringLiteral("FW01");
    QString wwn; // empty: none
    quint64 sizeBytes = 500107862016ull;
    int sectorSize = 512;
    int pcieLinkWidth = 0; // 0: not given
    // name, totalBytes, freeBytes
    struct Volume {
        QString name;
        quint64 totalBytes;
        quint64 freeBytes;
    };
    QList<Volume> volumes;
    QStringList failCommands; // "ata:B0", ...
    bool securityFrozen = false;
    bool openRefused = false;
    QString securityPassword; // not empty: a user password set before, the drive comes up locked
    QList<quint64> readErrorSectors;
    QList<quint64> writeErrorSectors;
    // Further members of the lab's "faults" object as given (the passing faults, flush and reload
    // failures).
    QJsonObject moreFaults;
    // The drive's S.M.A.R.T. data (512 bytes: ATA S.M.A.R.T. READ DATA, or the NVMe health log);
    // empty: the lab's own.
    QByteArray smart;
    // An NVMe drive's "nvmeErase" object as given (SANICAP, FNA, a sanitize's time, ...).
    QJsonObject nvmeErase;
    // The logs the drive answers, by address ("0x04": Device Statistics, "0x03", "0x01"), as the
    // bytes of their 512-byte pages (an NVMe log as its bytes).
    QMap<QString, QByteArray> logs;
    // Further members of the drive's object as given ("smartStatus", "smartThresholds").
    QJsonObject more;
};

// A lab file with its images in a temporary folder, removed with the object.
class TestLab {
public:
    explicit TestLab(const QList<LabDrive> &drives, int systemDisk = 0, int systemPartition = 1);
    QString labFile() const;
    QString dir() const { return dir_.path(); }
    // Makes this lab the library's backend for the rest of the process (or until the next install).
    void install() const;

private:
    QTemporaryDir dir_;
};

// Drives 0..n-1 of the given bus with models "Lab SSD <n>".
QList<LabDrive> sataDrives(int n);

// A lab of drives in every state of health, numbered as listed here.
enum HealthDrive {
    kHealthySata,
    kWornSata, // 30 % life, 500 reallocated sectors, 75 ℃
    kHealthyNvme,
    kNvmeSpare, // one NVMe drive per critical-warning bit
    kNvmeTemperature,
    kNvmeReliability,
    kNvmeReadOnly,
    kNvmeBackup,
    kSmartFailing, // a SATA drive that aborts S.M.A.R.T. READ DATA
    kUsbSata,
    kUsbNvme,
    kUsbSilent, // a USB bridge that answers neither the SAT nor the NVMe probe
    kHealthDriveCount
};
QList<LabDrive> healthDrives();

// Installs the lab and has the registry list its drives afresh.
void loadRegistry(const TestLab &lab);

// Raw sectors of a drive of the installed lab, through the library; false when the drive cannot be
// opened or the transfer fails.
bool writeLabSectors(int number, quint64 firstSector, const QByteArray &bytes);
QByteArray readLabSectors(int number, quint64 firstSector, quint32 sectors);

// Makes a lab file written elsewhere the library's backend.
void installLabFile(const QString &labFile);

// A backend with no drive at all (the listing succeeds and finds none).
void installEmptyLab();

// Two listed drives that cannot be opened for lack of rights (EACCES), as without root.
void installDeniedDrives();

// Answers the next modal dialog that opens: calls inspect (if any) with it, then presses its
// confirming button ("yesBt") or its cancel button ("noBt"). Returns at once; the answer is given
// from the event loop while the dialog runs.
void answerNextDialog(bool confirm, std::function<void(QWidget *)> inspect = {});

// The texts of a dialog's labels, joined by "|".
QString dialogText(QWidget *dialog);

} // namespace tarnwelltest
