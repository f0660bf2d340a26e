// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs Debian's dmidecode for one SMBIOS query: started directly with an argument list (no shell),
// its standard output read through a pipe, and a bounded wait so that a hung tool cannot hang the
// caller.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/log.h"
#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

namespace ostra::hostinfo {

const char *const kDmidecodeCandidates[3] = {"/usr/sbin/dmidecode", "/sbin/dmidecode", "/usr/bin/dmidecode"};

namespace {

std::string g_toolOverride;
int g_timeoutOverrideMs = 0;

std::string toolPath()
{
    if (!g_toolOverride.empty()) {
        return g_toolOverride;
    }
    for (const char *candidate : kDmidecodeCandidates) {
        if (access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return kDmidecodeCandidates[0];
}

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The child leads its own process group, so killing the group also ends anything it started.
void killAndReap(pid_t pid)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

enum class Child { Running, Exited, Gone };

// Looks at the child without reaping it: while it is a zombie its process group cannot be taken
// by another process, so the group can still be ended safely.
Child childState(pid_t pid)
{
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // ECHILD: the host reaps children itself (SIGCHLD ignored), so the child is already gone.
        return errno == EINTR ? Child::Running : Child::Gone;
    }
    return info.si_pid == pid ? Child::Exited : Child::Running;
}

// How often the reader looks whether the child has exited while the pipe stays quiet: something
// the child started may hold the pipe open long after the child itself is done.
constexpr int kExitCheckMs = 20;

enum class Ending { Exited, Failed, TimedOut };

struct ToolRun {
    bool started = false;
    Ending ending = Ending::Failed;
    int exitCode = -1;
    std::size_t bytes = 0;
};

// Reads what the pipe holds now (at most a pipe's worth, so that an endless writer cannot keep the
// caller here): up to `capacity` bytes of the child's output into out, the rest drained, so that a
// talkative tool never blocks on a full pipe. False at the end of the output.
bool readAvailable(int fd, char *out, std::size_t capacity, ToolRun &run)
{
    char drain[4096];
    for (int reads = 0; reads < 32; ++reads) {
        char *dst = run.bytes < capacity ? out + run.bytes : drain;
        const std::size_t room = run.bytes < capacity ? capacity - run.bytes : sizeof(drain);
        const ssize_t n = read(fd, dst, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        if (dst != drain) {
            run.bytes += static_cast<std::size_t>(n);
        }
    }
    return true;
}

ToolRun runTool(const std::string &tool, const std::vector<const char *> &switches, char *out, std::size_t capacity,
                int timeoutMs)
{
    ToolRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(tool.c_str()));
    for (const char *s : switches) {
        argv.push_back(const_cast<char *>(s));
    }
    argv.push_back(nullptr);
    // A fixed environment: nothing of the caller's can change what the tool does.
    char envLang[] = "LC_ALL=C";
    char envPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *envp[] = {envLang, envPath, nullptr};

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, tool.c_str(), &actions, &attr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (spawnError != 0) {
        close(fds[0]);
        return run;
    }
    run.started = true;

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Non-blocking, so that what the pipe still holds once the child has exited can be taken as is.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    Child child = Child::Running;
    bool eof = false;
    while (!eof && child == Child::Running && msLeft(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, std::min(msLeft(deadline), kExitCheckMs));
        if (ready < 0 && errno != EINTR) {
            break; // a poll failure is treated as the deadline
        }
        if (ready > 0) {
            eof = !readAvailable(fds[0], out, capacity, run);
        } else if (ready == 0) {
            child = childState(pid);
        }
    }
    if (child != Child::Running) {
        readAvailable(fds[0], out, capacity, run);
    }
    close(fds[0]);

    if (!eof && child == Child::Running) {
        killAndReap(pid);
        run.ending = Ending::TimedOut;
        return run;
    }
    // Output is complete; the tool still gets the rest of the time to exit.
    while (child == Child::Running) {
        if (msLeft(deadline) == 0) {
            killAndReap(pid);
            run.ending = Ending::TimedOut;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        child = childState(pid);
    }
    if (child == Child::Gone) {
        // The exit code is lost; keep the output.
        run.ending = Ending::Exited;
        run.exitCode = 0;
        return run;
    }
    // Whatever the child left running in its group ends with it; then the child is reaped.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.ending = Ending::Exited;
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

} // namespace

void setDmidecodePathForTesting(const std::string &path)
{
    g_toolOverride = path;
}

void setDmidecodeTimeoutForTesting(int milliseconds)
{
    g_timeoutOverrideMs = milliseconds;
}

int runDmidecodeQuery(const std::vector<const char *> &switches, char *field, std::size_t fieldSize)
{
    const std::string tool = toolPath();
    const int timeoutMs = g_timeoutOverrideMs > 0 ? g_timeoutOverrideMs : kToolTimeoutMs;
    std::vector<char> output(kToolOutputSize, '\0');
    // One byte stays zero, as in a terminated text buffer.
    const ToolRun run = runTool(tool, switches, output.data(), kToolOutputSize - 1, timeoutMs);

    if (!run.started) {
        log_error("open file fail! %s\n", tool.c_str());
        return ERR_READ;
    }
    std::size_t bytes = run.bytes;
    if (run.ending == Ending::TimedOut) {
        log_error("%s did not finish within %d ms and was stopped", tool.c_str(), timeoutMs);
        bytes = 0;
    } else if (run.ending != Ending::Exited || run.exitCode != 0) {
        // A failing dmidecode may still print a header; that is no answer to the query.
        log_trace("%s ended with exit code %d", tool.c_str(), run.exitCode);
        bytes = 0;
    }
    if (bytes == 0) {
        log_warning("readsize == 0\n");
        return ERR_NOT_SUPPORTED;
    }
    const std::size_t copied = bytes < fieldSize - 1 ? bytes : fieldSize - 1;
    std::memcpy(field, output.data(), copied);
    return 0;
}

} // namespace ostra::hostinfo
