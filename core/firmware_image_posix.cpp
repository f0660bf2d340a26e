// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a firmware image file: only a regular file, never more than an image can be.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware_update.h"

namespace core {

namespace {

// Builds the result of each failed check; bytes stay empty, so a caller that sees ok() false never
// gets part of an image.
FirmwareImage refused(FirmwareImageProblem problem, std::string error)
{
    FirmwareImage image;
    image.problem = problem;
    image.error = std::move(error);
    return image;
}

std::string notRegular(const std::string &path, mode_t mode)
{
    const char *kind = "a special file";
    // st_mode also carries the permission bits; the mask leaves only the file type to compare.
    switch (mode & S_IFMT) {
    case S_IFDIR:
        kind = "a directory";
        break;
    case S_IFIFO:
        kind = "a FIFO";
        break;
    case S_IFSOCK:
        kind = "a socket";
        break;
    case S_IFBLK:
        kind = "a block device";
        break;
    case S_IFCHR:
        kind = "a character device";
        break;
    default:
        break;
    }
    return path + " is " + kind + ", not a regular file";
}

} // namespace

FirmwareImage readFirmwareImage(const std::string &path)
{
    struct stat st {};
    // An empty path skips stat, so errno may still hold an older error; ENOENT is named directly
    // instead. stat follows symbolic links: a link to a regular file passes, a link to a device is
    // refused below.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return refused(FirmwareImageProblem::NotAFile,
                       "cannot read " + path + ": " + std::strerror(path.empty() ? ENOENT : errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return refused(FirmwareImageProblem::NotAFile, notRegular(path, st.st_mode));
    }
    // Non-blocking, so that a FIFO swapped in since the look above cannot hang the open; the
    // descriptor is checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return refused(FirmwareImageProblem::Unreadable, "cannot read " + path + ": " + std::strerror(errno));
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(FirmwareImageProblem::NotAFile, notRegular(path, st.st_mode));
    }
    FirmwareImage image;
    unsigned char chunk[65536];
    // The limit is tested before each read, so a file of exactly kMaxFirmwareImageBytes gets one
    // more read, which returns 0 and ends the loop. With one byte more, that read appends it and
    // the size check below refuses the file. The buffer passes the limit by at most one chunk.
    while (image.bytes.size() <= kMaxFirmwareImageBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before it delivered anything, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // close may overwrite errno, so it is saved for the message.
            const int error = errno;
            ::close(fd);
            return refused(FirmwareImageProblem::Unreadable, "cannot read " + path + ": " + std::strerror(error));
        }
        if (n == 0) {
            break;
        }
        // read may return less than a full chunk; only the n bytes it filled are appended.
        image.bytes.insert(image.bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (image.bytes.size() > kMaxFirmwareImageBytes) {
        return refused(FirmwareImageProblem::TooLarge, path + " is larger than a firmware image can be (" +
                                                           std::to_string(kMaxFirmwareImageBytes) + " bytes)");
    }
    if (image.bytes.empty()) {
        return refused(FirmwareImageProblem::Empty, path + " is empty");
    }
    return image;
}

} // namespace core
