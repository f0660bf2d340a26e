#include "work/work.h"

#include <QMetaType>
#include <QThread>

#include "trace.h"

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
    if (stopAction_) {
        stopAction_();
    }
}

void WorkControl::setStopAction(std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopAction_ = std::move(action);
}

work::work(QObject *parent) : QObject(parent), m_control(std::make_shared<WorkControl>())
{
    qRegisterMetaType<work::TestType_E>("TestType_E");
    qRegisterMetaType<work::TestType_E>("work::TestType_E");
}

void work::setTask(int task)
{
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
    auto *thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &work::doWork);
    connect(worker, &work::sigFinish, worker, &QObject::deleteLater);
    connect(worker, &QObject::destroyed, thread, &QThread::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return guarded;
}

void work::doWork()
{
    TW_TRACE("work/work", "work::doWork");
    if (m_task == TaskSecureErase) {
        doSecureErase();
    } else if (m_task == TaskPerformanceTest) {
        doPerformanceTest();
    }
    emit sigFinish();
}

void work::doSecureErase()
{
    if (!beginTask()) {
        return;
    }
    // The erase sequence belongs to the secure-erase engine; without it nothing is erased.
    emit sigFailWithText(tr("安全擦除功能尚未提供"));
}
