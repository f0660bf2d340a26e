/* SPDX-License-Identifier: GPL-3.0-or-later */
// One child process of a flow: started with fork and exec, with chosen descriptors of the caller
// passed on, an empty signal mask and default signal handlers (whatever the calling thread holds),
// waited for while a condition may have it killed, and always reaped. It is killed when the thread
// that started it ends, with its process (SIGKILL and crashes included): nothing of a flow runs on
// without its parent.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace core {

struct ChildOptions {
    // Descriptors of this process given to the child: first ours, second the number it has there.
    std::vector<std::pair<int, int>> fds;
    // The child's standard output goes to /dev/null.
    bool quietOutput = false;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts argv[0] (a path, not looked up) with argv and this process's environment. Returns 0
    // or the error number of the failed start.
    int start(const std::vector<std::string> &argv, const ChildOptions &options = {});
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits until the child has ended, looking at killNow every few milliseconds: once it says so,
    // the child is killed (SIGKILL). The child is reaped; returns its wait status. killed tells
    // whether it was killed here. Only the thread that started the child calls this, so its
    // process ID cannot be reused while it may still be signalled.
    int wait(const std::function<bool()> &killNow, bool *killed = nullptr);

private:
    pid_t pid_ = -1;
};

} // namespace core
