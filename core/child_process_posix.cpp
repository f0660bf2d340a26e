// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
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

// Between fork and exec only async-signal-safe calls: the parent may have other threads, which may
// hold locks that this copy of the process would never see released.
[[noreturn]] void execChild(char *const *args, const ChildOptions &options, pid_t parent, int report)
{
    // Out of the way of the descriptors the child gets.
    int highest = STDERR_FILENO;
    for (const auto &fd : options.fds) {
        highest = fd.second > highest ? fd.second : highest;
    }
    if (report <= highest) {
        report = fcntl(report, F_DUPFD_CLOEXEC, highest + 1);
        if (report < 0) {
            _exit(127);
        }
    }
    auto fail = [report](int error) {
        while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
        }
    };
    // The child must not outlive us, however we end (SIGKILL included). The signal is sent when the
    // thread that forked ends, and that thread waits for the child. We may have died before the
    // request took effect: then our child has been handed to another parent already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        fail(errno);
        _exit(127);
    }
    if (getppid() != parent) {
        _exit(127);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &standard, nullptr); // fails harmlessly for SIGKILL, SIGSTOP and gaps
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.quietOutput) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            fail(errno);
            _exit(127);
        }
        if (null != STDOUT_FILENO) {
            close(null);
        }
    }
    for (const auto &fd : options.fds) {
        // dup2 onto the same number keeps close-on-exec: clear it by hand.
        if (fd.first == fd.second ? fcntl(fd.first, F_SETFD, 0) != 0 : dup2(fd.first, fd.second) < 0) {
            fail(errno);
            _exit(127);
        }
    }
    execve(args[0], args, environ);
    fail(errno);
    _exit(127);
}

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
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);

    // The child reports a failed start through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        execChild(args.data(), options, parent, report[1]);
    }
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return forkError;
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return error != 0 ? error : ECHILD;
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
