// SPDX-License-Identifier: GPL-3.0-or-later
// Files named on the command line: only regular files are read or written.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "platform.h"

namespace cli {

namespace {

std::string notRegular(const std::string &path, unsigned mode)
{
    return path + " is " + platform::fileKind(mode) + ", not a regular file";
}

} // namespace

std::string notRegularFile(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? notRegular(path, st.st_mode) : std::string();
}

int openRegular(const std::string &path, bool forWriting, std::string &why)
{
    // Looked at first, so that a device is never opened at all; checked again on the descriptor,
    // which the open flags keep from hanging on a FIFO swapped in meanwhile.
    why = notRegularFile(path);
    if (!why.empty()) {
        return -1;
    }
    const int fd = ::open(path.c_str(), platform::openFlags(forWriting), 0644);
    if (fd < 0) {
        why = std::string("cannot ") + (forWriting ? "write " : "read ") + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = notRegular(path, st.st_mode);
        ::close(fd);
        return -1;
    }
    if (forWriting && ftruncate(fd, 0) != 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeFileReplacing(const std::string &path, const unsigned char *data, std::size_t size, std::string &why)
{
    why = notRegularFile(path);
    if (!why.empty()) {
        return false;
    }
    // The new file is written beside path under a name of its own (cut to fit a file name) and
    // takes path's place only when it is complete, so that a failure leaves the old file whole.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kAdded = 1 + 1 + 8 + 4; // "." name "." 8 hex digits ".tmp"
    if (name.size() > kNameMax - kAdded) {
        std::size_t cut = kNameMax - kAdded;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut; // never inside a UTF-8 character
        }
        name.resize(cut);
    }
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp",
                      static_cast<unsigned>(getpid()) * 2654435761u + attempt * 40503u + static_cast<unsigned>(size));
        temporary = dir + "." + name + suffix;
        fd = ::open(temporary.c_str(), platform::openFlags(true) | O_EXCL, 0644);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, data, size) && platform::syncFile(fd);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !platform::replaceFile(temporary, path)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        why = "cannot write " + path + ": " + std::strerror(err);
    }
    return ok;
}

bool readUpTo(int fd, std::size_t limit, std::vector<unsigned char> &data)
{
    data.clear();
    unsigned char chunk[65536];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace cli
