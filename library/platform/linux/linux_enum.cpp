// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/linux/linux_enum.h"

#include <algorithm>
#include <tuple>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/log.h"

namespace ostra::linuxdev {

namespace {

// dm and md stack on other block devices; this bounds the walk down their slaves.
constexpr int kMaxStackDepth = 8;

// The whole of a small file (sysfs attributes, the mount table); false when it does not open. A
// read error ends the text where it stands. Plain reads, not streams: a drive's read does not
// need the streams' locale set up for a few short files.
bool readText(const std::string &path, std::string &out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool readFirstLine(const std::string &path, std::string &out)
{
    if (!readText(path, out)) {
        return false;
    }
    out.erase(std::min(out.find('\n'), out.size()));
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) {
        out.pop_back();
    }
    return true;
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string resolved(const std::string &path)
{
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) {
        return {};
    }
    return buf;
}

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dirName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> entriesOf(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    ::closedir(d);
    return names;
}

bool allDigits(const std::string &s, std::size_t from, std::size_t to)
{
    if (from >= to) {
        return false;
    }
    for (std::size_t i = from; i < to; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

bool allLower(const std::string &s, std::size_t from)
{
    if (from >= s.size()) {
        return false;
    }
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] < 'a' || s[i] > 'z') {
            return false;
        }
    }
    return true;
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// sd*, vd*, hd*, nvme<c>n<n> and mmcblk<n>: the names of whole disks that carry drives. Loop, ram,
// zram, dm, md and optical devices are left out, and so are the hidden per-path nodes of NVMe
// multipath (nvme0c0n1) and the boot partitions of eMMC (mmcblk0boot0).
bool isDriveName(const std::string &name)
{
    if (startsWith(name, "sd") || startsWith(name, "vd") || startsWith(name, "hd")) {
        return allLower(name, 2);
    }
    if (startsWith(name, "nvme")) {
        const auto n = name.find('n', 4);
        return n != std::string::npos && allDigits(name, 4, n) && allDigits(name, n + 1, name.size());
    }
    if (startsWith(name, "mmcblk")) {
        return allDigits(name, 6, name.size());
    }
    return false;
}

// Orders names as people read them: sdb before sdaa, nvme2n1 before nvme10n1, sda2 before sda10.
bool naturalLess(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) {
                ++ei;
            }
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) {
                ++ej;
            }
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            const auto ta = na.find_first_not_of('0'), tb = nb.find_first_not_of('0');
            const std::string va = ta == std::string::npos ? "" : na.substr(ta);
            const std::string vb = tb == std::string::npos ? "" : nb.substr(tb);
            if (va.size() != vb.size()) {
                return va.size() < vb.size();
            }
            if (va != vb) {
                return va < vb;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

// sd, vd and hd names count in letters the kernel's way: sdz comes before sdaa.
bool diskNameLess(const std::string &a, const std::string &b)
{
    const bool lettered = a.size() > 2 && b.size() > 2 && a.compare(0, 2, b, 0, 2) == 0 &&
                          (startsWith(a, "sd") || startsWith(a, "vd") || startsWith(a, "hd"));
    if (lettered && a.size() != b.size()) {
        return a.size() < b.size();
    }
    return naturalLess(a, b);
}

// One line of /proc/self/mountinfo, the fields used here.
struct Mount {
    std::string majorMinor;
    std::string mountPoint;
    std::string source;
};

// Mount points escape blanks, tabs, newlines and backslashes as three octal digits.
std::string unescapeMountField(const std::string &field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && allDigits(field, i + 1, i + 4)) {
            out.push_back(static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The blank-separated words of a line.
std::vector<std::string> wordsOf(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// The lines of a text; a last line without its newline counts.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool readMounts(const std::string &path, std::vector<Mount> &out)
{
    std::string text;
    if (!readText(path, text)) {
        return false;
    }
    for (const auto &line : linesOf(text)) {
        const std::vector<std::string> fields = wordsOf(line);
        // id, parent, major:minor, root, mount point; optional fields run up to the "-"
        // separator, the file system type and source follow.
        if (fields.size() < 5) {
            continue;
        }
        std::size_t i = 5;
        while (i < fields.size() && fields[i] != "-") {
            ++i;
        }
        const std::string source = i + 2 < fields.size() ? fields[i + 2] : std::string();
        out.push_back({fields[2], unescapeMountField(fields[4]), unescapeMountField(source)});
    }
    return true;
}

} // namespace

DiskEnumeration::DiskEnumeration(EnumerationSources sources) : src_(std::move(sources)) {}

void DiskEnumeration::refresh()
{
    struct Present {
        std::string name, diskseq;
        uint64_t sizeBytes;
    };
    std::vector<Present> present;
    for (const auto &name : entriesOf(src_.sysRoot + "/block")) {
        if (!isDriveName(name)) {
            continue;
        }
        const std::string dir = src_.sysRoot + "/block/" + name;
        std::string sizeText, seq;
        if (!readFirstLine(dir + "/size", sizeText)) {
            continue;
        }
        char *end = nullptr;
        const unsigned long long sectors = std::strtoull(sizeText.c_str(), &end, 10);
        if (end == sizeText.c_str() || sectors == 0) {
            continue; // an empty card reader slot or a disk going away
        }
        readFirstLine(dir + "/diskseq", seq); // older kernels have none: the name alone is the key
        present.push_back({name, seq, static_cast<uint64_t>(sectors) * 512u});
    }
    std::sort(present.begin(), present.end(),
              [](const Present &a, const Present &b) { return diskNameLess(a.name, b.name); });

    std::vector<Known> kept;
    for (const auto &k : known_) {
        const auto it = std::find_if(present.begin(), present.end(),
                                     [&](const Present &p) { return p.name == k.name && p.diskseq == k.diskseq; });
        if (it != present.end()) {
            Known updated = k;
            updated.sizeBytes = it->sizeBytes;
            kept.push_back(updated);
        }
    }
    for (const auto &p : present) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const Known &k) { return k.name == p.name && k.diskseq == p.diskseq; });
        if (seen) {
            continue;
        }
        int number = 0;
        while (number < OSTRA_MAX_DISKS &&
               std::any_of(kept.begin(), kept.end(), [&](const Known &k) { return k.number == number; })) {
            ++number;
        }
        if (number == OSTRA_MAX_DISKS) {
            continue; // all 26 numbers are taken
        }
        kept.push_back({p.name, p.diskseq, number, p.sizeBytes});
    }
    std::sort(kept.begin(), kept.end(), [](const Known &a, const Known &b) { return a.number < b.number; });
    known_ = std::move(kept);
}

std::string DiskEnumeration::nameOf(int number) const
{
    for (const auto &k : known_) {
        if (k.number == number) {
            return k.name;
        }
    }
    return {};
}

int DiskEnumeration::numberOf(const std::string &name) const
{
    for (const auto &k : known_) {
        if (k.name == name) {
            return k.number;
        }
    }
    return -1;
}

std::vector<DiskEntry> DiskEnumeration::listDisks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    refresh();
    std::vector<DiskEntry> out;
    for (const auto &k : known_) {
        out.push_back({k.number, "/dev/" + k.name, k.sizeBytes});
    }
    return out;
}

namespace {

// The last mount on "/", the one in effect; null when there is none.
const Mount *rootMount(const std::vector<Mount> &mounts)
{
    const Mount *root = nullptr;
    for (const auto &m : mounts) {
        if (m.mountPoint == "/") {
            root = &m;
        }
    }
    return root;
}

// The sysfs folder of the block device that a mount stands on: by its device number, else (a
// btrfs root reports an anonymous 0:n) by the kernel name of its /dev source.
std::string blockFolderOfMount(const std::string &sysRoot, const Mount &m)
{
    std::string dir = resolved(sysRoot + "/dev/block/" + m.majorMinor);
    if (dir.empty() && startsWith(m.source, "/dev/")) {
        dir = resolved(sysRoot + "/class/block/" + baseName(m.source));
    }
    return dir;
}

// The whole disks under a block device: a partition's disk, or the disks below dm and md. A
// partition lies in its parent's folder, which may itself be an md array (md126p1).
void disksUnder(const std::string &dir, int depth, std::vector<std::string> &out)
{
    if (dir.empty() || depth > kMaxStackDepth) {
        return;
    }
    if (exists(dir + "/partition")) {
        disksUnder(dirName(dir), depth + 1, out);
        return;
    }
    const auto slaves = entriesOf(dir + "/slaves");
    if (slaves.empty()) {
        out.push_back(baseName(dir));
        return;
    }
    for (const auto &s : slaves) {
        disksUnder(resolved(dir + "/slaves/" + s), depth + 1, out);
    }
}

} // namespace

int DiskEnumeration::systemDisk(int *number)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Mount> mounts;
    // Without the root file system there is no system directory to find the disk of; the error line
    // is the one every platform gives for that, the detail goes to the trace.
    if (!readMounts(src_.mountInfo, mounts)) {
        log_trace("cannot read the mount table %s: %s", src_.mountInfo.c_str(), std::strerror(errno));
        log_error("GetSystemDirectory Error,Can't find System logic!");
        return ERR_NOT_SUPPORTED;
    }
    const Mount *root = rootMount(mounts);
    if (root == nullptr) {
        log_trace("the mount table %s has no root file system", src_.mountInfo.c_str());
        log_error("GetSystemDirectory Error,Can't find System logic!");
        return ERR_NOT_SUPPORTED;
    }
    refresh();
    std::vector<std::string> disks;
    disksUnder(blockFolderOfMount(src_.sysRoot, *root), 0, disks);
    *number = -1;
    for (const auto &d : disks) {
        const int n = numberOf(d);
        if (n >= 0) {
            *number = n;
            break;
        }
    }
    log_trace("system disk: %d", *number);
    return ST_OK;
}

int DiskEnumeration::volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    std::vector<Mount> mounts;
    if (!readMounts(src_.mountInfo, mounts)) {
        log_error("Get Logical Drives Fail!! LastError: %ld", static_cast<long>(errno));
        return ERR_LOGICAL_DRIVES;
    }
    refresh();
    const std::string disk = nameOf(diskNumber);
    if (disk.empty()) {
        return ST_OK;
    }
    for (const auto &m : mounts) {
        // A volume is whatever mounted block device lies on the disk: the whole disk, one of its
        // partitions, or a dm or md device stacked on them (LUKS, LVM, RAID), which is a volume of
        // every disk below it.
        const std::string dir = blockFolderOfMount(src_.sysRoot, m);
        std::vector<std::string> below;
        disksUnder(dir, 0, below);
        if (std::find(below.begin(), below.end(), disk) == below.end()) {
            continue;
        }
        const std::string device = baseName(dir);
        const bool listed = std::any_of(out.begin(), out.end(), [&](const VolumeEntry &v) { return v.name == device; });
        if (listed) {
            continue; // a bind mount or a second mount of the same device: the first one counts
        }
        VolumeEntry v;
        v.name = device;
        v.mountPoint = m.mountPoint;
        struct statvfs st;
        if (::statvfs(m.mountPoint.c_str(), &st) == 0) {
            v.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
            v.freeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
            v.availableBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        }
        out.push_back(v);
    }
    std::sort(out.begin(), out.end(),
              [](const VolumeEntry &a, const VolumeEntry &b) { return naturalLess(a.name, b.name); });
    return ST_OK;
}

StorageBus DiskEnumeration::busOfDevicePath(const std::string &path)
{
    bool nvme = false, ata = false;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Every USB device lies below a root hub named usb<n>; a bridge's disk is USB whatever it
        // carries.
        if (startsWith(part, "usb") && allDigits(part, 3, part.size())) {
            return StorageBus::Usb;
        }
        if (part == "nvme" || part == "nvme-subsystem") {
            nvme = true;
        }
        if (startsWith(part, "ata") && allDigits(part, 3, part.size())) {
            ata = true;
        }
    }
    if (nvme) {
        return StorageBus::Nvme;
    }
    return ata ? StorageBus::Sata : StorageBus::Other;
}

int DiskEnumeration::storageBus(const char *path, StorageBus *bus, int *osError)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *osError = errno;
        return ERR_OPEN;
    }
    struct stat st;
    const int statResult = ::fstat(fd, &st);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0) {
        *osError = statError;
        return ERR_IOCTL;
    }
    if (!S_ISBLK(st.st_mode)) {
        *osError = ENOTBLK;
        return ERR_IOCTL;
    }
    const std::string devNumber = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    const std::string dir = resolved(src_.sysRoot + "/dev/block/" + devNumber);
    if (dir.empty()) {
        *osError = errno != 0 ? errno : ENODEV;
        return ERR_IOCTL;
    }
    *bus = busOfDevicePath(dir);
    return ST_OK;
}

namespace {

// The rank of a by-id link's kind: the lower, the more a person recognises the drive by it.
int byIdRank(const std::string &name)
{
    const char *const kinds[] = {"nvme-eui.", "nvme-nvme.", "wwn-"};
    for (std::size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        if (startsWith(name, kinds[i])) {
            return 1 + static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace

std::string DiskEnumeration::stableName(const std::string &devicePath)
{
    const std::string device = resolved(devicePath);
    if (device.empty()) {
        return {};
    }
    std::string best;
    const auto key = [](const std::string &n) { return std::make_tuple(byIdRank(n), n.size(), n); };
    for (const std::string &name : entriesOf(src_.byIdDir)) {
        if (resolved(src_.byIdDir + "/" + name) == device && (best.empty() || key(name) < key(best))) {
            best = name;
        }
    }
    return best.empty() ? std::string() : src_.byIdDir + "/" + best;
}

int DiskEnumeration::pcieLinkWidth(int diskNumber)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refresh();
    const std::string disk = nameOf(diskNumber);
    if (!startsWith(disk, "nvme")) {
        return 0;
    }
    // The namespace's device link names its controller; with native multipath it names the
    // subsystem instead, and the controller follows from the name (nvme<c>n<n>).
    std::string controller = baseName(resolved(src_.sysRoot + "/block/" + disk + "/device"));
    if (!startsWith(controller, "nvme") || !allDigits(controller, 4, controller.size())) {
        controller = disk.substr(0, disk.find('n', 4));
    }
    std::string width;
    if (!readFirstLine(src_.sysRoot + "/class/nvme/" + controller + "/device/current_link_width", width)) {
        return 0;
    }
    return std::atoi(width.c_str());
}

int DiskEnumeration::systemPartition(int *number)
{
    std::vector<Mount> mounts;
    if (!readMounts(src_.mountInfo, mounts)) {
        return ERR_NOT_SUPPORTED;
    }
    const Mount *root = rootMount(mounts);
    if (root == nullptr) {
        return ERR_NOT_SUPPORTED;
    }
    const std::string dir = blockFolderOfMount(src_.sysRoot, *root);
    std::string partition;
    if (dir.empty() || !readFirstLine(dir + "/partition", partition)) {
        log_trace("the root file system is not a partition");
        return ERR_NOT_SUPPORTED;
    }
    *number = std::atoi(partition.c_str());
    return *number > 0 ? ST_OK : ERR_NOT_SUPPORTED;
}

std::string DiskEnumeration::busyPartition(const std::string &diskPath)
{
    const std::string disk = baseName(diskPath);
    std::vector<Mount> mounts;
    readMounts(src_.mountInfo, mounts);
    std::vector<std::string> partitions;
    for (const auto &name : entriesOf(src_.sysRoot + "/block/" + disk)) {
        if (exists(src_.sysRoot + "/block/" + disk + "/" + name + "/partition")) {
            partitions.push_back(name);
        }
    }
    std::sort(partitions.begin(), partitions.end(), naturalLess);
    for (const auto &m : mounts) {
        const std::string dir = blockFolderOfMount(src_.sysRoot, m);
        for (const auto &p : partitions) {
            if (baseName(dir) == p) {
                return p;
            }
        }
    }
    // Swap areas by device path, after the header line.
    std::string swaps;
    readText(src_.swaps, swaps);
    const std::vector<std::string> swapLines = linesOf(swaps);
    for (std::size_t i = 1; i < swapLines.size(); ++i) {
        const std::string &line = swapLines[i];
        const std::string name = baseName(line.substr(0, line.find_first_of(" \t")));
        if (std::find(partitions.begin(), partitions.end(), name) != partitions.end()) {
            return name;
        }
    }
    for (const auto &p : partitions) {
        if (!entriesOf(src_.sysRoot + "/block/" + disk + "/" + p + "/holders").empty()) {
            return p;
        }
    }
    return {};
}

namespace {

// What a disk is: its device number, and the names the drive reports for itself.
struct DiskIdentity {
    bool block = false;
    dev_t device = 0; // st_rdev for a block device, st_dev for a file
    ino_t inode = 0;
    std::string wwid;
    std::string modelSerial;
};

// The unit serial number page (VPD 80h) of a SCSI device: its text from byte 4 on.
std::string vpdSerial(const std::string &file)
{
    std::string page;
    readText(file, page);
    if (page.size() < 4) {
        return {};
    }
    const size_t len =
        std::min<size_t>(page.size() - 4, (static_cast<uint8_t>(page[2]) << 8) | static_cast<uint8_t>(page[3]));
    std::string serial = page.substr(4, len);
    while (!serial.empty() && (serial.back() == ' ' || serial.back() == '\0')) {
        serial.pop_back();
    }
    const size_t first = serial.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : serial.substr(first);
}

bool identityOf(const std::string &sysRoot, const std::string &path, DiskIdentity &id, int *osError)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        *osError = errno;
        return false;
    }
    id.block = S_ISBLK(st.st_mode);
    id.device = id.block ? st.st_rdev : st.st_dev;
    id.inode = st.st_ino;
    if (!id.block) {
        return true;
    }
    const std::string dir =
        sysRoot + "/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    if (!readFirstLine(dir + "/wwid", id.wwid)) {
        readFirstLine(dir + "/device/wwid", id.wwid);
    }
    std::string model;
    std::string serial;
    readFirstLine(dir + "/device/model", model);
    if (!readFirstLine(dir + "/device/serial", serial) || serial.empty()) {
        serial = vpdSerial(dir + "/device/vpd_pg80");
    }
    if (!serial.empty()) {
        id.modelSerial = model + "\n" + serial;
    }
    return true;
}

} // namespace

int DiskEnumeration::sameDisk(const std::string &first, const std::string &second, bool *same, int *osError)
{
    DiskIdentity a;
    DiskIdentity b;
    if (!identityOf(src_.sysRoot, first, a, osError) || !identityOf(src_.sysRoot, second, b, osError)) {
        return ERR_OPEN;
    }
    const bool sameNode = a.block == b.block && a.device == b.device && (a.block || a.inode == b.inode);
    const bool sameWwid = !a.wwid.empty() && a.wwid == b.wwid;
    const bool sameSerial = !a.modelSerial.empty() && a.modelSerial == b.modelSerial;
    *same = sameNode || sameWwid || sameSerial;
    return ST_OK;
}

namespace {

// The block device a controller's folder entry stands for: a namespace nvme<s>n<n> itself, and for a
// multipath node nvme<s>c<c>n<n> its head nvme<s>n<n>; empty for any other entry.
std::string namespaceOfEntry(const std::string &entry)
{
    if (!startsWith(entry, "nvme")) {
        return {};
    }
    const auto c = entry.find('c', 4);
    if (c != std::string::npos) {
        const auto n = entry.find('n', c + 1);
        if (n == std::string::npos || !allDigits(entry, 4, c) || !allDigits(entry, c + 1, n) ||
            !allDigits(entry, n + 1, entry.size())) {
            return {};
        }
        return entry.substr(0, c) + entry.substr(n);
    }
    return isDriveName(entry) ? entry : std::string();
}

} // namespace

// A controller's namespaces are the block devices in its class/nvme folder: what a sanitize sent
// through one of them reaches.
int DiskEnumeration::sameController(const std::string &first, const std::string &second, bool *same, int *)
{
    const std::string a = baseName(first);
    const std::string b = baseName(second);
    *same = false;
    if (!startsWith(a, "nvme") || !isDriveName(a) || !startsWith(b, "nvme") || !isDriveName(b)) {
        return ST_OK;
    }
    if (a == b) {
        *same = true;
        return ST_OK;
    }
    for (const auto &controller : entriesOf(src_.sysRoot + "/class/nvme")) {
        bool hasA = false;
        bool hasB = false;
        for (const auto &entry : entriesOf(src_.sysRoot + "/class/nvme/" + controller)) {
            const std::string ns = namespaceOfEntry(entry);
            hasA = hasA || ns == a;
            hasB = hasB || ns == b;
        }
        if (hasA && hasB) {
            *same = true;
            break;
        }
    }
    return ST_OK;
}

DiskEnumeration &systemEnumeration()
{
    static DiskEnumeration instance;
    return instance;
}

} // namespace ostra::linuxdev
