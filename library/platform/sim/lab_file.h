/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Opening the files a lab file names: images, side files, the microcode output and the lab file
// itself. Nothing but a regular file is ever opened for reading or writing, a missing file is created
// only inside the lab's folder, a link as the last component is refused (except for the lab file
// itself), and below the lab's folder no component may be one.
//
// Linux (lab_file_posix.cpp): a path is first taken as a bare reference (O_PATH: it reaches no driver
// and never blocks on a FIFO), the reference is checked with fstat, and only a regular file is then
// reopened through that same reference, so that a path swapped between the check and the open cannot
// lead anywhere else.
// Windows (lab_file_windows.cpp): device namespaces and reserved device names are refused by name;
// the folders below the lab's folder are held open without delete sharing while the file is opened,
// so that none can be renamed or replaced by a link meanwhile; the file is opened without following
// a reparse point and then checked through its handle (a disk file, no folder, no reparse point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace ostra::lab {

enum class Access { Read, ReadWrite, Write };

struct OpenRequest {
    std::string path;   // absolute
    std::string labDir; // the lab's folder (canonical); a missing file is created only below it
    Access access = Access::Read;
    bool create = false;     // create a missing file (below labDir only)
    bool followLink = false; // the last component may be a symbolic link (the lab file itself)
};

#ifdef _WIN32
using NativeFile = void *; // HANDLE
#else
using NativeFile = int;
#endif
#ifdef _WIN32
inline NativeFile const kNoFile = reinterpret_cast<void *>(static_cast<intptr_t>(-1)); // INVALID_HANDLE_VALUE
#else
constexpr NativeFile kNoFile = -1;
#endif

// An open regular file; closes it when it goes. The transfers return 0 or the platform's error code
// (errno, or the Windows last-error value).
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const;
    uint64_t size() const { return size_; }
    bool created() const { return created_; } // this open created it (empty)

    // Reads up to len bytes at offset; got is less than len only at the end of the file.
    int readAt(uint64_t offset, uint8_t *buf, uint64_t len, uint64_t &got) const;
    // Writes all len bytes at offset.
    int writeAt(uint64_t offset, const uint8_t *buf, uint64_t len);
    int truncate(uint64_t length);
    // Frees the range so that it reads as zeros, keeping the size; an error where the file system
    // cannot (the caller then writes zeros).
    int punchHole(uint64_t offset, uint64_t len);
    // Takes the file for this open alone, against every other open of it (in any process), until
    // unlock or close: 0, or EAGAIN while another open holds it. Linux: an open file description lock
    // (advisory: transfers are not blocked). Windows keeps the lab's in-process bookkeeping: 0.
    int lockExclusive();
    // The same lock shared: refused (EAGAIN) while an exclusive one is held, and holding those off.
    int lockShared();
    void unlock();
    // A stamp of the file's last change (its modification time in nanoseconds); 0 when unknown.
    uint64_t changeStamp() const;
    // What the file is, whatever path reached it: its device and inode (volume serial number and
    // file index on Windows). False when the platform cannot tell.
    bool identity(uint64_t &device, uint64_t &inode) const;

    // Opens request.path as a regular file; false with why set (naming the path) otherwise.
    static bool open(const OpenRequest &request, RegularFile &file, std::string &why);

private:
    void reset();

    NativeFile file_ = kNoFile;
    uint64_t size_ = 0;
    bool created_ = false;
};

// True when RegularFile::open could open request.path, found without opening it: a regular file, or
// a missing one that request.create allows to make. False with why set.
bool canOpen(const OpenRequest &request, std::string &why);

// What a path reaches, to tell whether two paths name one file: an existing file by its device and
// inode (volume serial number and file index on Windows), links followed; a missing one by its
// absolute path with its folder's links resolved, as that is where it would be created.
struct FileKey {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string path;

    bool sameFile(const FileKey &other) const
    {
        return exists == other.exists && (exists ? device == other.device && inode == other.inode : path == other.path);
    }
};

// Only looks at the path: no file is opened for data, nothing of a device's driver is reached.
FileKey fileKey(const std::string &path);

// True for a path that does not depend on the working directory.
bool isAbsolutePath(const std::string &path);

// The absolute, canonical folder that holds file (on Linux with its links resolved).
std::string folderOf(const std::string &file);

// The platform's text for an error code of the transfers above.
std::string errorText(int error);

#ifndef _WIN32
// What a non-regular file is, for messages: "a directory", "a FIFO", "a block device", ...
const char *fileKind(mode_t mode);
#endif

// The components of path below dir ("sub", "d0.img") when path lies in dir; nullopt when it lies
// elsewhere or climbs out with "..". Both are absolute; "." and empty components are dropped. On
// Windows a backslash separates components as a slash does.
std::optional<std::vector<std::string>> pathBelow(const std::string &dir, const std::string &path);

} // namespace ostra::lab
