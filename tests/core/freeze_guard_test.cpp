// SPDX-License-Identifier: GPL-3.0-or-later
// The freeze guard with a stand-in for FIFREEZE and FITHAW: each freeze and thaw is a line in a
// log file, with the process that made it. A frozen file system is thawed when the guard is done
// with it, and by the watchdog when the copier dies of a signal it could not catch or did not.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "freeze_guard.h"

namespace migration = core::migration;

namespace {

char logPath[256];
int refusedFd = -1; // the stand-in's freeze fails on the descriptor of "/refused"

// Safe after a fork: open, write and close, into a buffer on the stack.
void logLine(char kind, int fd)
{
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%c %d %d\n", kind, fd, static_cast<int>(::getpid()));
    const int log = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log >= 0) {
        (void)!::write(log, line, static_cast<size_t>(n));
        ::close(log);
    }
}

int standInOpen(const char *mountPoint)
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (std::strcmp(mountPoint, "/refused") == 0) {
        refusedFd = fd;
    }
    return fd;
}

int standInFreeze(int fd)
{
    if (fd == refusedFd) {
        errno = EOPNOTSUPP;
        return -1;
    }
    logLine('F', fd);
    return 0;
}

int standInThaw(int fd)
{
    logLine('T', fd);
    return 0;
}

const migration::FreezeOps kStandIn{standInOpen, standInFreeze, standInThaw};

struct Line {
    char kind;
    int fd;
    int pid;
};

std::vector<Line> readLog()
{
    std::vector<Line> lines;
    std::ifstream in(logPath);
    Line l{};
    while (in >> l.kind >> l.fd >> l.pid) {
        lines.push_back(l);
    }
    return lines;
}

std::string text(const std::vector<Line> &lines)
{
    std::ostringstream out;
    for (const Line &l : lines) {
        out << l.kind << l.fd << " ";
    }
    return out.str();
}

class FreezeGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(logPath, sizeof logPath, "%s/freeze-log-%d", ::testing::TempDir().c_str(),
                      static_cast<int>(::getpid()));
        ::unlink(logPath);
        refusedFd = -1;
    }
    void TearDown() override { ::unlink(logPath); }
};

} // namespace

// Frozen and thawed in the copier's order; the guard's end thaws what is still frozen and ends the
// watchdog without its thawing anything again; a refused freeze is no freeze to undo.
TEST_F(FreezeGuardTest, thawsWhatItFroze)
{
    std::vector<int> fds;
    {
        migration::FreezeGuard guard(kStandIn);
        std::string why;
        ASSERT_TRUE(guard.start({"/a", "/b", "/refused"}, why)) << why;
        const pid_t watchdog = guard.watchdog();
        ASSERT_GT(watchdog, 0);
        EXPECT_TRUE(readLog().empty());
        ASSERT_TRUE(guard.freeze(0, why)) << why;
        EXPECT_TRUE(guard.frozen(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(guard.thaw(0));
        EXPECT_GE(guard.frozenFor(0), std::chrono::milliseconds(20));
        ASSERT_TRUE(guard.freeze(1, why)) << why;
        const std::vector<Line> lines = readLog();
        ASSERT_EQ(lines.size(), 3u) << text(lines);
        fds = {lines[0].fd, lines[2].fd};
        EXPECT_FALSE(guard.freeze(2, why));
        EXPECT_NE(why.find("/refused cannot be frozen"), std::string::npos) << why;
        EXPECT_FALSE(guard.frozen(2));
    }
    const std::vector<Line> lines = readLog();
    const std::string expected = "F" + std::to_string(fds[0]) + " T" + std::to_string(fds[0]) + " F" +
                                 std::to_string(fds[1]) + " T" + std::to_string(fds[1]) + " ";
    EXPECT_EQ(text(lines), expected);
    for (const Line &l : lines) {
        EXPECT_EQ(l.pid, ::getpid()) << "the watchdog thawed a file system the guard had thawed";
    }
}

// A copier that dies with file systems frozen leaves them to its watchdog, which thaws them all:
// after SIGTERM (not caught here) as after SIGKILL.
TEST_F(FreezeGuardTest, theWatchdogThawsWhenTheCopierDies)
{
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        ::unlink(logPath);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t copier = ::fork();
        ASSERT_GE(copier, 0);
        if (copier == 0) {
            ::close(ready[0]);
            migration::FreezeGuard guard(kStandIn);
            std::string why;
            const bool frozen = guard.start({"/root", "/home"}, why) && guard.freeze(0, why) && guard.freeze(1, why);
            (void)!::write(ready[1], frozen ? "y" : "n", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(answer, 'y');
        ASSERT_EQ(::kill(copier, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(copier, &status, 0), copier);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        // The watchdog is no child of this process: its log lines are waited for.
        std::vector<Line> lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((lines = readLog()).size() < 4 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(lines.size(), 4u) << text(lines);
        EXPECT_EQ(lines[0].kind, 'F');
        EXPECT_EQ(lines[1].kind, 'F');
        EXPECT_EQ(lines[0].pid, copier);
        for (size_t i = 2; i < 4; ++i) {
            EXPECT_EQ(lines[i].kind, 'T');
            EXPECT_NE(lines[i].pid, copier) << "thawed by the copier, not its watchdog";
            EXPECT_EQ(lines[i].fd, lines[i - 2].fd); // the same file systems, in the order frozen
        }
    }
}
