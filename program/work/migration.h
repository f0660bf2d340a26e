/* SPDX-License-Identifier: GPL-3.0-or-later */
// A disk clone as the migration page and tarnwell-cli run it: the checks that decide whether it may
// start, with the copy range read from the source's partition table, and the clone itself on a
// reader and a writer thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "work/migration_layout.h"

class ReadThread;
class WriteThread;

// One side of a clone as the registry listed it when the user started.
struct MigrationDisk {
    int diskNumber = -1;
    QByteArray diskPath;
    quint64 diskSize = 0;
};

struct MigrationRequest {
    migration::Mode mode = migration::Mode::System;
    MigrationDisk source;
    MigrationDisk target;
    int systemDiskNumber = -1;
    // The copied range is read back from the target and compared with the source before the new
    // tables are written; a difference fails the clone.
    bool verify = false;
};

// What the checks worked out.
struct MigrationPlan {
    migration::Style style = migration::Style::None;
    migration::Range range;
    migration::Range bootGap;  // MBR: the boot gap copied apart from the range (end 0: none)
    int sysPartition = 0;      // system mode: the partition holding the running system
    quint64 targetSectors = 0; // the target's size in 512-byte sectors
    quint64 needSectors = 0;   // what the clone writes
};

enum class MigrationRefusal {
    None,
    SourceNotSystem,
    SameDisk,
    TargetIsSystem,
    NoSystemPartition,
    SourceInfo,
    TargetTooSmall,
    TargetBusy,
    SourceDamaged,    // partitions overlap, or lie in the GPT's own areas
    SourceBeyondEnd,  // a partition ends past the source drive's last sector
    SourceSectorSize, // the source's sectors are not 512 bytes
    TargetSectorSize, // the target's sectors are not 512 bytes
    TargetOpenFailed, // the target cannot be opened
};

// The checks in the page's order; on None the plan is complete. Source and target are compared by
// what they are, not only by their numbers (SameDisk). detail names the partition that keeps the
// target busy (TargetBusy, when one can be named) or the source's number (SourceBeyondEnd), for
// migrationRefusalText.
MigrationRefusal planMigration(const MigrationRequest &request, MigrationPlan &plan, QString *detail);

// What the user is told, translated in the page's context.
// detail is what planMigration gave beside the refusal: the busy partition (TargetBusy), the
// source's disk number (SourceBeyondEnd).
QString migrationRefusalText(MigrationRefusal refusal, const QString &detail = QString());
QString migrationSourceFailText();
QString migrationTargetFailText();
// The read-back found sector of the target differing from the source.
QString migrationVerifyFailText(quint64 sector);
QString migrationSuccessText();

// One clone on its two threads. Emits progress while it writes and ends with exactly one of
// succeeded() and failed(), unless it is stopped; ended() follows when both threads have ended.
// Started with the request alone, it first plans on a thread of its own (planning opens both disks
// and may wait for the target's lock); a refusal is reported by refused() and followed by ended().
// Deleting it stops the clone and waits for its threads.
class Migration : public QObject {
    Q_OBJECT

public:
    explicit Migration(QObject *parent = nullptr);
    ~Migration() override;

    void start(const MigrationRequest &request, const MigrationPlan &plan);
    // Plans on a thread, then starts the clone with the plan.
    void start(const MigrationRequest &request);
    // Both threads end at their next step; nothing is reported.
    void stop();
    // Waits until both threads have ended.
    void wait();
    bool isRunning() const;
    // Whether the clone has begun to change the target (its old layout deleted).
    bool targetTouched() const;
    // The plan the clone runs with (after planning on the thread: once refused() or the first
    // progress could have come).
    const MigrationPlan &plan() const { return plan_; }
    // The writer finished the whole clone, even when a stop came after that.
    bool completed() const { return completed_; }
    bool wasStopped() const { return stopped_; }
    // The copy threads were started (planning did not refuse and no stop came before).
    bool copyStarted() const { return !reader_.isNull(); }

signals:
    void progress(float percent);
    // With verify: the share of the copy read back and found equal, after progress reached its end.
    void verifyProgress(float percent);
    void succeeded();
    void failed(QString text);
    // Planning refused the clone before anything was written.
    void refused(QString text);
    void ended();

private:
    void threadEnded();
    void fail(const QString &text);
    void planEnded();

    MigrationRequest request_;
    MigrationPlan plan_;
    // Planning's outcome, written by the planning thread and read after it has ended.
    MigrationRefusal refusal_ = MigrationRefusal::None;
    QString busyPartition_;
    QPointer<QThread> planner_;
    QPointer<ReadThread> reader_;
    QPointer<WriteThread> writer_;
    bool reported_ = false;
    bool completed_ = false;
    bool stopped_ = false;
    int endedThreads_ = 0;
};
