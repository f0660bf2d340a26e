// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"
#include "stop_on_signal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli::platform {

// Answers the commands' platform questions with POSIX calls, mostly one per function, its result
// turned into a bool, an errno value or a fixed text. silenceStandardError and
// restoreStandardError form a pair: the descriptor returned by the first belongs to the second,
// which puts it back and closes it. Where errno carries the reason for a failure, it has to be
// read before another call changes it.
int silenceStandardError()
{
    std::fflush(stderr);
    // Asking for 3 or higher keeps the copy off the standard descriptors even if one of them is
    // closed, and close-on-exec keeps it out of child programs.
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = saved < 0 ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0) {
            close(null);
        }
        if (saved >= 0) {
            close(saved);
        }
        return -1;
    }
    close(null);
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved < 0) {
        return;
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

bool syncFile(int fd)
{
    return fsync(fd) == 0;
}

bool replaceFile(const std::string &from, const std::string &to)
{
    // rename works within one file system only; across two it fails with EXDEV and to stays
    // untouched.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int readError(const char *path)
{
    // access judges by the real user ID, not the effective one.
    return access(path, R_OK) == 0 ? 0 : errno;
}

bool setEnvironment(const char *name, const char *value)
{
    return setenv(name, value, 1) == 0;
}

bool privileged()
{
    return geteuid() == 0;
}

bool isTerminal(FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

const char *privilegedName()
{
    return "root";
}

const char *howToGetRights()
{
    return "run it as root (sudo tarnwell-cli ...)";
}

bool accessRefused(int osError)
{
    return osError == EACCES || osError == EPERM;
}

std::string osErrorText(int osError)
{
    return std::strerror(osError);
}

std::string canonicalPath(const std::string &path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

const char *hostTablesHint()
{
    return privileged() ? "dmidecode found no SMBIOS data on this machine"
                        : "dmidecode needs root to read the SMBIOS tables";
}

int openFlags(bool forWriting)
{
    // There is no O_TRUNC, so opening an existing file for writing keeps its content. With O_CREAT
    // in the flags, open also needs a mode argument.
    return (forWriting ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

const char *fileKind(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a directory";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFBLK:
        return "a block device";
    case S_IFCHR:
        return "a character device";
    default:
        return "a special file";
    }
}

std::shared_ptr<void> holdStopSignals(const char *command)
{
    // The shared_ptr<void> remembers the real type, so releasing the last reference runs
    // ~StopSignals, which joins the waiter thread.
    return std::make_shared<StopSignals>(command);
}

} // namespace cli::platform
