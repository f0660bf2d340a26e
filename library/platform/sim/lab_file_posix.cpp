// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra::lab {

namespace {

// A descriptor closed when it goes out of scope.
class ScopedFd {
public:
    ScopedFd() = default;
    ~ScopedFd() { reset(-1); }
    ScopedFd(const ScopedFd &) = delete;
    ScopedFd &operator=(const ScopedFd &) = delete;

    int get() const { return fd_; }
    // Closes the held descriptor before taking the new one. A caller may still use the old one to
    // compute the argument, which is evaluated first.
    void reset(int fd)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

int openFlags(Access access)
{
    switch (access) {
    case Access::ReadWrite:
        return O_RDWR;
    case Access::Write:
        return O_WRONLY;
    case Access::Read:
        break;
    }
    return O_RDONLY;
}

// Where the last component of a request lies: a bare reference to it, and below the lab's folder
// also the folder that holds it (where a missing file may be created).
struct Located {
    // Stays at -1 when the path is not below the lab's folder or a folder on the way could not be
    // opened; mayCreate relies on that.
    ScopedFd parent;
    std::string leaf;
    ScopedFd ref;
    // The errno of the step that failed, 0 when ref is held.
    int error = 0;
    bool walkFailed = false; // a folder on the way inside the lab's folder is a link or no folder
};

// Outside the lab's folder the path is opened in one step. Below it, the walk goes down one
// component at a time from the lab's folder, so that each can be refused if it is a link.
void locate(const OpenRequest &request, const std::optional<std::vector<std::string>> &below, Located &at)
{
    // Together with O_PATH, O_NOFOLLOW does not fail on a link but yields a reference to the link
    // itself; regularFacts then rejects it as not a regular file.
    const int lastLink = request.followLink ? 0 : O_NOFOLLOW;
    if (!below || below->empty()) {
        at.ref.reset(::open(request.path.c_str(), O_PATH | O_CLOEXEC | lastLink));
        at.error = at.ref.get() < 0 ? errno : 0;
        return;
    }
    at.parent.reset(::open(request.labDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Stops before the last component: for "a", "b", "d0.img" it opens a and b, and leaves d0.img
    // to the final openat.
    for (size_t i = 0; at.parent.get() >= 0 && i + 1 < below->size(); ++i) {
        // Each folder is opened relative to the one already held, so renaming a folder higher up
        // cannot divert the walk. O_DIRECTORY and O_NOFOLLOW make a link or a plain file fail
        // here.
        at.parent.reset(::openat(at.parent.get(), (*below)[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        at.walkFailed = at.parent.get() < 0 && (errno == ENOTDIR || errno == ELOOP);
    }
    if (at.parent.get() < 0) {
        at.error = errno;
        return;
    }
    at.leaf = below->back();
    at.ref.reset(::openat(at.parent.get(), at.leaf.c_str(), O_PATH | O_CLOEXEC | lastLink));
    at.error = at.ref.get() < 0 ? errno : 0;
}

bool mayCreate(const OpenRequest &request, const std::optional<std::vector<std::string>> &below, const Located &at)
{
    // A missing folder on the way also gives ENOENT, but leaves no parent, so only the file itself
    // is ever created, not the folders above it.
    return at.error == ENOENT && request.create && below && !below->empty() && at.parent.get() >= 0;
}

std::string locateFailure(const OpenRequest &request, const std::optional<std::vector<std::string>> &below,
                          const Located &at)
{
    if (at.walkFailed) {
        return "cannot open " + request.path +
               ": a folder on its way inside the lab's folder is a symbolic link or no folder";
    }
    if (at.error == ENOENT && request.create && !mayCreate(request, below, at)) {
        return request.path + " does not exist, and a missing file is created only inside the lab's folder " +
               request.labDir;
    }
    return "cannot open " + request.path + ": " + std::strerror(at.error);
}

// The reference's facts when it is a regular file; false with why set otherwise.
bool regularFacts(const Located &at, const std::string &path, struct stat &st, std::string &why)
{
    if (fstat(at.ref.get(), &st) != 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = path + " is not a regular file: it is " + fileKind(st.st_mode);
        return false;
    }
    return true;
}

} // namespace

void RegularFile::reset()
{
    if (file_ >= 0) {
        ::close(file_);
    }
    file_ = kNoFile;
}

bool isAbsolutePath(const std::string &path)
{
    return !path.empty() && path[0] == '/';
}

std::string folderOf(const std::string &file)
{
    char *real = ::realpath(file.c_str(), nullptr);
    // Copied before the buffer realpath allocated is freed. When the path cannot be resolved, the
    // name is used as given.
    std::string absolute = real != nullptr ? real : file;
    std::free(real);
    const size_t slash = absolute.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A file directly in the root keeps "/" as its folder instead of an empty string.
    return slash == 0 ? "/" : absolute.substr(0, slash);
}

std::string errorText(int error)
{
    return std::strerror(error);
}

int RegularFile::readAt(uint64_t offset, uint8_t *buf, uint64_t len, uint64_t &got) const
{
    got = 0;
    // pread may return less than asked, so the loop goes on until len is reached, the file ends or
    // an error comes. On an error, got still tells how much arrived before it.
    while (got < len) {
        const ssize_t n = ::pread(file_, buf + got, len - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<uint64_t>(n);
    }
    return 0;
}

int RegularFile::writeAt(uint64_t offset, const uint8_t *buf, uint64_t len)
{
    uint64_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(file_, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that makes no progress becomes EIO, since retrying it could loop forever.
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<uint64_t>(n);
    }
    return 0;
}

int RegularFile::truncate(uint64_t length)
{
    return ::ftruncate(file_, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int RegularFile::punchHole(uint64_t offset, uint64_t len)
{
    // Linux accepts PUNCH_HOLE only together with KEEP_SIZE.
    return fallocate(file_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(len)) == 0
               ? 0
               : errno;
}

namespace {

int lockWhole(int file, short type)
{
    // Zeroed fields matter: start 0 with length 0 means the whole file however far it grows, and
    // an open file description lock requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // The lock belongs to the open file description, not the process, so two opens within one
    // process also exclude each other.
    if (::fcntl(file, F_OFD_SETLK, &lock) == 0) {
        return 0;
    }
    // A conflicting lock may be reported under either code; callers get just EAGAIN.
    return errno == EACCES ? EAGAIN : errno;
}

} // namespace

int RegularFile::lockExclusive()
{
    // A write lock needs a descriptor open for writing, and the shared one below needs one open
    // for reading; otherwise fcntl fails with EBADF.
    return lockWhole(file_, F_WRLCK);
}

int RegularFile::lockShared()
{
    return lockWhole(file_, F_RDLCK);
}

uint64_t RegularFile::changeStamp() const
{
    struct stat st {};
    if (::fstat(file_, &st) != 0) {
        return 0;
    }
    // Seconds and nanoseconds in one number: 5 s and 7 ns give 5000000007.
    return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
}

void RegularFile::unlock()
{
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(file_, F_OFD_SETLK, &lock);
}

bool RegularFile::identity(uint64_t &device, uint64_t &inode) const
{
    struct stat st {};
    if (::fstat(file_, &st) != 0) {
        return false;
    }
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// Locates the path first, then either creates the missing file in the held parent folder or checks
// the reference and reopens it.
bool RegularFile::open(const OpenRequest &request, RegularFile &file, std::string &why)
{
    const auto below = request.labDir.empty() ? std::nullopt : pathBelow(request.labDir, request.path);
    Located at;
    locate(request, below, at);
    int fd = -1;
    // Stays zeroed when the file is created, which gives the new file its size of 0.
    struct stat st {};
    if (at.ref.get() < 0) {
        if (!mayCreate(request, below, at)) {
            why = locateFailure(request, below, at);
            return false;
        }
        // O_EXCL makes this fail if something has taken the name since the lookup, so an unchecked
        // file is never opened in its place.
        fd = ::openat(at.parent.get(), at.leaf.c_str(),
                      openFlags(request.access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            why = "cannot create " + request.path + ": " + std::strerror(errno);
            return false;
        }
    } else {
        if (!regularFacts(at, request.path, st, why)) {
            return false;
        }
        // Reopened through the checked reference, never through the path again.
        const std::string self = "/proc/self/fd/" + std::to_string(at.ref.get());
        // O_NOFOLLOW must not be added here: the entry under /proc/self/fd is itself a link and
        // has to be followed.
        fd = ::open(self.c_str(), openFlags(request.access) | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            why = "cannot open " + request.path + ": " + std::strerror(errno);
            return false;
        }
    }
    // Closes whatever the caller's object held, and only now, so a failed open leaves that object
    // as it was.
    file = RegularFile{};
    file.file_ = fd;
    file.size_ = static_cast<uint64_t>(st.st_size);
    // Without a reference, this point is reached only through the creating branch.
    file.created_ = at.ref.get() < 0;
    return true;
}

// Shares the lookup and the file-type check with open, but stops before creating or reopening
// anything.
bool canOpen(const OpenRequest &request, std::string &why)
{
    const auto below = request.labDir.empty() ? std::nullopt : pathBelow(request.labDir, request.path);
    Located at;
    locate(request, below, at);
    if (at.ref.get() < 0) {
        if (mayCreate(request, below, at)) {
            return true;
        }
        why = locateFailure(request, below, at);
        return false;
    }
    struct stat st {};
    return regularFacts(at, request.path, st, why);
}

FileKey fileKey(const std::string &path)
{
    FileKey key;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        key.exists = true;
        key.device = static_cast<uint64_t>(st.st_dev);
        key.inode = static_cast<uint64_t>(st.st_ino);
        return key;
    }
    // The file cannot be looked up, so its folder is resolved instead: with /link pointing to
    // /data, "/link/new.img" becomes "/data/new.img", and both spellings compare equal.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    char *real = ::realpath(folder.c_str(), nullptr);
    // The root already ends in a slash, so none is added. If the folder cannot be resolved either,
    // the path is kept as given.
    key.path = real != nullptr ? std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + leaf : path;
    std::free(real);
    return key;
}

const char *fileKind(mode_t mode)
{
    static const struct {
        mode_t type;
        const char *name;
    } kKinds[] = {
        {S_IFREG, "a regular file"}, {S_IFDIR, "a directory"},    {S_IFLNK, "a symbolic link"},   {S_IFIFO, "a FIFO"},
        {S_IFSOCK, "a socket"},      {S_IFBLK, "a block device"}, {S_IFCHR, "a character device"}};
    for (const auto &k : kKinds) {
        // Type codes share bits, so the whole masked field is compared rather than single bits
        // tested.
        if ((mode & S_IFMT) == k.type) {
            return k.name;
        }
    }
    return "a special file";
}

} // namespace ostra::lab
