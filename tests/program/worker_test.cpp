// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's life cycle on its own thread: results before sigFinish, the worker deleted afterwards
// with its thread joined, a worker destroyed while its task runs stopping and joining it, and a stop
// given before the task began still stopping it.
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "work/work.h"

namespace {

// Set when the thread it was first used on ends: thread-local objects are destroyed as their
// thread exits, before a join of that thread returns.
struct ThreadEndMark {
    std::atomic<bool> *ended = nullptr;
    ~ThreadEndMark()
    {
        if (ended != nullptr) {
            ended->store(true);
        }
    }
};

void markThreadEnd(std::atomic<bool> *ended)
{
    static thread_local ThreadEndMark mark;
    mark.ended = ended;
}

// A benchmark that reports one test per round until it is stopped or has done four.
class CountingWork : public work {
public:
    QSemaphore *entered = nullptr; // released when the task method is entered
    QSemaphore *proceed = nullptr; // acquired before the task begins
    std::atomic<int> *rounds = nullptr;
    std::atomic<bool> *threadEnded = nullptr;

    void doPerformanceTest() override
    {
        markThreadEnd(threadEnded);
        if (entered != nullptr) {
            entered->release();
        }
        if (proceed != nullptr) {
            proceed->acquire();
        }
        if (!beginTask()) {
            return;
        }
        for (int i = 0; i < 4 && isRunning(); ++i) {
            ++*rounds;
            emit sigPerformanceTestFinish(static_cast<work::TestType_E>(i), 100.0 * i, static_cast<uint>(25 * (i + 1)));
        }
        emit sigPerformanceFinish();
    }
};

// A benchmark that runs until it is stopped.
class EndlessWork : public work {
public:
    std::atomic<bool> *threadEnded = nullptr;
    std::atomic<bool> *sawStop = nullptr;
    QSemaphore *entered = nullptr;

    ~EndlessWork() override { stopAndWait(); }

    void doPerformanceTest() override
    {
        markThreadEnd(threadEnded);
        if (!beginTask()) {
            return;
        }
        entered->release();
        while (isRunning()) {
            QThread::msleep(1);
        }
        *sawStop = true;
    }
};

} // namespace

class WorkerTest : public QObject {
    Q_OBJECT

private slots:
    void resultsComeBeforeFinishAndEverythingIsDeleted()
    {
        std::atomic<int> rounds{0};
        std::atomic<bool> threadEnded{false};
        auto *worker = new CountingWork;
        worker->rounds = &rounds;
        worker->threadEnded = &threadEnded;
        worker->setTask(work::TaskPerformanceTest);
        // Seen from the task's thread before anything is queued to this one.
        std::atomic<QThread *> taskThread{nullptr};
        connect(
            worker, &work::sigFinish, this, [&]() { taskThread = QThread::currentThread(); }, Qt::DirectConnection);
        // The page's slots: queued to this thread.
        QStringList events;
        QList<int> tests;
        connect(worker, &work::sigPerformanceTestFinish, this,
                [&](work::TestType_E test, double, uint) { tests << int(test); });
        connect(worker, &work::sigPerformanceFinish, this, [&]() { events << "done"; });
        connect(worker, &work::sigFinish, this, [&]() { events << "finish"; });
        // The worker goes on the thread that made it, after its task's thread has ended.
        QThread *deletedOn = nullptr;
        bool endedBeforeDeletion = false;
        connect(worker, &QObject::destroyed, this, [&]() {
            deletedOn = QThread::currentThread();
            endedBeforeDeletion = threadEnded.load();
        });

        QCOMPARE(work::liveCount(), 1);
        QPointer<work> guard = work::start(worker);
        QVERIFY(guard);
        QCOMPARE(worker->thread(), QThread::currentThread());
        QTRY_COMPARE(events, QStringList({"done", "finish"}));
        QCOMPARE(tests, QList<int>({0, 1, 2, 3}));
        QTRY_VERIFY(guard.isNull());
        QVERIFY(taskThread.load() != nullptr && taskThread.load() != QThread::currentThread());
        QCOMPARE(deletedOn, QThread::currentThread());
        QVERIFY2(endedBeforeDeletion, "the worker was deleted while its thread still ran");
        QCOMPARE(work::liveCount(), 0);
    }

    // Deleting a worker whose task runs stops the task and returns once its thread has ended; the
    // page still hears that the task ended.
    void destroyingARunningWorkerStopsAndJoinsIt()
    {
        std::atomic<bool> threadEnded{false};
        std::atomic<bool> sawStop{false};
        QSemaphore entered;
        auto *worker = new EndlessWork;
        worker->threadEnded = &threadEnded;
        worker->sawStop = &sawStop;
        worker->entered = &entered;
        worker->setTask(work::TaskPerformanceTest);
        std::shared_ptr<WorkControl> control = worker->control();
        int finished = 0;
        connect(worker, &work::sigFinish, this, [&finished]() { ++finished; });
        bool endedBeforeDeletion = false;
        connect(worker, &QObject::destroyed, this, [&]() { endedBeforeDeletion = threadEnded.load(); });
        QPointer<work> guard = work::start(worker);
        QVERIFY(entered.tryAcquire(1, 5000));
        QVERIFY(control->isRunning());
        QVERIFY(!threadEnded.load());

        delete worker;
        QVERIFY(guard.isNull());
        QVERIFY2(endedBeforeDeletion, "the task's thread outlived its worker");
        QVERIFY(sawStop.load());
        QVERIFY(!control->isRunning());
        QCOMPARE(work::liveCount(), 0);
        QTRY_COMPARE(finished, 1);
    }

    void aStopBeforeTheTaskBeganStopsIt()
    {
        std::atomic<int> rounds{0};
        QSemaphore entered;
        QSemaphore proceed;
        auto *worker = new CountingWork;
        worker->rounds = &rounds;
        worker->entered = &entered;
        worker->proceed = &proceed;
        worker->setTask(work::TaskPerformanceTest);
        int finished = 0;
        connect(worker, &work::sigFinish, this, [&finished]() { ++finished; });
        std::shared_ptr<WorkControl> control = worker->control();

        work::start(worker);
        QVERIFY(entered.tryAcquire(1, 5000));
        control->stop(); // the user pressed stop at once
        proceed.release();
        QTRY_COMPARE(finished, 1);
        QCOMPARE(rounds.load(), 0);
        QVERIFY(!control->isRunning());
    }

    void aStopAfterTheWorkerIsGoneIsHarmless()
    {
        std::atomic<int> rounds{0};
        auto *worker = new CountingWork;
        worker->rounds = &rounds;
        worker->setTask(work::TaskPerformanceTest);
        std::shared_ptr<WorkControl> control = worker->control();
        QPointer<work> guard = work::start(worker);
        QTRY_VERIFY(guard.isNull());
        control->stop();
        QVERIFY(!control->isRunning());
        QCOMPARE(rounds.load(), 4);
    }

    void anUnknownTaskOnlyFinishes()
    {
        auto *worker = new work;
        worker->setTask(7);
        QStringList events;
        connect(worker, &work::sigFinish, this, [&events]() { events << "finish"; });
        connect(worker, &work::sigPerformanceFail, this, [&events]() { events << "fail"; });
        connect(worker, &work::sigFailWithText, this, [&events]() { events << "text"; });
        work::start(worker);
        QTRY_COMPARE(events, QStringList({"finish"}));
    }

    void stopRunsTheStopActionOnce()
    {
        WorkControl control;
        int cuts = 0;
        control.setStopAction([&cuts]() { ++cuts; });
        QVERIFY(control.begin());
        QVERIFY(control.isRunning());
        control.stop();
        QCOMPARE(cuts, 1);
        QVERIFY(!control.isRunning());
        QVERIFY(!control.begin());
    }
};

QTEST_GUILESS_MAIN(WorkerTest)
#include "worker_test.moc"
