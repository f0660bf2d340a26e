// The stop request of a task, from the GUI thread while the task runs on another thread. Plain
// standard threads and no Qt event loop, so that the thread sanitizer sees every hand-over (Qt's
// own threads synchronise in code it cannot see).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "work/work.h"

TEST(WorkControlStop, aRunningTaskSeesTheStop)
{
    WorkControl control;
    std::atomic<bool> begun{false};
    std::thread task([&]() {
        if (!control.begin()) {
            return;
        }
        begun = true;
        while (control.isRunning()) {
            std::this_thread::yield();
        }
    });
    while (!begun.load()) {
        std::this_thread::yield();
    }
    control.stop();
    task.join();
    EXPECT_TRUE(!control.isRunning());
}

TEST(WorkControlStop, aStopBeforeTheTaskBeginsWins)
{
    for (int round = 0; round < 200; ++round) {
        WorkControl control;
        std::atomic<bool> ran{false};
        std::thread task([&]() {
            if (control.begin()) {
                ran = true;
            }
        });
        control.stop();
        task.join();
        // Either the task began first and then saw the stop, or it never began.
        EXPECT_TRUE(!control.isRunning());
        if (!ran.load()) {
            EXPECT_TRUE(!control.begin());
        }
    }
}

TEST(WorkControlStop, theStopActionRunsOnceAndCanBeReplacedMeanwhile)
{
    WorkControl control;
    std::atomic<int> cuts{0};
    std::thread task([&]() {
        for (int i = 0; i < 1000; ++i) {
            control.setStopAction([&cuts]() { ++cuts; });
            control.setStopAction({});
        }
    });
    for (int i = 0; i < 1000; ++i) {
        control.stop();
    }
    task.join();
    control.setStopAction([&cuts]() { ++cuts; });
    const int before = cuts.load();
    control.stop();
    EXPECT_EQ(cuts.load(), before + 1);
}
