// Turns Ctrl-C and SIGTERM into a call of stop while a long command runs, on a thread of its own,
// so that the command can end its work cleanly (delete a test file, let a clone's threads end).
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace cli {

class StopOnSignal {
public:
    explicit StopOnSignal(std::function<void()> stop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal &) = delete;
    StopOnSignal &operator=(const StopOnSignal &) = delete;
    bool interrupted() const { return interrupted_.load(); }

private:
    sigset_t set_;
    sigset_t old_;
    std::atomic<bool> done_{false};
    std::atomic<bool> interrupted_{false};
    std::thread waiter_;
};

} // namespace cli
