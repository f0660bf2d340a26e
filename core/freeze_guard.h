/* SPDX-License-Identifier: GPL-3.0-or-later */
// Mounted file systems frozen while a clone reads their blocks, and thawed on every way out. The
// guard opens each mount point and starts a small watchdog process that holds the same file
// systems open; the guard tells it before each freeze and after each thaw, over a pipe. When the
// pipe closes without a word (the copier ended by a signal, or killed), the watchdog thaws every
// file system it was told about and exits: a frozen file system never outlives its copier.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace core::migration {

// What freezing takes: on Linux FIFREEZE and FITHAW on a descriptor of the mount point. A
// stand-in may take their place (tests, the virtual lab); they run in the watchdog process as well,
// after a fork, so they do only what is safe there (system calls, no allocation, no locks).
struct FreezeOps {
    int (*open)(const char *mountPoint); // a descriptor, or -1 with errno set
    int (*freeze)(int fd);               // 0, or -1 with errno set
    int (*thaw)(int fd);                 // 0, or -1 with errno set
};
// The system's own (a platform without freezing has none: freezing then fails).
const FreezeOps &systemFreezeOps();

// Whether the file system mounted at mountPoint takes writes (it is not mounted read-only); false
// on a platform without freezing, where nothing is offered to freeze.
bool mountWritable(const std::string &mountPoint);

// A stand-in that freezes nothing, for file systems that are not this machine's (the virtual
// lab's mount folders are plain folders of the file system that holds the lab).
const FreezeOps &labFreezeOps();

class FreezeGuard {
public:
    explicit FreezeGuard(const FreezeOps &ops = systemFreezeOps());
    // Thaws what is frozen and ends the watchdog.
    ~FreezeGuard();
    FreezeGuard(const FreezeGuard &) = delete;
    FreezeGuard &operator=(const FreezeGuard &) = delete;

    // Opens the mount points and starts the watchdog; false with why (nothing frozen then).
    bool start(const std::vector<std::string> &mountPoints, std::string &why);
    // Freezes the file system at index (of start's list): the watchdog knows first. False with
    // why when the system refuses; a frozen one stays frozen.
    bool freeze(size_t index, std::string &why);
    bool thaw(size_t index);
    void thawAll();
    bool frozen(size_t index) const { return index < mounts_.size() && mounts_[index].frozen; }
    // How long the file system at index has been frozen in all.
    std::chrono::steady_clock::duration frozenFor(size_t index) const;
    size_t size() const { return mounts_.size(); }
    // The watchdog's process (-1 before start): for tests.
    pid_t watchdog() const { return watchdog_; }

private:
    struct Mount {
        std::string path;
        int fd = -1;
        bool frozen = false;
        std::chrono::steady_clock::time_point since{};
        std::chrono::steady_clock::duration total{};
    };
    bool tell(char what, size_t index);
    void stop();

    FreezeOps ops_;
    std::vector<Mount> mounts_;
    int toWatchdog_ = -1;
    pid_t watchdog_ = -1;
};

} // namespace core::migration
