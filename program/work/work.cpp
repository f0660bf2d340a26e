// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/work.h"

#include <QDebug>
#include <QMetaType>
#include <QThread>
#include <atomic>

#include "debuglog.h"
#include "trace.h"
#include "work/secureerase.h"

// Runs one drive task on a thread owned by its worker and reports the outcome through signals.
// start() arranges the worker's deletion and calls launch(), whose thread enters doWork(); that
// picks the task by number and ends with sigFinish(). The stop request and running flag sit in a
// WorkControl held by shared pointer, so they can outlive the worker. A stop that comes before
// begin() is remembered and keeps the task from beginning.
bool WorkControl::begin()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopRequested_) {
        return false;
    }
    running_ = true;
    return true;
}

bool WorkControl::isRunning() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void WorkControl::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
    running_ = false;
    // Runs with mutex_ held, so the action must not call back into this object: the mutex is not
    // recursive and would deadlock.
    if (stopAction_) {
        stopAction_();
    }
}

void WorkControl::setStopAction(std::function<void()> action)
{
    // Waits for an action that stop() is running. Once an empty function is set, the old action
    // can no longer run, and what it refers to may be destroyed. An action set after stop() is not
    // called from here.
    std::lock_guard<std::mutex> lock(mutex_);
    stopAction_ = std::move(action);
}

namespace {

// Workers in existence on any thread; a program that ends waits for none to be left.
std::atomic<int> g_liveWorkers{0};

} // namespace

work::work(QObject *parent) : QObject(parent), m_control(std::make_shared<WorkControl>())
{
    // Queued signals find an argument's type by its name as written in the signature, so both
    // spellings are registered.
    qRegisterMetaType<work::TestType_E>("TestType_E");
    qRegisterMetaType<work::TestType_E>("work::TestType_E");
    ++g_liveWorkers;
}

work::~work()
{
    // The thread is joined before the count drops, so a count of zero means that no worker's
    // thread is left.
    stopAndWait();
    --g_liveWorkers;
}

void work::stopAndWait()
{
    // Not joinable means never launched or already joined, so the destructor's call after a
    // subclass's own does nothing.
    if (!m_thread.joinable()) {
        return;
    }
    // Harmless when the task has ended already (only its sigFinish may be on its way).
    m_control->stop();
    m_thread.join();
}

int work::liveCount()
{
    return g_liveWorkers.load();
}

void work::setTask(int task)
{
    // Read by the task's thread without a lock, so it must be set before launch().
    m_task = task;
}

bool work::isRunning() const
{
    return m_control->isRunning();
}

void work::stop()
{
    m_control->stop();
}

QPointer<work> work::start(work *worker)
{
    QPointer<work> guarded(worker);
    // Emitted on the task's thread, so queued to the worker's own thread, behind the pages' slots.
    connect(worker, &work::sigFinish, worker, &QObject::deleteLater);
    // Launched last: even a task that ends at once finds the deletion connected. The worker must
    // be allocated with new, since deleteLater() deletes it.
    worker->launch();
    return guarded;
}

void work::launch()
{
    Q_ASSERT(!m_thread.joinable()); // one task per worker
    // Checked again because release builds drop the assertion, and assigning to a joinable
    // std::thread ends the program. A finished thread stays joinable until joined, so a second
    // launch does nothing.
    if (!m_thread.joinable()) {
        m_thread = std::thread([this]() { doWork(); });
    }
}

void work::doWork()
{
    TW_TRACE("work/work", "work::doWork");
    if (m_task == TaskSecureErase) {
        doSecureErase();
    } else if (m_task == TaskPerformanceTest) {
        doPerformanceTest();
    } else if (m_task == TaskSustainedWrite) {
        doSustainedWrite();
    }
    // Sent for an unknown task number too, which runs nothing; otherwise a worker from start()
    // would never be deleted.
    emit sigFinish();
}

QString work::eraseRefusalText(EraseRefusal refusal)
{
    switch (refusal) {
    case EraseRefusal::NotSupportedBus:
        return tr("该SSD的接口类型不支持安全擦除（只支持SATA、USB转SATA、NVMe和USB转NVMe的SSD）");
    case EraseRefusal::IdentifyFailed:
        return tr("该SSD不响应识别命令，不支持安全擦除");
    case EraseRefusal::NoNvmeMethod:
        return tr("该SSD不提供安全擦除（既不支持清除（Sanitize）也不支持格式化（Format NVM））");
    case EraseRefusal::Unsupported:
        return tr("本系统无法向该SSD发送安全擦除所需的NVMe命令");
    case EraseRefusal::NoSecurity:
        return tr("该SSD不支持ATA安全功能，无法进行安全擦除");
    case EraseRefusal::Frozen:
        return tr("该SSD的安全功能已冻结，无法擦除。通常的解决办法：让电脑睡眠后再唤醒，或拔下SSD后重新插上，然后再试");
    case EraseRefusal::Locked:
        return tr("该SSD已被密码锁定，无法擦除。请先用它的密码解锁");
    case EraseRefusal::PasswordSet:
        return tr("该SSD已设置安全密码，无法擦除。请先用它的密码解除安全密码");
    case EraseRefusal::None:
        break;
    }
    return tr("擦除失败");
}

QString work::eraseRefusedText(EraseOutcome outcome, EraseRefusal refusal, const QString &busyPartition)
{
    switch (outcome) {
    case EraseOutcome::SystemDisk:
        return systemDiskEraseText();
    case EraseOutcome::Busy:
        return tr("分区 %1 正在使用中，请先卸载该SSD上的所有分区").arg(busyPartition);
    case EraseOutcome::Refused:
        return eraseRefusalText(refusal);
    // NamespaceInUse also ends here with an empty text: its message needs the other disk's number,
    // so doSecureErase() builds it.
    default:
        break;
    }
    return QString();
}

void work::doSecureErase()
{
    TW_TRACE("work/work", "work::doSecureErase");
    qCDebug(lcTarnwell) << "doEraseSecure"
                        << "threadID : " << QThread::currentThread();
    // A task stopped before it began sends no result signal, only the sigFinish() of doWork().
    if (!beginTask()) {
        return;
    }
    const EraseResult result =
        runSecureErase(m_target, m_systemDiskNumber, {}, [this](int percent) { emit sigSecureEraseProgress(percent); });
    // Each case emits one result signal, either a plain one or one with a text, ahead of
    // sigFinish().
    switch (result.outcome) {
    case EraseOutcome::Erased:
        emit sigSecureEraseFinish();
        break;
    case EraseOutcome::SystemDisk:
        qCDebug(lcTarnwell).noquote() << systemDiskEraseText();
        emit sigFailWithText(eraseRefusedText(result.outcome, result.refusal, result.busyPartition));
        break;
    case EraseOutcome::Busy:
        qCDebug(lcTarnwell).noquote() << "partition in use:" << result.busyPartition;
        emit sigFailWithText(eraseRefusedText(result.outcome, result.refusal, result.busyPartition));
        break;
    case EraseOutcome::NamespaceInUse:
        qCDebug(lcTarnwell).noquote() << "other namespace in use:" << result.otherNamespace << result.busyPartition;
        // Each arg() fills the lowest marker left: with disk 3, the first puts 3 for %1 and the
        // second the partition for %2. The partition comes last, so a percent sign in its name is
        // not taken for a marker.
        emit sigFailWithText(
            result.otherNamespaceIsSystem
                ? tr("擦除会作用于该SSD控制器上的所有命名空间，其中的物理磁盘%1是系统盘，不能进行安全擦除")
                      .arg(result.otherNamespace)
                : tr("擦除会作用于该SSD控制器上的所有命名空间，其中物理磁盘%1的分区%2正在使用中，请先卸载该分区")
                      .arg(result.otherNamespace)
                      .arg(result.busyPartition));
        break;
    case EraseOutcome::OpenFailed:
        emit sigSecureEraseFail();
        qCDebug(lcTarnwell).noquote() << "打开设备失败";
        break;
    case EraseOutcome::Refused:
        qCDebug(lcTarnwell).noquote() << "erase refused:" << static_cast<int>(result.refusal);
        emit sigFailWithText(eraseRefusedText(result.outcome, result.refusal, result.busyPartition));
        break;
    case EraseOutcome::Stopped:
        emit sigSecureEraseFail();
        break;
    case EraseOutcome::Unfinished:
        // The drive goes on with its sanitize; it is not finished and must not be taken as erased.
        qCDebug(lcTarnwell).noquote() << "sanitize still running:" << result.sanitizePercent;
        // Only %1 is replaced and the percent sign after it stays: 40 reads as 40%.
        emit sigFailWithText(
            tr("该SSD仍在执行清除（已完成%1%），擦除尚未完成，请勿断电，稍后再查看").arg(result.sanitizePercent));
        break;
    case EraseOutcome::CommandFailed:
        qCDebug(lcTarnwell).noquote() << result.failedExport + QStringLiteral(" err");
        if (result.passwordLeftSet) {
            // The user must know: the drive will ask for the password at its next power-up.
            emit sigFailWithText(tr("擦除失败，且该SSD的安全密码未能解除，下次通电后可能被锁定"));
        } else {
            emit sigSecureEraseFail();
        }
        break;
    }
}
