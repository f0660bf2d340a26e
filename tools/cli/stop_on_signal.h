/* SPDX-License-Identifier: GPL-3.0-or-later */
// Stop signals for the commands that change a disk or create files (clone, erase, bench, update).
//
// StopSignals is made in main before any other thread exists and lives until the command has
// ended and said so: it blocks SIGINT, SIGTERM and SIGHUP (a closed terminal or ssh session) in
// every thread, ignores SIGPIPE (a failed write of the output is reported at the end instead), and
// takes every such signal on a thread of its own, so that none of them, however many and however
// close together, ends the process by its default action.
//
// StopOnSignal turns the first of those signals into a call of stop while a long step runs (a
// clone's threads end, a benchmark's test file is deleted); a signal that came before it calls stop
// as soon as it is made. A step without one (an erase or firmware update under way) is not
// interrupted: the signal is noted on standard error and the step runs to its end.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class StopSignals {
public:
    // command names the command in the note printed when a signal cannot stop it.
    explicit StopSignals(std::string command);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The one made by main, or nullptr.
    static StopSignals *active();
    // Whether any stop signal has come.
    bool received() const;
    // stop is called once, at the first signal (at once when one has already come); an empty
    // function removes it. Returns whether a signal has come.
    bool setStop(std::function<void()> stop);

private:
    void takeSignals();

    std::string command_;
    sigset_t set_;
    mutable std::mutex mutex_;
    std::function<void()> stop_;
    bool received_ = false;
    bool stopCalled_ = false;
    bool done_ = false;
    std::thread waiter_;
};

class StopOnSignal {
public:
    explicit StopOnSignal(std::function<void()> stop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal &) = delete;
    StopOnSignal &operator=(const StopOnSignal &) = delete;
    bool interrupted() const;

private:
    std::unique_ptr<StopSignals> own_; // when main made none
    StopSignals *signals_ = nullptr;
};

} // namespace cli
