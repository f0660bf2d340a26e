#include "platform/sim/lab_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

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
    ScopedFd parent;
    std::string leaf;
    ScopedFd ref;
    int error = 0;
    bool walkFailed = false; // a folder on the way inside the lab's folder is a link or no folder
};

void locate(const OpenRequest &request, const std::optional<std::vector<std::string>> &below, Located &at)
{
    const int lastLink = request.followLink ? 0 : O_NOFOLLOW;
    if (!below || below->empty()) {
        at.ref.reset(::open(request.path.c_str(), O_PATH | O_CLOEXEC | lastLink));
        at.error = at.ref.get() < 0 ? errno : 0;
        return;
    }
    at.parent.reset(::open(request.labDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t i = 0; at.parent.get() >= 0 && i + 1 < below->size(); ++i) {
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

RegularFile::~RegularFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), created_(other.created_)
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        created_ = other.created_;
    }
    return *this;
}

int RegularFile::release()
{
    return std::exchange(fd_, -1);
}

bool RegularFile::open(const OpenRequest &request, RegularFile &file, std::string &why)
{
    const auto below = request.labDir.empty() ? std::nullopt : pathBelow(request.labDir, request.path);
    Located at;
    locate(request, below, at);
    int fd = -1;
    struct stat st {};
    if (at.ref.get() < 0) {
        if (!mayCreate(request, below, at)) {
            why = locateFailure(request, below, at);
            return false;
        }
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
        fd = ::open(self.c_str(), openFlags(request.access) | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            why = "cannot open " + request.path + ": " + std::strerror(errno);
            return false;
        }
    }
    file = RegularFile{};
    file.fd_ = fd;
    file.size_ = static_cast<uint64_t>(st.st_size);
    file.created_ = at.ref.get() < 0;
    return true;
}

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

const char *fileKind(mode_t mode)
{
    static const struct {
        mode_t type;
        const char *name;
    } kKinds[] = {
        {S_IFREG, "a regular file"}, {S_IFDIR, "a directory"},    {S_IFLNK, "a symbolic link"},   {S_IFIFO, "a FIFO"},
        {S_IFSOCK, "a socket"},      {S_IFBLK, "a block device"}, {S_IFCHR, "a character device"}};
    for (const auto &k : kKinds) {
        if ((mode & S_IFMT) == k.type) {
            return k.name;
        }
    }
    return "a special file";
}

std::optional<std::vector<std::string>> pathBelow(const std::string &dir, const std::string &path)
{
    const std::string prefix = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
    if (dir.empty() || path.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (size_t start = prefix.size(); start <= path.size();) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace ostra::lab
