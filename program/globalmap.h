/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's registry of the drives attached to the computer: what the library reported at the
// last refresh, which drive holds the running system and which drive the user has selected.
// Pages read drive facts from here; only the GUI thread writes it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include "ostraAPI.h"

struct CachedDisk {
    bool isZelSsd = false;
    SsdInfo basicInfo{};
    SmartInfo smartInfo{};
    // READ THRESHOLDS of a SATA drive; valid when thresholdsKnown.
    bool thresholdsKnown = false;
    unsigned char smartThresholds[512] = {};
};

// What a long task needs of the drive it was started on, copied in the GUI thread when the user
// starts it, so that a later refresh cannot change it under the task.
struct DiskTarget {
    int diskNumber = -1;
    QByteArray diskPath;
    quint64 diskSize = 0;
    int busType = 0;
    int systemDiskNumber = -1;
    QString model;  // as the drive's identify data gives it, trimmed
    QString serial; // likewise
    bool isValid() const { return diskNumber >= 0; }
    // The same drive as other: number, path, size, model and serial all equal.
    bool sameDrive(const DiskTarget &other) const;
};

// The drive as a question before a destructive task names it: number, model, serial and size
// ("物理磁盘2（Lab SSD 2，序列号 SN0002，0.06GB）"), translated.
QString driveDescription(const DiskTarget &target);

class GlobalMap : public QObject {
    Q_OBJECT

public:
    // The singleton; null once the program has begun its exit-time destruction.
    static GlobalMap *instance();

    uint32_t diskCount = 0xFFFFFFFFu;
    int32_t systemDiskNumber = -1;
    uint32_t currentIndex = 0;
    int32_t currentDiskNumber = -1;
    uint32_t indexMap[OSTRA_MAX_DISKS];
    DiskInfo diskList[OSTRA_MAX_DISKS];
    QVector<CachedDisk> disks;

    // diskList[indexMap[index]]: the listing record of the drive at disks[index].
    const DiskInfo &diskInfoAt(int index) const;
    // disks[currentIndex], or null while the registry holds no drive.
    const CachedDisk *currentDisk() const;
    const DiskInfo *currentDiskInfo() const;
    // The current drive's facts for a task; invalid while the registry holds no drive.
    DiskTarget currentTarget() const;
    // The facts of the drive at disks[index]; invalid for an index out of the list.
    DiskTarget targetAt(int index) const;

    // While held (a long task runs), refreshes are not carried out but remembered, and the current
    // drive stays as it is; releasing the hold runs one remembered refresh from the event loop.
    void setRefreshHeld(bool held);
    bool isRefreshHeld() const { return refreshHeld_; }
    bool isRefreshPending() const { return refreshPending_; }

    // Drives of the last listing that could not be opened for lack of rights.
    int deniedCount() const { return deniedCount_; }

    // Back to the state of a fresh start (tests only).
    void resetForTesting();

signals:
    void sigDiskNumChange();
    void sigCurrentDiskChange();
    // The hold of refreshes was taken (a task began) or released.
    void sigRefreshHeldChange(bool held);

public slots:
    void refreshDiskMap();
    void setCurrentIndex(uint idx);
    uint getSystemDiskPhysicalNumber();

private:
    GlobalMap();
    friend struct GlobalMapHolder;

    bool refreshHeld_ = false;
    bool refreshPending_ = false;
    int deniedCount_ = 0;
};
