// SPDX-License-Identifier: GPL-3.0-or-later
#include "freeze_guard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace core::migration {

namespace {

// The words between the guard and its watchdog: a kind and the index of a file system.
struct Word {
    char kind; // 'F' about to freeze, 'T' thawed, 'Q' done (nothing left frozen)
    uint32_t index;
};
constexpr char kAcknowledged = 'k';

int openMount(const char *mountPoint)
{
    return ::open(mountPoint, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int freezeMount(int fd)
{
    return ::ioctl(fd, FIFREEZE, 0);
}

int thawMount(int fd)
{
    return ::ioctl(fd, FITHAW, 0);
}

// All of bytes through one transfer call at a time (recv or send), across interruptions; false
// when the other end is gone.
template <typename Byte, typename Transfer> bool whole(Byte *p, size_t bytes, Transfer transfer)
{
    while (bytes > 0) {
        const ssize_t n = transfer(p, bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

bool readWhole(int fd, void *to, size_t bytes)
{
    return whole(static_cast<char *>(to), bytes, [fd](char *p, size_t n) { return ::recv(fd, p, n, 0); });
}

bool sendWhole(int fd, const void *from, size_t bytes)
{
    return whole(static_cast<const char *>(from), bytes,
                 [fd](const char *p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

// The watchdog, in the forked child: only what is safe after a fork of a threaded process. It
// keeps the mount points' descriptors and its end of the socket, in a session of its own with the
// terminal's signals ignored, so that only its copier's end takes it down.
[[noreturn]] void watch(int socket, const int *fds, char *told, size_t count, const FreezeOps &ops, long openMax)
{
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        ::sigaction(s, &ignore, nullptr);
    }
    for (long fd = 0; fd < openMax; ++fd) {
        bool kept = fd == socket;
        for (size_t i = 0; i < count && !kept; ++i) {
            kept = fds[i] == fd;
        }
        if (!kept) {
            ::close(static_cast<int>(fd));
        }
    }
    Word word{};
    while (readWhole(socket, &word, sizeof word)) {
        if (word.kind == 'Q') {
            ::_exit(0);
        }
        if (word.index < count) {
            told[word.index] = word.kind == 'F' ? 1 : 0;
        }
        if (!sendWhole(socket, &kAcknowledged, 1)) {
            break;
        }
    }
    // The copier is gone without saying it is done: what it may have frozen is thawed.
    for (size_t i = 0; i < count; ++i) {
        if (told[i] != 0) {
            ops.thaw(fds[i]);
        }
    }
    ::_exit(0);
}

} // namespace

const FreezeOps &systemFreezeOps()
{
    static const FreezeOps ops{openMount, freezeMount, thawMount};
    return ops;
}

const FreezeOps &labFreezeOps()
{
    static const FreezeOps ops{[](const char *) { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); },
                               [](int) { return 0; }, [](int) { return 0; }};
    return ops;
}

bool mountWritable(const std::string &mountPoint)
{
    struct statvfs st {};
    return ::statvfs(mountPoint.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) == 0;
}

FreezeGuard::FreezeGuard(const FreezeOps &ops) : ops_(ops) {}

FreezeGuard::~FreezeGuard()
{
    stop();
    for (Mount &m : mounts_) {
        if (m.fd >= 0) {
            ::close(m.fd);
        }
    }
}

bool FreezeGuard::start(const std::vector<std::string> &mountPoints, std::string &why)
{
    if (watchdog_ > 0) {
        why = "the file systems are already guarded";
        return false;
    }
    for (const std::string &path : mountPoints) {
        Mount m;
        m.path = path;
        m.fd = ops_.open(path.c_str());
        if (m.fd < 0) {
            why = path + " cannot be opened: " + std::strerror(errno);
            return false;
        }
        mounts_.push_back(m);
    }
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        why = std::string("the freeze's watchdog cannot be started: ") + std::strerror(errno);
        return false;
    }
    // Everything the child uses is made before the fork.
    std::vector<int> fds;
    for (const Mount &m : mounts_) {
        fds.push_back(m.fd);
    }
    std::vector<char> told(fds.size() + 1, 0);
    const long openMax = std::min<long>(::sysconf(_SC_OPEN_MAX) > 0 ? ::sysconf(_SC_OPEN_MAX) : 1024, 65536);
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("the freeze's watchdog cannot be started: ") + std::strerror(errno);
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    if (child == 0) {
        watch(pair[1], fds.data(), told.data(), fds.size(), ops_, openMax);
    }
    ::close(pair[1]);
    toWatchdog_ = pair[0];
    watchdog_ = child;
    return true;
}

bool FreezeGuard::tell(char what, size_t index)
{
    const Word word{what, static_cast<uint32_t>(index)};
    char answer = 0;
    return toWatchdog_ >= 0 && sendWhole(toWatchdog_, &word, sizeof word) &&
           (what == 'Q' || (readWhole(toWatchdog_, &answer, 1) && answer == kAcknowledged));
}

bool FreezeGuard::freeze(size_t index, std::string &why)
{
    if (index >= mounts_.size()) {
        why = "no such file system";
        return false;
    }
    Mount &m = mounts_[index];
    if (m.frozen) {
        return true;
    }
    // The watchdog hears of it first: a copier killed right after the freeze leaves it thawed.
    if (!tell('F', index)) {
        why = "the freeze's watchdog has ended: " + m.path + " was not frozen";
        return false;
    }
    if (ops_.freeze(m.fd) != 0) {
        why = m.path + " cannot be frozen: " + std::strerror(errno);
        tell('T', index);
        return false;
    }
    m.frozen = true;
    m.since = std::chrono::steady_clock::now();
    return true;
}

bool FreezeGuard::thaw(size_t index)
{
    if (index >= mounts_.size() || !mounts_[index].frozen) {
        return true;
    }
    Mount &m = mounts_[index];
    const bool thawed = ops_.thaw(m.fd) == 0;
    m.frozen = false;
    m.total += std::chrono::steady_clock::now() - m.since;
    tell('T', index);
    return thawed;
}

void FreezeGuard::thawAll()
{
    for (size_t i = 0; i < mounts_.size(); ++i) {
        thaw(i);
    }
}

std::chrono::steady_clock::duration FreezeGuard::frozenFor(size_t index) const
{
    if (index >= mounts_.size()) {
        return {};
    }
    const Mount &m = mounts_[index];
    return m.total + (m.frozen ? std::chrono::steady_clock::now() - m.since : std::chrono::steady_clock::duration{});
}

void FreezeGuard::stop()
{
    thawAll();
    if (toWatchdog_ >= 0) {
        tell('Q', 0);
        ::close(toWatchdog_);
        toWatchdog_ = -1;
    }
    if (watchdog_ > 0) {
        int status = 0;
        while (::waitpid(watchdog_, &status, 0) < 0 && errno == EINTR) {
        }
        watchdog_ = -1;
    }
}

} // namespace core::migration
