// SPDX-License-Identifier: GPL-3.0-or-later
// The stop request of a task, from the GUI thread while the task runs on another thread. Plain
// standard threads and no Qt event loop, so that the thread sanitizer sees every hand-over (Qt's
// own threads synchronise in code it cannot see).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "work/work.h"

// A task that waits on something outside (here a pipe, as the benchmark waits on its child) with
// no time limit: the stop action wakes it, and it must then see the stop and end rather than wait
// again. A stop that came before the task set its action is passed on by the task itself.
TEST(WorkControlStop, aStopEndsATaskThatIsWaiting)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        WorkControl control;
        int wake[2];
        ASSERT_EQ(::pipe(wake), 0);
        std::atomic<bool> waiting{false};
        std::atomic<int> wakeups{0};
        auto task = std::async(std::launch::async, [&]() {
            if (!control.begin()) {
                return false;
            }
            control.setStopAction([&]() {
                const char byte = 1;
                EXPECT_EQ(::write(wake[1], &byte, 1), 1);
                // The task wakes meanwhile; it must not find itself still running.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            while (control.isRunning()) {
                waiting = true;
                pollfd fd{wake[0], POLLIN, 0};
                ::poll(&fd, 1, -1);
                char byte = 0;
                if (::read(wake[0], &byte, 1) == 1) {
                    ++wakeups;
                }
            }
            control.setStopAction({});
            return true;
        });
        if (round % 2 == 0) { // half the rounds stop while the task waits, half at once
            while (!waiting.load()) {
                std::this_thread::yield();
            }
        }
        control.stop();
        const bool ended = task.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the task still waits after the stop";
        if (!ended) { // wake it for good, so that the test ends
            const char byte = 1;
            while (task.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                ASSERT_EQ(::write(wake[1], &byte, 1), 1);
            }
            control.setStopAction({});
        }
        task.get();
        EXPECT_LE(wakeups.load(), 1);
        ::close(wake[0]);
        ::close(wake[1]);
    }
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
