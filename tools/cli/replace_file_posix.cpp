// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "platform.h"

namespace cli::platform {

bool replaceFile(const std::string &path, const std::string &text, std::string &why)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        why = path + " names a folder, not a file";
        return false;
    }
    // A hidden name without the final one's extension, so that a collector reading "*.prom" never
    // sees the file half written.
    std::string temp = dir + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "cannot write in " + dir + ": " + std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, reinterpret_cast<const unsigned char *>(text.data()), text.size()) &&
                         fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 || !written) {
        why = "cannot write " + temp + ": " + std::strerror(written ? errno : err);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself survives a crash once the folder is synced; failing that loses nothing.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace cli::platform
