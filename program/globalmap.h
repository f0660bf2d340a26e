/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's registry of the drives attached to the computer: what the library reported at the
// last refresh, which drive holds the running system and which drive the user has selected.
// Pages read drive facts from here; only the GUI thread writes it. The drives are read on threads
// the registry owns (one per drive), so that the window never waits on a drive: a refresh lists
// the drives at once, and each drive's record arrives as it is read.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "disk.h"
#include "drive.h"
#include "health.h"
#include "history.h"
#include "ostraAPI.h"

class QTimer;

// How far the registry got with a drive.
enum class DiskReadState {
    Reading,      // listed; its record has not arrived yet
    NotAnswering, // still being read after the registry's patience ran out
    Read,         // its record is complete (health may still be unknown, with the reason)
};

struct CachedDisk {
    bool isZelSsd = false;
    SsdInfo basicInfo{};   // zero, with busType 0, when the identity could not be read
    SmartInfo smartInfo{}; // healthState 0, remainLife and tempeaure -1 when not read
    DiskReadState state = DiskReadState::Read;
    bool identityKnown = false;
    // The rating, life, temperature and warning threshold, and the reasons behind a rating below
    // good or an unknown one, worst first.
    core::HealthView health;
    // READ THRESHOLDS of a SATA drive; valid when thresholdsKnown.
    bool thresholdsKnown = false;
    unsigned char smartThresholds[512] = {};
    // What the S.M.A.R.T. page shows beside the table (the verdict and the life's source are in
    // health): per SATA row of smartInfo its raw text and threshold facts, where the names come
    // from, the drive database's family, and the drive's own logs.
    std::vector<core::AttributeFacts> attributes;
    core::AttributeNames attributeNames = core::AttributeNames::None;
    std::string modelFamily;
    int percentageUsed = -1;
    uint32_t logicalSectorSize = 512;
    core::DeviceStatistics deviceStatistics;
    core::AtaErrorLog errorLog;
    core::NvmeErrorLog nvmeErrorLog;
    // The drive's stable identity and what the history keeps of this read ("" when unidentified).
    std::string identity;
    core::Reading reading;
    std::optional<core::SelfTestRecord> lastSelfTest;
    // The names the drive goes by beside its number: its device node (/dev/sda; a lab drive's lab
    // name) and its /dev/disk/by-id name ("" when it has none); empty until the drive is read.
    std::string device;
    std::string byId;
};

// The drive as a question before a destructive task names it: number, model, serial and size
// ("物理磁盘2（Lab SSD 2，序列号 SN0002，0.06GB）"), translated.
QString driveDescription(const core::Disk &disk);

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
    // The current drive's record for a task, a copy that a later refresh cannot change; invalid
    // while the registry holds no drive.
    core::Disk currentTarget() const;
    // The record of the drive at disks[index]; invalid for an index out of the list or a drive
    // not read yet.
    core::Disk targetAt(int index) const;

    // While held (a long task runs), refreshes are not carried out but remembered, and the current
    // drive stays as it is; releasing the hold runs one remembered refresh from the event loop.
    void setRefreshHeld(bool held);
    bool isRefreshHeld() const { return refreshHeld_; }
    bool isRefreshPending() const { return refreshPending_; }

    // Drives of the last listing that could not be opened for lack of rights (these are not listed:
    // the no-disk panel says how to start the program with the rights).
    int deniedCount() const { return deniedCount_; }

    // A refresh is under way: listed drives may still be Reading.
    bool isRefreshing() const { return running_; }
    // How long a drive may take before it is shown as not answering (2 s by default).
    void setPatience(int milliseconds) { patienceMs_ = milliseconds; }

    // Back to the state of a fresh start (tests only). Tests get the synchronous refresh, which
    // reads every drive before refreshDiskMap() returns and emits as the threaded one does at its
    // end; setSynchronousForTesting(false) gives them the threaded one.
    void resetForTesting();
    void setSynchronousForTesting(bool synchronous) { synchronous_ = synchronous; }

    ~GlobalMap() override;

signals:
    void sigDiskNumChange();
    void sigCurrentDiskChange();
    // The hold of refreshes was taken (a task began) or released.
    void sigRefreshHeldChange(bool held);
    // The record of disks[index] arrived, or the drive was found not to answer.
    void sigDiskRead(int index);
    // A refresh began or ended (its last drive read, or its listing failed).
    void sigRefreshingChange(bool refreshing);

public slots:
    void refreshDiskMap();
    void setCurrentIndex(uint idx);
    uint getSystemDiskPhysicalNumber();

private:
    GlobalMap();
    friend struct GlobalMapHolder;

    // What one listed drive gave.
    struct Slot {
        CachedDisk disk;
        bool dropped = false; // refused for lack of rights: not listed
    };
    struct Listing;

    void startRefresh();
    // Run on the calling thread (synchronous) or on the coordinator thread.
    void runRefresh(unsigned generation);
    // Hand a result to the GUI thread, unless the registry is closing.
    void post(std::function<void()> apply);
    void applyListing(unsigned generation, const std::shared_ptr<Listing> &listing);
    void applyRead(unsigned generation, int position, const Slot &slot);
    void applyFinished(unsigned generation);
    void markNotAnswering();
    // Rebuilds disks and indexMap from the slots, keeping the current drive by its number; true
    // when the current drive had to be replaced.
    bool rebuild();
    void scheduleCountSignal();
    void stopWorkers();

    bool refreshHeld_ = false;
    bool refreshPending_ = false;
    int deniedCount_ = 0;
    std::vector<Slot> slots_;

    bool synchronous_ = false;
    bool running_ = false;
    bool rerun_ = false;
    bool listed_ = false;            // the running refresh's listing succeeded
    bool told_ = false;              // the running refresh has emitted sigDiskNumChange
    unsigned generation_ = 0;        // results of an older generation are dropped
    unsigned runningGeneration_ = 0; // the generation the coordinator thread works for
    int patienceMs_ = 2000;
    QTimer *patience_ = nullptr;
    QTimer *countSignal_ = nullptr;
    std::thread coordinator_;
    std::mutex postMutex_;
    bool closing_ = false;
};
