/* SPDX-License-Identifier: GPL-3.0-or-later */
// A long drive operation (secure erase, benchmark) run on a thread of its own for one task.
// A page creates the object, gives it its task and target, connects the result signals and hands it
// to start(). The object stays on the thread that made it (the GUI thread), so its signals reach the
// pages queued; the task runs on a thread the object owns. After sigFinish() the object deletes
// itself, and its destructor joins that thread; destroyed while the task runs, it stops the task
// first.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "benchmark_flow.h"
#include "disk.h"
#include "work/secureerase.h"

// The part of a worker that its page may still reach after the worker has deleted itself: the
// running flag and the stop request, and how to cut short what the task is waiting for. Guarded by
// a standard mutex, which the thread sanitizer sees.
class WorkControl {
public:
    // Marks the task as begun, unless a stop came first; returns whether it may go on.
    bool begin();
    bool isRunning() const;
    void stop();
    // What stop() must also do while the task waits on something outside (a child process);
    // cleared with an empty function.
    void setStopAction(std::function<void()> action);

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    bool stopRequested_ = false;
    std::function<void()> stopAction_;
};

// How the benchmark runs: the child program (relative to the program's data folder), the runs per
// test and the size of the test file.
struct BenchmarkSettings {
    QString program = QStringLiteral("diskspd/diskspd");
    int runs = 5;
    quint64 fileMiB = 1024;
    // A run may take its measured seconds and this much longer before its child is stopped.
    int graceSeconds = 30;
    // The tests, in the order they run (the core's "peak" profile unless chosen otherwise).
    std::vector<core::bench::TestShape> tests = core::bench::profileTests(core::bench::Profile::Peak, false);
    // The sustained write's size; 0 for a quarter of the free space (at most 64 GiB).
    quint64 sustainedBytes = 0;
};

class work : public QObject {
    Q_OBJECT

public:
    // A fixed underlying type: a number out of the range (a stale or foreign signal) stays a
    // valid value that the receivers can refuse.
    enum TestType_E : int { SequenceRead = 0, SequenceWrite = 1, RandomRead = 2, RandomWrite = 3 };
    Q_ENUM(TestType_E)

    enum { TaskSecureErase = 0, TaskPerformanceTest = 1, TaskSustainedWrite = 2 };

    explicit work(QObject *parent = nullptr);
    ~work() override;

    // How many workers exist: one from its creation until it has deleted itself after its task.
    static int liveCount();

    void setTask(int task);
    int task() const { return m_task; }
    // The drive the task runs on, and the number of the drive that holds the running system (an
    // erase refuses to run on that one), as the registry had them when the user started.
    void setTarget(const core::Disk &target, int systemDiskNumber)
    {
        m_target = target;
        m_systemDiskNumber = systemDiskNumber;
    }
    const core::Disk &target() const { return m_target; }
    void setBenchmarkSettings(const BenchmarkSettings &settings) { m_benchmark = settings; }

    bool isRunning() const;
    void stop();
    std::shared_ptr<WorkControl> control() const { return m_control; }

    // Runs the task on the worker's own thread; the worker deletes itself after sigFinish(). The
    // returned pointer is cleared when it has, by then its thread has ended.
    static QPointer<work> start(work *worker);
    // Runs the task on the worker's own thread, once; whoever owns the worker deletes it.
    void launch();

    virtual void doSecureErase();
    // The message for an erase refused before its first security command, translated.
    static QString eraseRefusalText(EraseRefusal refusal);
    // The message for an erase refused before it began (the system disk, a partition in use, a
    // refusal of the drive's), translated where the text is; empty for an erase that may go ahead.
    static QString eraseRefusedText(EraseOutcome outcome, EraseRefusal refusal, const QString &busyPartition);
    virtual void doPerformanceTest();
    virtual void doSustainedWrite();

signals:
    void sigFinish();
    void sigSecureEraseFinish();
    void sigSecureEraseFail();
    void sigFailWithText(QString text);
    // The progress an NVMe sanitize reports, 0 to 100, while it runs in the drive.
    void sigSecureEraseProgress(int percent);
    void sigPerformanceTestFinish(work::TestType_E test, double val, uint progress);
    void sigPerformanceFinish();
    void sigPerformanceFail();
    // The benchmark's test file holds writtenMiB of its totalMiB.
    void sigPerformancePreparing(int writtenMiB, int totalMiB);
    // One run of a benchmark test done (run counts from 1), with its score in MB/s.
    void sigPerformanceRun(work::TestType_E test, int run, double score);
    // A stop cut this test short: it is not complete. Emitted before its result, which follows
    // only when one of its runs measured something.
    void sigPerformanceTestStopped(work::TestType_E test);
    // The same for every test of BenchmarkSettings::tests by its index: it started; a run ended
    // (score in MB/s); a stop cut it short; its result (MB/s, IOPS of its block size, level).
    void sigBenchTestStarted(int index);
    void sigBenchRun(int index, int run, double score);
    void sigBenchTestStopped(int index);
    void sigBenchTestResult(int index, double mbPerSecond, double iops, uint level);
    // Where the benchmark measured: the test file's folder and size; after the tests.
    void sigBenchPlace(QString folder, quint64 fileMiB);
    // The sustained write: one more second measured (MB/s, bytes written of the total); then its end:
    // finished, where the speed fell (-1: it did not), the speeds before and after, the cache's size
    // as estimated, the folder, and a failure's text (empty when it did not fail).
    void sigSustainedSecond(int second, double mbPerSecond, quint64 written, quint64 total);
    void sigSustainedDone(bool finished, int fallSecond, double before, double after, quint64 cacheBytes,
                          QString folder, QString failure);

public slots:
    void doWork();

protected:
    // Called by a task when it begins; false when the user stopped it before it began.
    bool beginTask() { return m_control->begin(); }
    // Stops a running task and waits for the worker's thread to end. The destructor does it; a
    // subclass whose task uses members of its own calls it in its destructor first.
    void stopAndWait();

    core::Disk m_target;
    int m_systemDiskNumber = -1;

private:
    // beginTask() for a core flow: a stop then requests the flow's abort (also one that came before).
    bool beginFlow(core::AbortFlag &abort);
    int m_task = 0;
    BenchmarkSettings m_benchmark;
    std::shared_ptr<WorkControl> m_control;
    std::thread m_thread;
};

Q_DECLARE_METATYPE(work::TestType_E)
