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
QString migrationSuccessText();

// One clone on its two threads. Emits progress while it writes and ends with exactly one of
// succeeded() and failed(), unless it is stopped; ended() follows when both threads have ended.
// Deleting it stops the clone and waits for its threads.
class Migration : public QObject {
    Q_OBJECT

public:
    explicit Migration(QObject *parent = nullptr);
    ~Migration() override;

    void start(const MigrationRequest &request, const MigrationPlan &plan);
    // Both threads end at their next step; nothing is reported.
    void stop();
    // Waits until both threads have ended.
    void wait();
    bool isRunning() const;

signals:
    void progress(float percent);
    void succeeded();
    void failed(QString text);
    void ended();

private:
    void threadEnded();
    void fail(const QString &text);

    QPointer<ReadThread> reader_;
    QPointer<WriteThread> writer_;
    bool reported_ = false;
    int endedThreads_ = 0;
};
