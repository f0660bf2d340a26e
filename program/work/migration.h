/* SPDX-License-Identifier: GPL-3.0-or-later */
// A disk clone as the migration page and tarnwell-cli run it: the checks that decide whether it may
// start, with the copy range read from the source's partition table, and the clone itself on a
// reader and a writer thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

#include "clone.h"
#include "flow.h"

class QThread;

// The clone's planning and copy live in the core; the program names them as before.
namespace migration = core::migration;

// What the page asks for: the mode, both disks as the registry listed them when the user started,
// the system disk and whether the copy is read back.
using MigrationRequest = migration::CloneRequest;
// What the checks worked out, and why they refused.
using MigrationPlan = migration::ClonePlan;
using MigrationRefusal = migration::Refusal;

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
// Each checked file system of the target, clean or not; and the failure of a clone that left one
// not clean.
QString migrationChecksText(const std::vector<migration::FsCheck> &checks);
QString migrationNotCleanText(const std::vector<migration::FsCheck> &checks);
// The partitions whose file systems could not be read as sound, copied sector by sector; empty when none.
QString migrationFallbackText(const MigrationPlan &plan);

// One clone, run by the core on a thread this object owns and joins. Emits progress while it
// writes and ends with exactly one of succeeded() and failed(), unless it is stopped; ended()
// follows when the thread has ended. Started with the request alone, it first plans on that thread
// (planning opens both disks and may wait for the target's lock); a refusal is reported by
// refused() and followed by ended(). Deleting it stops the clone and waits for its thread.
class Migration : public QObject {
    Q_OBJECT

public:
    explicit Migration(QObject *parent = nullptr);
    ~Migration() override;

    void start(const MigrationRequest &request, const MigrationPlan &plan);
    // Plans on the thread, then runs the clone with the plan.
    void start(const MigrationRequest &request);
    // Plans on the thread and nothing more: planned() or refused(), then ended(). Nothing is
    // written; what a question before the clone needs to know.
    void check(const MigrationRequest &request);
    // The clone ends at its next step; nothing is reported.
    void stop();
    // Waits until the thread has ended.
    void wait();
    bool isRunning() const;
    // Whether the clone has begun to change the target (its old layout deleted).
    bool targetTouched() const { return touched_.load(); }
    // The plan the clone runs with (after planning on the thread: once refused() or the first
    // progress could have come).
    const MigrationPlan &plan() const { return plan_; }
    // The writer finished the whole clone, even when a stop came after that.
    bool completed() const { return completed_; }
    bool wasStopped() const { return stopped_; }
    // The copy was started (planning did not refuse and no stop came before).
    bool copyStarted() const { return copyStarted_.load(); }
    // The checks of the target's file systems of the clone that ended (set before succeeded()).
    const std::vector<migration::FsCheck> &checks() const { return checks_; }

signals:
    void progress(float percent);
    // With verify: the share of the copy read back and found equal, after progress reached its end.
    void verifyProgress(float percent);
    void succeeded();
    void failed(QString text);
    // Planning refused the clone before anything was written.
    void refused(QString text);
    // A check found that the clone can be done (plan() holds how).
    void planned();
    void ended();

private:
    enum class Steps { PlanOnly, PlanAndCopy, CopyOnly };
    void launch(Steps steps);
    // The thread's work: planning (when asked), then the clone (when asked); results are posted
    // to this object.
    void run(Steps steps);
    void cloneEnded(const migration::CloneResult &result);
    void threadEnded();
    void fail(const QString &text);

    MigrationRequest request_;
    // Written by the thread before it posts anything that leads the page to read it.
    MigrationPlan plan_;
    core::AbortFlag abort_;
    std::atomic<bool> touched_{false};
    std::atomic<bool> copyStarted_{false};
    QPointer<QThread> thread_;
    bool reported_ = false;
    bool completed_ = false;
    bool stopped_ = false;
    std::vector<migration::FsCheck> checks_;
};
