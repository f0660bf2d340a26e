// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/linux/kernel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ostra::linuxdev {

namespace {

// Forwards each Kernel call to the global function of the same name, leaving the return value and
// errno untouched for the caller, and offers one stateless instance to the whole process.
class SystemKernel final : public Kernel {
public:
    // The leading :: is needed here and below: without it the name would find this member and call
    // itself.
    int open(const char *path, int flags) override { return ::open(path, flags); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void *arg) override { return ::ioctl(fd, request, arg); }
    ssize_t pread(int fd, void *buf, size_t count, off_t offset) override { return ::pread(fd, buf, count, offset); }
    ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset) override
    {
        return ::pwrite(fd, buf, count, offset);
    }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    int usleep(useconds_t microseconds) override { return ::usleep(microseconds); }
};

} // namespace

Kernel &systemKernel()
{
    static SystemKernel kernel;
    return kernel;
}

} // namespace ostra::linuxdev
