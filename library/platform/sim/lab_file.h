// Opening the files a lab file names: images, side files, the microcode output and the lab file
// itself. Nothing but a regular file is ever opened for reading or writing. A path is first taken as
// a bare reference (O_PATH: it reaches no driver and never blocks on a FIFO), the reference is
// checked with fstat, and only a regular file is then reopened through that same reference, so that
// a path swapped between the check and the open cannot lead anywhere else. A symbolic link as the
// last component is refused; below the lab's folder no component may be one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ostra::lab {

enum class Access { Read, ReadWrite, Write };

struct OpenRequest {
    std::string path;   // absolute
    std::string labDir; // the lab's folder (canonical); a missing file is created only below it
    Access access = Access::Read;
    bool create = false;     // create a missing file (below labDir only)
    bool followLink = false; // the last component may be a symbolic link (the lab file itself)
};

// An open regular file; closes its descriptor when it goes.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    bool created() const { return created_; } // this open created it (empty)
    int release();                            // hands the descriptor over

    // Opens request.path as a regular file; false with why set (naming the path) otherwise.
    static bool open(const OpenRequest &request, RegularFile &file, std::string &why);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    bool created_ = false;
};

// True when RegularFile::open could open request.path, found without opening it: a regular file, or
// a missing one that request.create allows to make. False with why set.
bool canOpen(const OpenRequest &request, std::string &why);

// What a non-regular file is, for messages: "a directory", "a FIFO", "a block device", ...
const char *fileKind(mode_t mode);

// The components of path below dir ("sub", "d0.img") when path lies in dir; nullopt when it lies
// elsewhere or climbs out with "..". Both are absolute; "." and empty components are dropped.
std::optional<std::vector<std::string>> pathBelow(const std::string &dir, const std::string &path);

} // namespace ostra::lab
