#include "platform/sim/lab_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra::lab {

Image::~Image()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Image::open(const std::string &path, uint64_t sizeBytes, std::string &why)
{
    // Look before opening: even opening a device node for writing makes the system re-read it.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        why = path + " is not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = path + " is not a regular file";
        return false;
    }
    // A larger existing file keeps its tail; the drive only ever addresses sizeBytes.
    if (static_cast<uint64_t>(st.st_size) < sizeBytes && ftruncate(fd, static_cast<off_t>(sizeBytes)) != 0) {
        why = "cannot extend " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = sizeBytes;
    return true;
}

int Image::read(uint64_t offset, uint8_t *buf, uint64_t len) const
{
    uint64_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd_, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            // A file shorter than the drive (truncated behind our back) reads as zeros.
            std::memset(buf + done, 0, len - done);
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return 0;
}

int Image::write(uint64_t offset, const uint8_t *buf, uint64_t len)
{
    uint64_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fd_, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<uint64_t>(n);
    }
    return 0;
}

int Image::zero(uint64_t offset, uint64_t len)
{
    if (len == 0) {
        return 0;
    }
    if (fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(len)) == 0) {
        return 0;
    }
    // File systems without hole punching get the zeros written.
    static const std::vector<uint8_t> zeros(1u << 20, 0);
    while (len > 0) {
        const uint64_t n = std::min<uint64_t>(len, zeros.size());
        if (const int err = write(offset, zeros.data(), n)) {
            return err;
        }
        offset += n;
        len -= n;
    }
    return 0;
}

int Image::zeroAll()
{
    if (ftruncate(fd_, 0) != 0 || ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        return errno;
    }
    return 0;
}

} // namespace ostra::lab
