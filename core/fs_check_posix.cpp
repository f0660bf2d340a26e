// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "clone_copy.h"
#include "drive_handle.h"

namespace core::migration {

namespace {

// Sectors read and tested for zeros at a time. This is also the grain of the copy's holes: a piece
// with one nonzero byte is written in full.
constexpr uint32_t kCopyPieceSectors = 2048;
constexpr std::chrono::milliseconds kNodeWait{5000};
constexpr std::chrono::milliseconds kNodePoll{50};
// Limits only the checker's own last line; the exit status put before it comes on top.
constexpr size_t kDetailBytes = 200;
// The copy's descriptor number inside the checker. The mapping in runChecker and the /dev/fd path
// in checkFileSystems must both use it, or the checker opens something else.
constexpr int kCopyChildFd = 3;

// The checker programs are looked for in the system's own folders only, not along PATH.
std::string findProgram(const std::string &name)
{
    for (const char *dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// A temporary file without a name: unlinked at once, so that nothing of it (a copy of a partition
// holds the user's data) outlives the process, however that ends. Private to its owner (mkstemp).
class TempFile {
public:
    // mkstemp writes the final name over the X's in path, so the string must be mutable and unlink
    // sees the real name. An unset or empty TMPDIR means /tmp. On failure fd() is negative, which
    // callers must test.
    TempFile()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/tarnwell-fscheck-XXXXXX";
        fd_ = ::mkstemp(path.data());
        if (fd_ >= 0) {
            ::unlink(path.c_str());
        }
    }
    ~TempFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Two owners of one descriptor would close it twice, the second time perhaps closing a file
    // opened since.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

bool allZero(const uint8_t *p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// The partition's sectors into file, with holes where they are all zero.
bool copyPartition(DEVICE_HANDLE disk, const Range &sectors, int fd, std::string &why)
{
    SectorBuffer buf(kCopyPieceSectors * kSectorBytes);
    // The range's end is inclusive: sectors 0 to 2999 are 3000 sectors, read as one piece of 2048
    // and a last one of 952.
    for (uint64_t next = sectors.start; next <= sectors.end;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(kCopyPieceSectors, sectors.end - next + 1));
        uint32_t got = 0;
        // A short read counts as a failure, since the rest of the buffer would still hold bytes of
        // an earlier piece.
        if (ostra_opsata_read_phydiskfile(disk, buf.data(), n * kSectorBytes, next, 0, nullptr, &got) != ST_OK ||
            got != n * kSectorBytes) {
            why = "the target's partition cannot be read";
            return false;
        }
        // Offsets count from the partition's first sector, so that the file begins where the
        // checker expects the file system to begin.
        const auto at = static_cast<off_t>((next - sectors.start) * kSectorBytes);
        // A piece of zeros is skipped, and the explicit offset of the next write leaves a hole
        // there, which reads back as zeros. A partial write is a failure too.
        if (!allZero(buf.data(), got) && ::pwrite(fd, buf.data(), got, at) != static_cast<ssize_t>(got)) {
            why = std::string("the partition's copy cannot be written: ") + std::strerror(errno);
            return false;
        }
        next += n;
    }
    // Skipped zeros at the end leave the file short, or empty for a partition of zeros; this gives
    // it the partition's full size.
    if (::ftruncate(fd, static_cast<off_t>((sectors.end - sectors.start + 1) * kSectorBytes)) != 0) {
        why = std::string("the partition's copy cannot be sized: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// UINT64_MAX stands for a file that is missing or holds no number, so partitionNode finds no match
// and keeps waiting.
uint64_t sysfsNumber(const std::string &path)
{
    std::ifstream in(path);
    uint64_t v = UINT64_MAX;
    in >> v;
    return in ? v : UINT64_MAX;
}

// The node of the disk's partition number, once the system shows it where the table says: its
// sysfs entry must name that number and start at the partition's first sector.
std::string partitionNode(const std::string &disk, const CheckedPartition &p)
{
    // A disk name that ends in a digit takes a "p" before the number: /dev/sda and 1 give
    // /dev/sda1, /dev/nvme0n1 and 1 give /dev/nvme0n1p1.
    const bool digit = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    const std::string node = disk + (digit ? "p" : "") + std::to_string(p.number);
    const auto until = std::chrono::steady_clock::now() + kNodeWait;
    // The node is looked at once before any wait, then every kNodePoll until kNodeWait has passed.
    do {
        struct stat st {};
        if (::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            // sysfs is reached by the node's device number, so the entry read belongs to the very
            // device the path opens.
            const std::string sys =
                "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
            if (sysfsNumber(sys + "/partition") == static_cast<uint64_t>(p.number) &&
                sysfsNumber(sys + "/start") == p.sectors.start) {
                return node;
            }
        }
        std::this_thread::sleep_for(kNodePoll);
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

// pread starts at offset 0 whatever position the checker's writes left the file at.
std::string lastLine(int fd)
{
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    off_t at = 0;
    while ((n = ::pread(fd, buf, sizeof(buf), at)) > 0) {
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    // Trailing line ends go first, or the search below would find the last one and return nothing:
    // "a\nb\n" becomes "a\nb" and gives "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    const size_t nl = text.rfind('\n');
    text = nl == std::string::npos ? text : text.substr(nl + 1);
    return text.size() > kDetailBytes ? text.substr(0, kDetailBytes) : text;
}

// The checker on target; copyFd, when not -1, is given to it as descriptor 3 (target /dev/fd/3).
void runChecker(std::vector<std::string> argv, const std::string &target, int copyFd,
                const std::function<bool()> &stopNow, FsCheck &check)
{
    const std::string program = findProgram(argv[0]);
    if (program.empty()) {
        check.detail = argv[0] + " is not installed";
        return;
    }
    argv[0] = program;
    argv.push_back(target);
    // Output goes to a file and not a pipe, so a checker that prints a lot cannot block while
    // nobody reads.
    TempFile output;
    if (output.fd() < 0) {
        check.detail = "no temporary file for the checker's output";
        return;
    }
    ChildProcess child;
    ChildOptions options;
    // Both streams share one file, so lastLine finds the last words whichever stream they came by.
    options.fds = {{output.fd(), STDOUT_FILENO}, {output.fd(), STDERR_FILENO}};
    if (copyFd >= 0) {
        options.fds.emplace_back(copyFd, kCopyChildFd);
    }
    // A nonzero result is used as an errno value for the message.
    if (const int err = child.start(argv, options)) {
        check.detail = program + " cannot be started: " + std::strerror(err);
        return;
    }
    bool killed = false;
    const int status = child.wait(stopNow, &killed);
    // Tested before the status, because the exit of a killed checker tells nothing about the file
    // system.
    if (killed) {
        check.detail = "the check was stopped";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // The one place where clean becomes true; every other way out leaves it false with a
        // detail.
        check.clean = true;
    } else {
        const std::string said = lastLine(output.fd());
        // A checker ended by a signal has no exit status and is shown as -1.
        check.detail = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                       (said.empty() ? "" : ": " + said);
    }
}

} // namespace

// On true, argv holds the program and one option, and checkFileSystems joins exactly these two
// into the shown name. On false, argv is left as it was.
bool checkerFor(FsKind kind, std::vector<std::string> &argv)
{
    switch (kind) {
    case FsKind::Ext:
        argv = {"e2fsck", "-fn"};
        return true;
    case FsKind::Fat12:
    case FsKind::Fat16:
    case FsKind::Fat32:
        argv = {"fsck.fat", "-n"};
        return true;
    case FsKind::Ntfs:
        argv = {"ntfsfix", "-n"};
        return true;
    case FsKind::Swap:
    case FsKind::Unknown:
        break;
    }
    return false;
}

std::vector<FsCheck> checkFileSystems(const std::string &targetPath, const std::vector<CheckedPartition> &partitions,
                                      const std::function<bool()> &stopNow)
{
    std::vector<FsCheck> checks;
    const bool machineDisk = targetPath.rfind("/dev/", 0) == 0;
    for (const CheckedPartition &p : partitions) {
        std::vector<std::string> argv;
        if (!checkerFor(p.kind, argv)) {
            // A kind without a checker gets no entry, so the result can be shorter than partitions
            // and must be matched by number.
            continue;
        }
        FsCheck check;
        check.number = p.number;
        check.kind = p.kind;
        check.checker = argv[0] + " " + argv[1];
        if (machineDisk) {
            const std::string node = partitionNode(targetPath, p);
            if (node.empty()) {
                check.detail = "the system shows no partition " + std::to_string(p.number) + " of the target";
            } else {
                runChecker(argv, node, -1, stopNow, check);
            }
        } else {
            // Made anew for each partition and closed at the end of this branch, so the space of
            // one copy is given back before the next is written.
            TempFile copy;
            DriveHandle disk;
            std::string why;
            if (copy.fd() < 0) {
                check.detail = "no temporary file for the partition's copy";
            } else if (disk.openReadOnly(targetPath.c_str()) != ST_OK) {
                check.detail = "the target cannot be opened";
            } else if (!copyPartition(disk.get(), p.sectors, copy.fd(), why)) {
                check.detail = why;
            } else {
                // The checker needs only the copy, so the target is closed before it runs.
                disk.reset();
                // The copy has no name any more; /dev/fd/3 is opened by the checker itself and so
                // means its own descriptor 3.
                runChecker(argv, "/dev/fd/" + std::to_string(kCopyChildFd), copy.fd(), stopNow, check);
            }
        }
        // Added whether the checker ran or not, so a partition that could not be checked shows up
        // as not clean with its reason.
        checks.push_back(std::move(check));
    }
    return checks;
}

} // namespace core::migration
