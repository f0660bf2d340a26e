/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The thin seam between the Linux backend and the kernel, so that tests can answer requests with
// canned sense data, NVMe statuses and errnos. Each call behaves like the system call of its name:
// -1 with errno set on failure.
#pragma once

#include <sys/types.h>

namespace ostra::linuxdev {

class Kernel {
public:
    virtual ~Kernel() = default;
    virtual int open(const char *path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void *arg) = 0;
    virtual ssize_t pread(int fd, void *buf, size_t count, off_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset) = 0;
    virtual int flock(int fd, int operation) = 0;
    // Sleeps between attempts of a call that is tried again.
    virtual int usleep(useconds_t microseconds) = 0;
};

// The real system calls.
Kernel &systemKernel();

} // namespace ostra::linuxdev
