// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/migration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include "debuglog.h"
#include "trace.h"

namespace {

// The page's texts, translated in its context.
const char *const kContext = "MigrationWidget";
// Runs a clone, or only its planning, on a thread of its own and turns what the core reports into
// the user's language. start() and check() store the request and call launch(), which resets the
// state and starts run(); that plans, copies or does both, and posts each result to this object's
// thread. There, reported_ lets through one final result at most, and stop() sets it in advance to
// silence a stopped clone. threadEnded() then emits ended(). The texts here are only marked for
// translation and looked up when used.
const char *const kSourceNotSystem = QT_TRANSLATE_NOOP("MigrationWidget", "源盘不是系统盘，不能进行系统迁移");
const char *const kSameDisk = QT_TRANSLATE_NOOP("MigrationWidget", "源盘与目标盘不能相同");
const char *const kTargetIsSystem = QT_TRANSLATE_NOOP("MigrationWidget", "系统盘不能作为目标盘");
const char *const kNoSystemPartition = QT_TRANSLATE_NOOP("MigrationWidget", "获取系统盘分区失败");
const char *const kSourceInfo = QT_TRANSLATE_NOOP("MigrationWidget", "获取源盘信息失败");
const char *const kTargetTooSmall = QT_TRANSLATE_NOOP("MigrationWidget", "目标盘容量不足以用来迁移");
const char *const kTargetBusy =
    QT_TRANSLATE_NOOP("MigrationWidget", "目标盘的分区%1正在使用中（已挂载或被占用），请先卸载后再迁移");
const char *const kTargetBusyUnnamed =
    QT_TRANSLATE_NOOP("MigrationWidget", "目标盘正在使用中（已挂载或被占用），请先卸载后再迁移");
const char *const kSourceDamaged =
    QT_TRANSLATE_NOOP("MigrationWidget", "源盘的分区表已损坏（分区相互重叠或位于分区表区域内），不能迁移");
const char *const kSourceBeyondEnd =
    QT_TRANSLATE_NOOP("MigrationWidget", "源盘（物理磁盘%1）的分区超出了该盘的末尾，分区表已损坏，不能迁移");
const char *const kSourceSectorSize = QT_TRANSLATE_NOOP("MigrationWidget", "源盘的扇区大小不是512字节，不能迁移");
const char *const kTargetSectorSize = QT_TRANSLATE_NOOP("MigrationWidget", "目标盘的扇区大小不是512字节，不能迁移");
const char *const kTargetOpenFailed = QT_TRANSLATE_NOOP("MigrationWidget", "无法打开目标盘，不能迁移");
const char *const kSourceBusy =
    QT_TRANSLATE_NOOP("MigrationWidget", "源盘正被其他写入操作占用（擦除，或以其为目标的迁移），不能迁移");
const char *const kSourceChanged = QT_TRANSLATE_NOOP(
    "MigrationWidget", "迁移失败：复制期间源盘发生了变化（分区表改变或有扇区被写入），目标盘没有分区表");
const char *const kFreezeFailed =
    QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败：源盘的文件系统无法冻结（%1），目标盘没有分区表");
const char *const kSourceFail = QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败，请检查源磁盘");
const char *const kTargetFail = QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败，请检查目标磁盘");
const char *const kVerifyFail =
    QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘");
const char *const kSuccess = QT_TRANSLATE_NOOP("MigrationWidget", "迁移成功,请重新插拔该盘");
const char *const kNotClean = QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败：复制后目标盘上的文件系统检查未通过：%1");
const char *const kCheckClean = QT_TRANSLATE_NOOP("MigrationWidget", "分区%1（%2）：正常");
const char *const kCheckNotClean = QT_TRANSLATE_NOOP("MigrationWidget", "分区%1（%2）：不正常（%3）");
const char *const kCopiedWhole = QT_TRANSLATE_NOOP("MigrationWidget", "分区%1（%2）已逐扇区复制（%3）");

// The lookup finds a text only if kContext equals the context given in its QT_TRANSLATE_NOOP.
// Being done at each call, it follows the translator installed at that moment.
QString translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

} // namespace

// Puts the core's planning behind Qt types and logs the outcome, including each partition that
// will be copied sector by sector. detail may be null; otherwise it is overwritten whatever the
// outcome.
MigrationRefusal planMigration(const MigrationRequest &request, MigrationPlan &plan, QString *detail)
{
    std::string said;
    const MigrationRefusal refusal = migration::planClone(request, plan, &said);
    if (refusal != MigrationRefusal::None) {
        qCDebug(lcTarnwell) << "clone refused:" << static_cast<int>(refusal) << QString::fromStdString(said);
    } else {
        qCDebug(lcTarnwell) << "clone planned: sectors" << plan.range.start << "to" << plan.range.end << ", writes"
                            << plan.needSectors;
        for (const std::string &line : migration::fallbackTexts(plan)) {
            qCDebug(lcTarnwell).noquote() << QString::fromStdString(line);
        }
    }
    if (detail != nullptr) {
        *detail = QString::fromLocal8Bit(said.c_str());
    }
    return refusal;
}

// Only TargetBusy and SourceBeyondEnd put detail into their text; the other refusals ignore it.
// None gives an empty string.
QString migrationRefusalText(MigrationRefusal refusal, const QString &detail)
{
    switch (refusal) {
    case MigrationRefusal::None:
        return {};
    case MigrationRefusal::SourceNotSystem:
        return translated(kSourceNotSystem);
    case MigrationRefusal::SameDisk:
        return translated(kSameDisk);
    case MigrationRefusal::TargetIsSystem:
        return translated(kTargetIsSystem);
    case MigrationRefusal::NoSystemPartition:
        return translated(kNoSystemPartition);
    case MigrationRefusal::SourceInfo:
        return translated(kSourceInfo);
    case MigrationRefusal::TargetTooSmall:
        return translated(kTargetTooSmall);
    case MigrationRefusal::TargetBusy:
        // Without a partition name the other wording is used, since the first would leave a gap
        // where the name belongs.
        return detail.isEmpty() ? translated(kTargetBusyUnnamed) : translated(kTargetBusy).arg(detail);
    case MigrationRefusal::SourceDamaged:
        return translated(kSourceDamaged);
    case MigrationRefusal::SourceBeyondEnd:
        return translated(kSourceBeyondEnd).arg(detail);
    case MigrationRefusal::SourceSectorSize:
        return translated(kSourceSectorSize);
    case MigrationRefusal::TargetSectorSize:
        return translated(kTargetSectorSize);
    case MigrationRefusal::TargetOpenFailed:
        return translated(kTargetOpenFailed);
    case MigrationRefusal::SourceBusy:
        return translated(kSourceBusy);
    }
    return {};
}

QString migrationSourceFailText()
{
    return translated(kSourceFail);
}

QString migrationTargetFailText()
{
    return translated(kTargetFail);
}

QString migrationVerifyFailText(quint64 sector)
{
    return translated(kVerifyFail).arg(sector);
}

QString migrationSuccessText()
{
    return translated(kSuccess);
}

// Lists clean and failed file systems alike, in the order given; an empty list gives an empty
// string.
QString migrationChecksText(const std::vector<migration::FsCheck> &checks)
{
    QStringList parts;
    for (const migration::FsCheck &c : checks) {
        const QString kind = QString::fromLatin1(migration::fsKindName(c.kind));
        // Each arg() fills the lowest marker still left, so number, kind and reason must be given
        // in the order of %1, %2 and %3.
        parts << (c.clean ? translated(kCheckClean).arg(c.number).arg(kind)
                          : translated(kCheckNotClean)
                                .arg(c.number)
                                .arg(kind)
                                .arg(QString::fromStdString(c.checker + ": " + c.detail)));
    }
    return parts.join(QStringLiteral("; "));
}

QString migrationFallbackText(const MigrationPlan &plan)
{
    QStringList parts;
    for (const migration::PartitionPlan &p : plan.partitions) {
        if (p.fellBack) {
            parts << translated(kCopiedWhole)
                         .arg(p.number)
                         .arg(QString::fromLatin1(migration::fsKindName(p.kind)))
                         .arg(QString::fromStdString(p.why));
        }
    }
    return parts.join(QStringLiteral("; "));
}

QString migrationNotCleanText(const std::vector<migration::FsCheck> &checks)
{
    return translated(kNotClean).arg(migrationChecksText(checks));
}

Migration::Migration(QObject *parent) : QObject(parent) {}

// The stop has to come first: wait() alone would block until the whole copy was done.
Migration::~Migration()
{
    stop();
    wait();
}

void Migration::start(const MigrationRequest &request)
{
    TW_TRACE("work/migration", "Migration::start");
    request_ = request;
    launch(Steps::PlanAndCopy);
}

void Migration::check(const MigrationRequest &request)
{
    TW_TRACE("work/migration", "Migration::check");
    request_ = request;
    launch(Steps::PlanOnly);
}

// Takes a plan made earlier, so run() goes straight to the copy and refused() cannot come.
void Migration::start(const MigrationRequest &request, const MigrationPlan &plan)
{
    TW_TRACE("work/migration", "Migration::start");
    request_ = request;
    plan_ = plan;
    launch(Steps::CopyOnly);
}

void Migration::launch(Steps steps)
{
    // A clone of its own: nothing of an earlier clone on this object (its stop, its outcome)
    // carries over.
    wait();
    // The old thread has ended by now. Its finished() may still be queued, which is why
    // threadEnded() compares the sender.
    if (thread_) {
        thread_->deleteLater();
    }
    // Reset only after wait(), as the earlier thread writes some of these fields and reads abort_
    // until it ends.
    stopped_ = false;
    reported_ = false;
    completed_ = false;
    touched_ = false;
    copyStarted_ = false;
    abort_.reset();
    thread_ = QThread::create([this, steps] { run(steps); });
    thread_->setParent(this);
    // Queued: after every result the thread posted.
    connect(thread_, &QThread::finished, this, &Migration::threadEnded, Qt::QueuedConnection);
    thread_->start(QThread::InheritPriority);
}

// Runs on the clone's thread. Signals are not emitted from here but posted, so that they and the
// flags beside them stay on this object's thread.
void Migration::run(Steps steps)
{
    if (steps != Steps::CopyOnly) {
        QString detail;
        const MigrationRefusal refusal = planMigration(request_, plan_, &detail);
        if (refusal != MigrationRefusal::None) {
            QMetaObject::invokeMethod(
                this,
                [this, refusal, detail] {
                    // Tested on delivery, not when posting, so a stop() that came in between still
                    // keeps the refusal from being shown.
                    if (stopped_) {
                        return;
                    }
                    const QString text = migrationRefusalText(refusal, detail);
                    qCDebug(lcTarnwell).noquote() << text;
                    reported_ = true;
                    emit refused(text);
                },
                Qt::QueuedConnection);
            // Returning ends the thread, and its finished() leads to ended(); the early returns
            // need no signal of their own for that.
            return;
        }
        if (steps == Steps::PlanOnly) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!stopped_) {
                        emit planned();
                    }
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // A stop during planning takes effect here: copyStarted_ stays false, the target is not
    // written, and only ended() follows.
    if (abort_.requested()) {
        return;
    }
    copyStarted_ = true;
    migration::CloneProgress progress;
    progress.copied = [this](float percent) {
        // The callbacks are called while the clone runs, so each percentage is copied into a
        // queued call. The signal needs this-> because the local variable progress hides its name.
        QMetaObject::invokeMethod(
            this, [this, percent] { emit this->progress(percent); }, Qt::QueuedConnection);
    };
    progress.verified = [this](float percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { emit verifyProgress(percent); }, Qt::QueuedConnection);
    };
    // Blocks until the clone is over. touched_ is handed in by address so that targetTouched() can
    // answer while the copy is still running.
    const migration::CloneResult result = migration::runClone(request_, plan_, progress, abort_, &touched_);
    // Captured by value, as the local result is gone by the time the call is delivered. Being
    // posted before the thread ends, it arrives ahead of threadEnded().
    QMetaObject::invokeMethod(
        this, [this, result] { cloneEnded(result); }, Qt::QueuedConnection);
}

void Migration::cloneEnded(const migration::CloneResult &result)
{
    qCDebug(lcTarnwell) << "clone ended:" << static_cast<int>(result.outcome);
    // Stored before any signal goes out, so a slot on succeeded() or failed() can already read
    // checks().
    checks_ = result.checks;
    switch (result.outcome) {
    case migration::CloneOutcome::Cloned:
        // Set even after a stop() that came too late: completed() then tells that the target is
        // whole, although reported_ holds back succeeded().
        completed_ = true;
        if (!reported_) {
            reported_ = true;
            emit succeeded();
        }
        break;
    case migration::CloneOutcome::SourceFailed:
        fail(migrationSourceFailText());
        break;
    case migration::CloneOutcome::TargetFailed:
        fail(migrationTargetFailText());
        break;
    case migration::CloneOutcome::SourceBusy:
        // Found only once the clone ran, but worded like the planning refusal of the same cause;
        // TargetBusy below does likewise and names the partition.
        fail(migrationRefusalText(MigrationRefusal::SourceBusy));
        break;
    case migration::CloneOutcome::SourceChanged:
        fail(translated(kSourceChanged));
        break;
    case migration::CloneOutcome::FreezeFailed:
        fail(translated(kFreezeFailed).arg(QString::fromStdString(result.freezeError)));
        break;
    case migration::CloneOutcome::TargetBusy:
        fail(migrationRefusalText(MigrationRefusal::TargetBusy, QString::fromLocal8Bit(result.busyPartition.c_str())));
        break;
    case migration::CloneOutcome::VerifyFailed:
        fail(migrationVerifyFailText(result.firstDifference));
        break;
    case migration::CloneOutcome::NotClean:
        fail(migrationNotCleanText(result.checks));
        break;
    case migration::CloneOutcome::Stopped:
        // No message for a stopped clone; its listeners learn of the end from ended().
        break;
    }
}

// Drops the text if a result has gone out already or the clone was stopped, which keeps the final
// signal single.
void Migration::fail(const QString &text)
{
    if (!reported_) {
        reported_ = true;
        emit failed(text);
    }
}

void Migration::threadEnded()
{
    if (sender() != thread_) {
        return; // the thread of an earlier clone on this object
    }
    // finished() is emitted shortly before the thread is really gone. Waiting makes isRunning()
    // false by the time a slot on ended() runs, so it can start the next clone at once.
    thread_->wait();
    emit ended();
}

// Returns at once; the thread may go on for a while and ended() tells when it is over. The thread
// itself looks only at abort_, while the two flags silence results already queued. They are set
// first so that nothing is reported once the abort is requested.
void Migration::stop()
{
    stopped_ = true;
    reported_ = true; // a stopped clone reports nothing more
    abort_.request();
}

// Returns at once if nothing was ever started. It does not run the event loop, so results the
// thread posted are delivered only after the caller returns to it.
void Migration::wait()
{
    if (thread_) {
        thread_->wait();
    }
}

bool Migration::isRunning() const
{
    // The pointer is null before the first launch, which counts as not running.
    return thread_ && thread_->isRunning();
}
