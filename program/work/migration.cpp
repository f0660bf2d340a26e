// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/migration.h"

#include <QCoreApplication>
#include <QDebug>
#include <cerrno>

#include "debuglog.h"
#include "ostraAPI.h"
#include "trace.h"
#include "work/migration_copy.h"
#include "work/migrationthread.h"

using migration::Mode;
using migration::PlanError;
using migration::Style;

namespace {

// The page's texts, translated in its context.
const char *const kContext = "MigrationWidget";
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
const char *const kSourceFail = QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败，请检查源磁盘");
const char *const kTargetFail = QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败，请检查目标磁盘");
const char *const kVerifyFail =
    QT_TRANSLATE_NOOP("MigrationWidget", "迁移失败：校验时目标盘第%1扇区与源盘不一致，请检查目标磁盘");
const char *const kSuccess = QT_TRANSLATE_NOOP("MigrationWidget", "迁移成功,请重新插拔该盘");

QString translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

bool hasSectorSize512(const migration::ScopedDisk &disk)
{
    uint32_t bytes = 0;
    return disk.isOpen() && ostra_get_sector_size(disk.get(), &bytes) == ST_OK && bytes == migration::kSectorBytes;
}

// The source's layout and copy range; a refusal that names what is wrong with the source or the
// target when it cannot be planned.
MigrationRefusal readSource(const MigrationRequest &request, MigrationPlan &plan)
{
    migration::ScopedDisk source;
    if (!source.open(request.source.diskPath.toStdString())) {
        qCDebug(lcTarnwell) << "打开源盘句柄失败";
        return MigrationRefusal::SourceInfo;
    }
    if (!hasSectorSize512(source)) {
        qCDebug(lcTarnwell) << "扇区大小不为512";
        return MigrationRefusal::SourceSectorSize;
    }
    migration::ScopedDisk target;
    if (!target.open(request.target.diskPath.toStdString())) {
        qCDebug(lcTarnwell) << "打开目标盘句柄失败";
        return MigrationRefusal::TargetOpenFailed;
    }
    if (!hasSectorSize512(target)) {
        qCDebug(lcTarnwell) << "扇区大小不为512";
        return MigrationRefusal::TargetSectorSize;
    }
    migration::SectorBuffer head(migration::kGptHeadBytes);
    uint32_t bytes = 0;
    if (ostra_opsata_read_phydiskfile(source.get(), head.data(), migration::kGptHeadBytes, 0, 0, nullptr, &bytes) !=
            ST_OK ||
        bytes != migration::kGptHeadBytes) {
        return MigrationRefusal::SourceInfo;
    }
    const migration::SourcePlan layout =
        migration::planSource(head.data(), head.size(), request.mode, plan.sysPartition);
    plan.style = layout.style;
    plan.range = layout.range;
    plan.bootGap = layout.bootGap;
    const PlanError error = layout.error;
    if (error == PlanError::SystemPartitionOutside) {
        qCDebug(lcTarnwell) << "m_sysPartition =" << plan.sysPartition;
        return MigrationRefusal::NoSystemPartition;
    }
    if (error == PlanError::Damaged) {
        qCDebug(lcTarnwell) << "获取GPT分区信息失败: partitions overlap or lie in the GPT's own areas";
        return MigrationRefusal::SourceDamaged;
    }
    if (error != PlanError::None) {
        qCDebug(lcTarnwell) << (plan.style == Style::Gpt ? "获取GPT分区信息失败" : "获取MBR分区信息失败");
        return MigrationRefusal::SourceInfo;
    }
    qCDebug(lcTarnwell) << "m_startSector =" << plan.range.start << "m_endSector =" << plan.range.end;
    // Every sector to copy must lie on the source: a partition past its end would fail the clone
    // after the target was wiped.
    if (!migration::rangeOnSource(plan.range, request.source.diskSize / migration::kSectorBytes)) {
        qCDebug(lcTarnwell) << "source partition ends past the source's end:" << plan.range.end;
        return MigrationRefusal::SourceBeyondEnd;
    }
    return MigrationRefusal::None;
}

// One disk listed twice (two paths to one device, two lab drives on one image) is no pair to clone.
bool sameDisk(const MigrationRequest &request)
{
    if (request.source.diskNumber == request.target.diskNumber) {
        return true;
    }
    int same = 0;
    return ostra_same_disk(request.source.diskPath.constData(), request.target.diskPath.constData(), &same) == ST_OK &&
           same != 0;
}

} // namespace

MigrationRefusal planMigration(const MigrationRequest &request, MigrationPlan &plan, QString *detail)
{
    plan = MigrationPlan{};
    const bool system = request.mode == Mode::System;
    if (system && request.source.diskNumber != request.systemDiskNumber) {
        return MigrationRefusal::SourceNotSystem;
    }
    if (sameDisk(request)) {
        return MigrationRefusal::SameDisk;
    }
    if (request.target.diskNumber == request.systemDiskNumber) {
        return MigrationRefusal::TargetIsSystem;
    }
    if (system && (ostra_get_system_partition(&plan.sysPartition) != ST_OK || plan.sysPartition <= 0)) {
        qCDebug(lcTarnwell) << "m_sysPartition =" << plan.sysPartition;
        return MigrationRefusal::NoSystemPartition;
    }
    const MigrationRefusal sourceRefusal = readSource(request, plan);
    if (sourceRefusal != MigrationRefusal::None) {
        if (sourceRefusal == MigrationRefusal::SourceBeyondEnd && detail != nullptr) {
            *detail = QString::number(request.source.diskNumber);
        }
        return sourceRefusal;
    }
    plan.targetSectors = request.target.diskSize / migration::kSectorBytes;
    plan.needSectors = migration::sectorsToWrite(plan.style, plan.range, plan.bootGap);
    qCDebug(lcTarnwell) << "needSize sector" << plan.needSectors;
    // The range lands at the same sectors on the target, so its end must lie there.
    if (!migration::rangeFitsTarget(plan.style, plan.range, plan.targetSectors)) {
        qCDebug(lcTarnwell).noquote() << QStringLiteral("needsize(%1) >  phyDiskCapacity(%2)")
                                             .arg((plan.range.end + 1) * migration::kSectorBytes)
                                             .arg(request.target.diskSize);
        return MigrationRefusal::TargetTooSmall;
    }
    // Refused now, before anything is written, if a partition of the target is in use. The status
    // says so itself: the error code read afterwards may have been changed by the library's log.
    migration::ScopedDisk probe;
    char busy[64] = {};
    const int status = ostra_open_disk_exclusive(request.target.diskPath.constData(), probe.slot(), busy, sizeof(busy));
    if (status != ST_OK) {
        if (detail != nullptr) {
            *detail = QString::fromLocal8Bit(busy);
        }
        return status == ERR_BUSY ? MigrationRefusal::TargetBusy : MigrationRefusal::TargetOpenFailed;
    }
    return MigrationRefusal::None;
}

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

Migration::Migration(QObject *parent) : QObject(parent) {}

Migration::~Migration()
{
    stop();
    wait();
}

void Migration::start(const MigrationRequest &request)
{
    TW_TRACE("work/migration", "Migration::start");
    request_ = request;
    stopped_ = false;
    reported_ = false;
    completed_ = false;
    planner_ = QThread::create([this] { refusal_ = planMigration(request_, plan_, &busyPartition_); });
    planner_->setParent(this);
    connect(planner_, &QThread::finished, this, &Migration::planEnded, Qt::QueuedConnection);
    planner_->start(QThread::InheritPriority);
}

void Migration::planEnded()
{
    // Ended, so its writes are visible here.
    planner_->wait();
    if (stopped_) {
        emit ended();
        return;
    }
    if (refusal_ != MigrationRefusal::None) {
        const QString text = migrationRefusalText(refusal_, busyPartition_);
        qCDebug(lcTarnwell).noquote() << text;
        reported_ = true;
        emit refused(text);
        emit ended();
        return;
    }
    start(request_, plan_);
}

void Migration::start(const MigrationRequest &request, const MigrationPlan &plan)
{
    TW_TRACE("work/migration", "Migration::start");
    request_ = request;
    plan_ = plan;
    // A clone of its own: nothing of an earlier clone on this object (its stop, its outcome)
    // carries over. A stop during planning never gets here (planEnded ends the clone instead).
    stopped_ = false;
    completed_ = false;
    auto ring = std::make_shared<migration::ChunkRing>();
    migration::SourceJob source;
    source.path = request.source.diskPath.toStdString();
    source.mode = request.mode;
    source.style = plan.style;
    source.range = plan.range;
    source.bootGap = plan.bootGap;
    source.keepPartitions = plan.sysPartition;
    source.targetSectors = plan.targetSectors;
    source.verify = request.verify;
    migration::TargetJob target;
    target.path = request.target.diskPath.toStdString();
    target.totalSectors = plan.needSectors;
    target.targetSectors = plan.targetSectors;
    target.verify = request.verify;

    reader_ = new ReadThread(ring, source, this);
    writer_ = new WriteThread(ring, target, this);
    reported_ = false;
    endedThreads_ = 0;
    // Queued: the slots run in this object's thread, in the order the threads emitted.
    connect(writer_, &WriteThread::sigProgressUpdate, this, &Migration::progress, Qt::QueuedConnection);
    connect(writer_, &WriteThread::sigVerifyProgress, this, &Migration::verifyProgress, Qt::QueuedConnection);
    connect(
        writer_, &WriteThread::sigWriteFinish, this,
        [this] {
            completed_ = true;
            if (!reported_) {
                reported_ = true;
                emit succeeded();
            }
        },
        Qt::QueuedConnection);
    connect(
        writer_, &WriteThread::sigWriteFail, this,
        [this, writer = writer_] {
            if (reader_) {
                reader_->writeThreadFail();
            }
            const migration::WriteFailure failure = writer ? writer->failure() : migration::WriteFailure::None;
            if (failure == migration::WriteFailure::Busy) {
                fail(migrationRefusalText(MigrationRefusal::TargetBusy, writer->busyPartition()));
            } else if (failure == migration::WriteFailure::Verify) {
                fail(migrationVerifyFailText(writer->firstDifference()));
            } else {
                fail(migrationTargetFailText());
            }
        },
        Qt::QueuedConnection);
    connect(
        reader_, &ReadThread::sigReadFail, this,
        [this] {
            if (writer_) {
                writer_->readThreadFail();
            }
            fail(migrationSourceFailText());
        },
        Qt::QueuedConnection);
    connect(reader_, &QThread::finished, this, &Migration::threadEnded, Qt::QueuedConnection);
    connect(writer_, &QThread::finished, this, &Migration::threadEnded, Qt::QueuedConnection);
    reader_->start(QThread::InheritPriority);
    writer_->start(QThread::InheritPriority);
}

void Migration::fail(const QString &text)
{
    if (!reported_) {
        reported_ = true;
        emit failed(text);
    }
}

void Migration::threadEnded()
{
    if (++endedThreads_ == 2) {
        emit ended();
    }
}

void Migration::stop()
{
    stopped_ = true;
    reported_ = true; // a stopped clone reports nothing more
    if (reader_) {
        reader_->writeThreadFail();
    }
    if (writer_) {
        writer_->readThreadFail();
    }
}

void Migration::wait()
{
    if (planner_) {
        planner_->wait();
    }
    if (reader_) {
        reader_->wait();
    }
    if (writer_) {
        writer_->wait();
    }
}

bool Migration::isRunning() const
{
    return (planner_ && planner_->isRunning()) || (reader_ && reader_->isRunning()) ||
           (writer_ && writer_->isRunning());
}

bool Migration::targetTouched() const
{
    return writer_ && writer_->targetTouched();
}
