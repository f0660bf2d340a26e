// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawns a child and later reaps it, with pid_ as the state that links the two: above zero from a
// successful start until wait has collected the child. start refuses while a child is held, so
// wait must come between two starts. The destructor goes through wait as well, with a condition
// that is true at once.
extern char **environ;

namespace core {

namespace {

constexpr std::chrono::milliseconds kPoll{10};

} // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        wait([] { return true; });
    }
}

int ChildProcess::start(const std::vector<std::string> &argv, const ChildOptions &options)
{
    if (pid_ > 0 || argv.empty()) {
        return EINVAL;
    }
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv) {
        // The pointers borrow the strings of argv, which outlive the posix_spawn call.
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.quietOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // dup2 onto the same number clears close-on-exec as well.
    for (const auto &fd : options.fds) {
        // Actions run in the order they were added, so an entry that targets descriptor 1 replaces
        // the /dev/null opened above.
        posix_spawn_file_actions_adddup2(&actions, fd.first, fd.second);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return error;
    }
    pid_ = pid;
    return 0;
}

int ChildProcess::wait(const std::function<bool()> &killNow, bool *killed)
{
    if (killed != nullptr) {
        *killed = false;
    }
    if (pid_ <= 0) {
        return 0;
    }
    int status = 0;
    bool signalled = false;
    for (;;) {
        const pid_t rc = waitpid(pid_, &status, WNOHANG);
        if (rc == pid_) {
            break;
        }
        if (rc < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        // Asked only after waitpid has found the child not yet ended, so a child already collected
        // above is not reported as killed.
        if (!signalled && killNow && killNow()) {
            signalled = true;
            kill(pid_, SIGKILL);
            // Reaped at once: a killed child ends without our help.
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // A reaped process ID may be given to another process; forgetting it keeps the destructor from
    // signalling a stranger and lets start be used again.
    pid_ = -1;
    if (killed != nullptr) {
        *killed = signalled;
    }
    return status;
}

} // namespace core
