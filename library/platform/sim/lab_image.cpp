#include "platform/sim/lab_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/lab_file.h"

namespace ostra::lab {

Image::~Image()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Image::open(const std::string &path, const std::string &labDir, uint64_t sizeBytes, std::string &why)
{
    RegularFile file;
    if (!RegularFile::open({path, labDir, Access::ReadWrite, true, false}, file, why)) {
        return false;
    }
    if (file.created()) {
        if (ftruncate(file.fd(), static_cast<off_t>(sizeBytes)) != 0) {
            why = "cannot size " + path + ": " + std::strerror(errno);
            return false;
        }
    } else if (file.size() < sizeBytes) {
        why = path + " holds " + std::to_string(file.size()) + " bytes, fewer than sizeBytes " +
              std::to_string(sizeBytes) + " (an existing image is never extended)";
        return false;
    }
    fd_ = file.release();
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
    return zero(0, size_);
}

} // namespace ostra::lab
