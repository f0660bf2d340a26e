// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's life cycle on its own thread: results before sigFinish, the worker and its thread
// deleted afterwards, and a stop given before the task began still stopping it.
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "work/work.h"

namespace {

// A benchmark that reports one test per round until it is stopped or has done four.
class CountingWork : public work {
public:
    QSemaphore *entered = nullptr; // released when the task method is entered
    QSemaphore *proceed = nullptr; // acquired before the task begins
    std::atomic<int> *rounds = nullptr;

    void doPerformanceTest() override
    {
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

} // namespace

class WorkerTest : public QObject {
    Q_OBJECT

private slots:
    void resultsComeBeforeFinishAndEverythingIsDeleted()
    {
        std::atomic<int> rounds{0};
        auto *worker = new CountingWork;
        worker->rounds = &rounds;
        worker->setTask(work::TaskPerformanceTest);
        // Seen from the worker's thread before anything is queued to this one.
        QPointer<QThread> thread;
        connect(
            worker, &work::sigFinish, this, [&]() { thread = worker->thread(); }, Qt::DirectConnection);
        // The page's slots: queued to this thread.
        QStringList events;
        QList<int> tests;
        connect(worker, &work::sigPerformanceTestFinish, this,
                [&](work::TestType_E test, double, uint) { tests << int(test); });
        connect(worker, &work::sigPerformanceFinish, this, [&]() { events << "done"; });
        connect(worker, &work::sigFinish, this, [&]() { events << "finish"; });

        QPointer<work> guard = work::start(worker);
        QVERIFY(guard);
        QTRY_COMPARE(events, QStringList({"done", "finish"}));
        QCOMPARE(tests, QList<int>({0, 1, 2, 3}));
        QTRY_VERIFY(guard.isNull());
        QVERIFY(thread != QThread::currentThread());
        QTRY_VERIFY(thread.isNull());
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
