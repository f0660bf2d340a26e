// SPDX-License-Identifier: GPL-3.0-or-later
// A clone that copies only the sectors the file systems use, on lab drives whose partitions the
// file systems' own tools made and filled (mke2fs -d, mtools, ntfs-3g's tools; nothing is
// mounted): each file system on the target passes its own checker and gives back every file, the
// target's sectors without data are holes of its image, and a damaged file system is copied whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "clone.h"
#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "platform/sim/lab.h"
#include "used_sectors.h"

namespace migration = core::migration;
using migration::FsKind;
using migration::Range;

namespace {

// Builds a sparse image of seven partitions, clones it through the lab backend and compares the
// target with what went in. SetUp lays out the partitions, makes the source, fills the target with
// random bytes and then sets a backend that offers them as drives 0 and 1. A test may change the
// source image in place before planClone, whose plan runClone then carries out. The order of parts
// is the order of the partition table, so parts[i] is partition i + 1 and the tests rely on fixed
// indices. The last test checks the range arithmetic alone, without the fixture.
constexpr uint64_t kMiB = 1u << 20;
// The partitions take 98 MiB and start 1 MiB in, so they end at 99 MiB; the 5 MiB left over hold
// the backup GPT at the end of the disk.
constexpr uint64_t kDiskBytes = 104 * kMiB;

// Runs a tool with its arguments (no shell), its output kept in out; its exit status, or -1.
int run(const std::vector<std::string> &argv, std::string *out = nullptr)
{
    std::string program;
    for (const char *dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        if (::access((std::string(dir) + "/" + argv[0]).c_str(), X_OK) == 0) {
            program = std::string(dir) + "/" + argv[0];
            break;
        }
    }
    if (program.empty()) {
        ADD_FAILURE() << argv[0] << " is not installed (scripts/setup --tests installs it)";
        return -1;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(pipeFds[0]);
        // execv wants a null-terminated array of pointers; these point into argv's own strings,
        // which stay alive in the child until the new program replaces it.
        std::vector<char *> args;
        for (const std::string &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buf[65536];
    ssize_t n = 0;
    // Reads to end of file before waiting for the child: a tool that prints more than the pipe
    // holds would block on its write, and waiting for it first would never end. End of file comes
    // only because the parent has closed its own write end.
    while ((n = ::read(pipeFds[0], buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out != nullptr) {
        *out = std::move(text);
    }
    // A tool ended by a signal has no exit status and gives -1; one that could not be executed
    // gives the child's 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fixed seed makes the bytes the same on each run, and different seeds keep the files, the old
// target bytes and the unknown partition distinct from one another.
std::string randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char &c : s) {
        c = static_cast<char>(gen());
    }
    return s;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes [offset, offset + len) of one file into another, with holes where the first has zeros.
void copyRange(const std::string &from, uint64_t offset, uint64_t len, const std::string &to, uint64_t at)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    // Opened without O_TRUNC, so what lies outside the range stays: makeSource copies partitions
    // into an image that already holds its partition table.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    std::vector<char> buf(kMiB);
    for (uint64_t done = 0; done < len;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), len - done));
        ASSERT_EQ(::pread(in, buf.data(), n, static_cast<off_t>(offset + done)), static_cast<ssize_t>(n));
        // A chunk of zeros is skipped, not written, so whatever the destination held there
        // remains. The destination range must therefore be new or still zero. The test is per
        // chunk of up to 1 MiB: one byte that is not zero writes the whole chunk.
        if (std::any_of(buf.begin(), buf.begin() + static_cast<long>(n), [](char c) { return c != 0; })) {
            ASSERT_EQ(::pwrite(out, buf.data(), n, static_cast<off_t>(at + done)), static_cast<ssize_t>(n));
        }
        done += n;
    }
    // Skipped zeros at the end would leave the file too short, so it is extended to the end of the
    // range, but never cut. The 16 MiB ext4 copied to 1 MiB ends at 17 MiB and the source image
    // keeps its 104 MiB.
    ASSERT_EQ(::ftruncate(out, static_cast<off_t>(std::max<uint64_t>(at + len, std::filesystem::file_size(to)))), 0);
    ::close(in);
    ::close(out);
}

struct Part {
    const char *name;
    FsKind kind;
    uint64_t mib;
    uint64_t start = 0; // sectors, worked out by the fixture
    uint64_t sectors = 0;
};

// Files put into each file system and read back from the target's copy of it.
struct File {
    std::string name;
    std::string bytes;
};

// Each test gets its own directory, images and backend, so it may damage its source freely. A
// fatal failure in a helper returns only from that helper, but gtest then skips the test body if
// it happened during SetUp.
class CloneUsed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(lab.dir().empty());
        source = lab.path("src.img");
        target = lab.path("dst.img");
        // big.bin fills exactly 1400 sectors, while odd.bin is 241 full sectors and 65 bytes, so
        // its last sector is only partly used.
        files = {{"small.txt", "a few bytes\n"},
                 {"big.bin", randomBytes(700 * 1024, 7)},
                 {"odd.bin", randomBytes(123457, 11)}};
        // Sectors of 512 bytes: ext4 starts at 2048 and takes 16 MiB, 32768 sectors, so the FAT32
        // starts at 34816. This must come before makeSource, which writes these positions into the
        // partition table.
        uint64_t next = 2048;
        for (Part &p : parts) {
            p.start = next;
            p.sectors = p.mib * kMiB / 512;
            next += p.sectors;
        }
        makeSource();
        // The target starts full of old bytes, as a used drive does.
        writeFile(target, randomBytes(kDiskBytes, 3));
        // The drive numbers and sizes here have to agree with those that request() gives.
        const std::string json =
            R"({"drives":[{"number":0,"bus":"other","image":"src.img","sizeBytes":)" + std::to_string(kDiskBytes) +
            R"(},{"number":1,"bus":"other","image":"dst.img","sizeBytes":)" + std::to_string(kDiskBytes) + "}]}";
        ostra::setBackendForTesting(ostra::makeLabBackend(lab.write("lab.json", json).c_str()));
    }
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    // These single-partition images stay in the lab directory after makeSource, so a test can run
    // a tool on one and carry the change over to the disk image.
    std::string partFile(const Part &p) const { return lab.path(std::string(p.name) + ".part"); }

    // Puts the files in the root directory, whereas mke2fs places them under /dir; fileFrom uses
    // the same paths to read them back.
    void putFiles(const Part &p)
    {
        const std::string image = partFile(p);
        for (const File &f : files) {
            const std::string local = lab.path("in-" + f.name);
            writeFile(local, f.bytes);
            if (p.kind == FsKind::Ntfs) {
                ASSERT_EQ(run({"ntfscp", "-f", image, local, "/" + f.name}), 0);
            } else {
                ASSERT_EQ(run({"mcopy", "-i", image, local, "::/" + f.name}), 0);
            }
        }
    }

    void makeSource()
    {
        // One line for each part in order, which is what gives parts[i] the partition number i +
        // 1.
        std::string table = "label: gpt\n";
        for (const Part &p : parts) {
            table += "start=" + std::to_string(p.start) + ", size=" + std::to_string(p.sectors) + "\n";
        }
        writeFile(lab.path("table"), table);
        // Growing an empty file gives a sparse image that reads as zeros, which copyRange needs of
        // its destination.
        ASSERT_EQ(::truncate(writeFileEmpty(source).c_str(), static_cast<off_t>(kDiskBytes)), 0);
        // sfdisk reads its script from standard input: given here as a file.
        ASSERT_EQ(runWithInput({"sfdisk", "-q", source}, lab.path("table")), 0);
        const std::string tree = lab.path("tree");
        std::filesystem::create_directories(tree + "/dir");
        for (const File &f : files) {
            writeFile(tree + "/dir/" + f.name, f.bytes);
        }
        for (const Part &p : parts) {
            const std::string image = partFile(p);
            ASSERT_EQ(::truncate(writeFileEmpty(image).c_str(), static_cast<off_t>(p.mib * kMiB)), 0);
            switch (p.kind) {
            case FsKind::Ext:
                ASSERT_EQ(run({"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree, image}), 0);
                break;
            case FsKind::Fat32:
                // One sector per cluster keeps the count above the 65525 clusters that FAT32
                // needs: 40 MiB has 81920 sectors, and two sectors per cluster would give fewer
                // than 41000.
                ASSERT_EQ(run({"mkfs.vfat", "-F", "32", "-s", "1", image}), 0);
                putFiles(p);
                break;
            case FsKind::Fat16:
                ASSERT_EQ(run({"mkfs.vfat", "-F", "16", image}), 0);
                putFiles(p);
                break;
            case FsKind::Fat12:
                ASSERT_EQ(run({"mkfs.vfat", "-F", "12", image}), 0);
                putFiles(p);
                break;
            case FsKind::Ntfs:
                // The cluster size is fixed at 4096 because the damage test multiplies the $MFT's
                // cluster number by it.
                ASSERT_EQ(run({"mkntfs", "-F", "-f", "-q", "-s", "512", "-c", "4096", image}), 0);
                putFiles(p);
                break;
            case FsKind::Swap:
                ASSERT_EQ(run({"mkswap", image}), 0);
                break;
            case FsKind::Unknown:
                writeFile(image, randomBytes(p.mib * kMiB, 5));
                break;
            }
            copyRange(image, 0, p.mib * kMiB, source, p.start * 512);
        }
    }

    static std::string writeFileEmpty(const std::string &path)
    {
        writeFile(path, "");
        return path;
    }

    // The child that run() forks inherits standard input, so the test's own is pointed at the file
    // for the call and put back afterwards from the saved duplicate.
    static int runWithInput(const std::vector<std::string> &argv, const std::string &input)
    {
        const int saved = ::dup(STDIN_FILENO);
        const int in = ::open(input.c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        const int status = run(argv);
        ::dup2(saved, STDIN_FILENO);
        ::close(in);
        ::close(saved);
        return status;
    }

    migration::CloneRequest request(bool verify) const
    {
        migration::CloneRequest r;
        r.mode = migration::Mode::WholeDisk;
        r.source.number = 0;
        r.source.path = "\\\\.\\PHYSICALDRIVE0";
        r.source.size = kDiskBytes;
        r.target.number = 1;
        r.target.path = "\\\\.\\PHYSICALDRIVE1";
        r.target.size = kDiskBytes;
        // Matches neither lab drive, so neither source nor target counts as the system disk.
        r.systemDiskNumber = -1;
        r.verify = verify;
        return r;
    }

    // The file as the file system's own tool reads it from a copy of one partition of an image.
    std::string fileFrom(const std::string &image, const Part &p, const std::string &name)
    {
        const std::string copy = lab.path(std::string("out-") + p.name);
        // The copy's name is the same for each file of a partition. An old copy has to go first,
        // as copyRange would leave its bytes wherever the new range has zeros.
        std::filesystem::remove(copy);
        copyRange(image, p.start * 512, p.sectors * 512, copy, 0);
        std::string out;
        switch (p.kind) {
        case FsKind::Ext:
            EXPECT_EQ(run({"debugfs", "-R", "cat /dir/" + name, copy}, &out), 0);
            break;
        case FsKind::Ntfs:
            EXPECT_EQ(run({"ntfscat", copy, "/" + name}, &out), 0);
            break;
        // Stands for the three FAT kinds; the callers ask for no file from the swap or the unknown
        // partition.
        default:
            EXPECT_EQ(run({"mtype", "-i", copy, "::/" + name}, &out), 0);
            break;
        }
        return out;
    }

    std::string bytesOf(const std::string &image, uint64_t sector, uint64_t sectors)
    {
        // Zeroed beforehand, so sectors past the end of a shorter image come back as zeros.
        std::string bytes(sectors * 512, '\0');
        std::ifstream in(image, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(sector * 512));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    ostra::testing::TempLab lab;
    std::string source;
    std::string target;
    std::vector<File> files;
    // Tests refer to these by index (2 is the FAT16, 5 the swap, 6 the unknown one), so a new
    // entry belongs at the end. The sizes must fit in kDiskBytes along with the first MiB and the
    // backup table.
    std::vector<Part> parts = {{"ext4", FsKind::Ext, 16},    {"fat32", FsKind::Fat32, 40}, {"fat16", FsKind::Fat16, 16},
                               {"fat12", FsKind::Fat12, 4},  {"ntfs", FsKind::Ntfs, 16},   {"swap", FsKind::Swap, 4},
                               {"other", FsKind::Unknown, 2}};
};

} // namespace

TEST_F(CloneUsed, eachFileSystemIsCopiedByItsUsedSectorsAndComesOutCleanWithEveryFile)
{
    const migration::CloneRequest r = request(true);
    migration::ClonePlan plan;
    std::string detail;
    ASSERT_EQ(migration::planClone(r, plan, &detail), migration::Refusal::None) << detail;
    ASSERT_EQ(plan.partitions.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const migration::PartitionPlan &p = plan.partitions[i];
        EXPECT_EQ(p.kind, parts[i].kind) << parts[i].name;
        EXPECT_FALSE(p.fellBack) << parts[i].name << ": " << p.why;
        if (parts[i].kind == FsKind::Unknown) {
            // A partition of no known kind counts as used in full, yet this is not a fallback:
            // fellBack stays false for it.
            EXPECT_EQ(p.usedSectors, parts[i].sectors);
        } else {
            EXPECT_LT(p.usedSectors, parts[i].sectors / 2) << parts[i].name;
        }
    }
    // 8 sectors of 512 bytes are one page of 4096.
    EXPECT_EQ(plan.partitions[5].usedSectors, 8u) << "swap: its header page";

    core::AbortFlag abort;
    const migration::CloneResult result = migration::runClone(r, plan, {}, abort);
    ASSERT_EQ(result.outcome, migration::CloneOutcome::Cloned) << migration::outcomeText(result);
    // ext4, three FATs and NTFS, each clean by its own checker.
    ASSERT_EQ(result.checks.size(), 5u) << migration::outcomeText(result);
    for (const migration::FsCheck &c : result.checks) {
        EXPECT_TRUE(c.clean) << c.number << " " << c.checker << ": " << c.detail;
    }
    EXPECT_NE(migration::outcomeText(result).find("partition 1 (ext): clean"), std::string::npos);

    for (const Part &p : parts) {
        if (p.kind == FsKind::Swap || p.kind == FsKind::Unknown) {
            continue;
        }
        for (const File &f : files) {
            // Compared inside EXPECT_TRUE so that a mismatch prints the names and not 700 KiB of
            // binary data.
            EXPECT_TRUE(fileFrom(target, p, f.name) == f.bytes) << p.name << ": " << f.name;
        }
    }
    EXPECT_EQ(bytesOf(target, parts[5].start, 8), bytesOf(source, parts[5].start, 8)) << "swap header";
    EXPECT_EQ(bytesOf(target, parts[6].start, parts[6].sectors), bytesOf(source, parts[6].start, parts[6].sectors));

    // What was not copied was discarded: the lab punched a hole for each range, and they read zero.
    std::vector<ostra::lab::MediaEvent> events;
    ASSERT_TRUE(ostra::lab::takeMediaEvents(1, events));
    std::vector<Range> holes;
    uint64_t written = 0;
    for (const auto &e : events) {
        if (e.kind == ostra::lab::MediaEvent::Discard) {
            // A Range includes its last sector, hence the - 1: 8 sectors from 100 are 100 to 107.
            holes.push_back({e.firstSector, e.firstSector + e.sectors - 1});
        } else if (e.kind == ostra::lab::MediaEvent::Write) {
            written += e.sectors;
        }
    }
    EXPECT_EQ(holes.size(), plan.discard.size());
    EXPECT_EQ(migration::rangeSectors(holes), result.discardedSectors);
    EXPECT_EQ(result.discardedSectors, migration::rangeSectors(plan.discard));
    // The disk has 212992 sectors: more than 106496 must be discarded, and fewer than 53248
    // written.
    EXPECT_GT(result.discardedSectors, kDiskBytes / 512 / 2);
    EXPECT_LT(written, kDiskBytes / 512 / 4) << "only the used sectors (and the tables) are written";
    // SetUp filled the target with random bytes, so zeros here show that the old contents are
    // gone.
    EXPECT_EQ(bytesOf(target, holes.back().start, holes.back().end - holes.back().start + 1),
              std::string((holes.back().end - holes.back().start + 1) * 512, '\0'));
}

// A file system that announces itself but cannot be read as sound is copied sector by sector, and
// the plan says so.
TEST_F(CloneUsed, aDamagedFileSystemIsCopiedWhole)
{
    // Offsets count from the start of the partition, and the image is opened without truncation so
    // that only the given bytes change.
    const auto spoil = [&](const Part &p, uint64_t offset, const std::string &bytes) {
        const int fd = ::open(source.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(p.start * 512 + offset)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    const std::string ntfsBoot = bytesOf(source, parts[4].start, 1);
    uint64_t mftLcn = 0;
    // An NTFS boot sector holds the $MFT's first cluster as a 64-bit little-endian number at 0x30.
    // The copy takes it in the host's byte order, so it relies on a little-endian machine.
    std::memcpy(&mftLcn, ntfsBoot.data() + 0x30, sizeof(mftLcn));
    // The superblock starts 1024 bytes into the partition and is 1024 long, its checksum being the
    // last four bytes; changing only these leaves its other fields readable.
    spoil(parts[0], 1024 + 1020, std::string(4, '\x5A'));      // ext4: its superblock's checksum
    // Relies on the 32 reserved sectors that mkfs.vfat gives a FAT32 by default; the first table
    // follows them, and its first entry is four bytes long.
    spoil(parts[1], 32 * 512, std::string(4, '\x00'));         // FAT32: the table's media entry
    spoil(parts[4], mftLcn * 4096, std::string(1024, '\x11')); // NTFS: the $MFT's first records
    spoil(parts[3], 37, std::string(1, '\x01'));               // FAT12: marked in use in its boot sector
    ostra::setBackendForTesting(ostra::makeLabBackend(lab.path("lab.json").c_str()));

    migration::ClonePlan plan;
    std::string detail;
    ASSERT_EQ(migration::planClone(request(false), plan, &detail), migration::Refusal::None) << detail;
    for (const size_t i : {0, 1, 3, 4}) {
        const migration::PartitionPlan &p = plan.partitions[i];
        EXPECT_EQ(p.kind, parts[i].kind) << parts[i].name;
        EXPECT_TRUE(p.fellBack) << parts[i].name;
        EXPECT_FALSE(p.why.empty()) << parts[i].name;
        EXPECT_EQ(p.usedSectors, parts[i].sectors) << parts[i].name;
        // The count alone could be right with the wrong sectors: nothing of the partition may
        // remain once the planned extents are taken away.
        EXPECT_EQ(migration::subtractRanges({p.sectors}, plan.extents).size(), 0u) << parts[i].name;
    }
    EXPECT_FALSE(plan.partitions[2].fellBack) << "the sound FAT16 beside them";
}

// An ext4 whose journal needs recovery (as a mounted one always does) may have handed out blocks
// that its bitmaps on disk do not show yet: copied whole.
TEST_F(CloneUsed, anExtFileSystemWhoseJournalNeedsRecoveryIsCopiedWhole)
{
    const Part &ext = parts[0];
    const std::string image = partFile(ext);
    ASSERT_EQ(run({"debugfs", "-w", "-R", "feature needs_recovery", image}), 0);
    // Only the superblock changed: its sector goes back into the disk image.
    const std::string superblock = bytesOf(image, 2, 2);
    const int fd = ::open(source.c_str(), O_WRONLY);
    // The superblock's 1024 bytes are sectors 2 and 3 of the partition, so on the disk they start
    // at sector 2050.
    ASSERT_EQ(::pwrite(fd, superblock.data(), superblock.size(), static_cast<off_t>((ext.start + 2) * 512)),
              static_cast<ssize_t>(superblock.size()));
    ::close(fd);

    migration::ClonePlan plan;
    std::string detail;
    ASSERT_EQ(migration::planClone(request(false), plan, &detail), migration::Refusal::None) << detail;
    EXPECT_TRUE(plan.partitions[0].fellBack);
    // The reason is checked as well, since a damaged superblock would also make the plan fall
    // back.
    EXPECT_NE(plan.partitions[0].why.find("needs recovery"), std::string::npos) << plan.partitions[0].why;
    EXPECT_EQ(plan.partitions[0].usedSectors, ext.sectors);
}

// A file system whose checker finds it not clean on the target (here: a cluster the FAT marks in
// use that no file holds, as the source had it) makes the clone no success, and the result names
// it beside the clean ones.
TEST_F(CloneUsed, aFileSystemNotCleanOnTheTargetFailsTheCloneAndIsNamed)
{
    const Part &fat16 = parts[2];
    const std::string boot = bytesOf(source, fat16.start, 1);
    // Bytes 14 and 15 hold the number of reserved sectors, low byte first: 04 00 is 4. The casts
    // matter where char is signed, as a byte from 0x80 up would otherwise turn negative and spoil
    // the result.
    const uint64_t reserved = static_cast<uint8_t>(boot[14]) | static_cast<uint8_t>(boot[15]) << 8;
    const int fd = ::open(source.c_str(), O_WRONLY);
    // The first FAT follows the reserved sectors and has two bytes per entry, so byte 2000 is the
    // entry of cluster 1000. 0xFFFF marks the end of a chain. The test counts on the files not
    // reaching that cluster.
    ASSERT_EQ(::pwrite(fd, "\xFF\xFF", 2, static_cast<off_t>((fat16.start + reserved) * 512 + 2 * 1000)), 2);
    ::close(fd);

    const migration::CloneRequest r = request(false);
    migration::ClonePlan plan;
    std::string detail;
    ASSERT_EQ(migration::planClone(r, plan, &detail), migration::Refusal::None) << detail;
    core::AbortFlag abort;
    const migration::CloneResult result = migration::runClone(r, plan, {}, abort);
    ASSERT_EQ(result.outcome, migration::CloneOutcome::NotClean) << migration::outcomeText(result);
    ASSERT_EQ(result.checks.size(), 5u);
    for (const migration::FsCheck &c : result.checks) {
        // True for each partition but number 3, the FAT16, so a failure beside it must not colour
        // the others' results.
        EXPECT_EQ(c.clean, c.number != 3) << c.number << " " << c.checker << ": " << c.detail;
    }
    const std::string text = migration::outcomeText(result);
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // text starts with these words.
    EXPECT_EQ(text.rfind("Migration failed", 0), 0u) << text;
    EXPECT_NE(text.find("partition 3 (vfat): not clean (fsck.fat -n: exit status 1"), std::string::npos) << text;
    EXPECT_NE(text.find("partition 1 (ext): clean"), std::string::npos) << text;
}

// Range arithmetic that decides what is copied and what is discarded: a sector lost here is a
// sector of data the target never gets.
TEST(UsedSectorRanges, mergeAndSubtract)
{
    // Both ends of a range belong to it. Taking 0-10 and 20-30 from 10-20 removes both shared ends
    // and leaves 11-19, and one range to subtract may cut two others: 5-24 shortens 0-9 to 0-4 and
    // 20-29 to 25-29.
    const struct {
        std::vector<Range> within;
        std::vector<Range> minus;
        std::vector<std::pair<uint64_t, uint64_t>> expected;
    } cases[] = {
        {{{0, 99}}, {}, {{0, 99}}},
        {{{0, 99}}, {{0, 99}}, {}},
        {{{0, 99}}, {{10, 19}, {50, 59}}, {{0, 9}, {20, 49}, {60, 99}}},
        {{{10, 20}}, {{0, 10}, {20, 30}}, {{11, 19}}},
        {{{0, 9}, {20, 29}}, {{5, 24}}, {{0, 4}, {25, 29}}},
        {{{5, 5}}, {{0, 4}, {6, 9}}, {{5, 5}}},
        {{{0, 99}}, {{200, 300}}, {{0, 99}}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<uint64_t, uint64_t>> got;
        for (const Range &r : migration::subtractRanges(c.within, c.minus)) {
            got.emplace_back(r.start, r.end);
        }
        EXPECT_EQ(got, c.expected);
    }
    // The input is unsorted on purpose. 0-9 and 10-12 only touch and still become 0-12, 20-29 and
    // 25-40 overlap and become 20-40, and 50 stays apart because 41-49 is missing.
    const std::vector<Range> merged = migration::mergedRanges({{20, 29}, {0, 9}, {10, 12}, {25, 40}, {50, 50}});
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const Range &r : merged) {
        got.emplace_back(r.start, r.end);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 12}, {20, 40}, {50, 50}}));
    got.clear();
    // Joins ranges across gaps of up to 10 sectors: 10-19 is exactly 10 and is bridged, as is the
    // single sector 30, but 41-59 is 19 and stays open. The result thus covers sectors that the
    // input did not.
    for (const Range &r : migration::coalescedRanges({{0, 9}, {20, 29}, {31, 40}, {60, 70}}, 10)) {
        got.emplace_back(r.start, r.end);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 40}, {60, 70}}));
}
