// SPDX-License-Identifier: GPL-3.0-or-later
// diskspd run as the benchmark engine runs it, and by hand, on temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one child run left behind; exitCode stays -1 unless the shell that ran it exited normally.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the whole file in binary. A file that cannot be opened gives an empty string, just like an
// empty file.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DiskspdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/diskspd-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (blockFd_ >= 0) {
            close(blockFd_);
        }
        if (!blockName_.empty()) {
            shm_unlink(blockName_.c_str());
        }
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A file of `mib` MiB, each byte `fill`, or random bytes when fill is negative.
    std::string makeFile(const char *name, int mib, int fill)
    {
        const std::string path = dir_ + "/" + name;
        std::vector<unsigned char> chunk(1 << 20);
        std::ofstream out(path, std::ios::binary);
        for (int m = 0; m < mib; ++m) {
            for (size_t i = 0; i < chunk.size(); ++i) {
                chunk[i] = static_cast<unsigned char>(fill >= 0 ? fill : std::rand());
            }
            out.write(reinterpret_cast<const char *>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        }
        // The stream is flushed and closed on return, so a child started afterwards sees the full
        // length.
        return path;
    }

    // The engine's result block for this process, new and zeroed; kept open here, since the child
    // removes its name.
    void createResultBlock()
    {
        char name[32];
        std::snprintf(name, sizeof name, "/Tarnwell%08X", static_cast<unsigned>(getpid()));
        blockName_ = name;
        if (blockFd_ >= 0) {
            close(blockFd_);
        }
        shm_unlink(name);
        blockFd_ = shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(blockFd_, 0);
        ASSERT_EQ(ftruncate(blockFd_, 16), 0);
    }

    void readResultBlock(double &latency, uint64_t &throughput)
    {
        unsigned char bytes[16];
        ASSERT_EQ(pread(blockFd_, bytes, 16, 0), 16);
        std::memcpy(&latency, bytes, 8);
        std::memcpy(&throughput, bytes + 8, 8);
    }

    bool blockNamed() const
    {
        const int fd = shm_open(blockName_.c_str(), O_RDONLY, 0);
        if (fd >= 0) {
            close(fd);
        }
        return fd >= 0;
    }

    // prefix: a command that runs the child ("timeout 10 ").
    Outcome run(const std::string &args, const std::string &prefix = std::string())
    {
        const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
        // The line goes through a shell, so args may carry redirections of their own, such as
        // "3<>file". system() waits for the shell, so both output files are complete when read
        // below.
        const int status = std::system((prefix + DISKSPD_BINARY + " " + args + " >" + out + " 2>" + err).c_str());
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = slurp(out);
        o.err = slurp(err);
        return o;
    }

    std::string dir_;
    std::string blockName_;
    int blockFd_ = -1;
};

// Exit status 2 stands for a refused command line; the tests below expect 1 when an accepted one
// cannot be carried out.
TEST_F(DiskspdTest, refusesWhatItDoesNotTakeWithAUsageLine)
{
    const std::string file = makeFile("f", 1, 0);
    // A valid -d1 follows each entry, so "-d0" must be refused as it is read, not by the final
    // value. In "-b1M -Z4K" each option is valid alone; the pair is wrong.
    const char *bad[] = {"-x",  "-b3K", "-b0", "-o0",   "-w101",     "-d0",      "-t0",
                         "-Sh", "-rr",  "-ab", "-A12x", "-b1M -Z4K", "--verbose"};
    for (const char *args : bad) {
        const Outcome o = run(std::string(args) + " -d1 " + file);
        EXPECT_EQ(o.exitCode, 2) << args;
        EXPECT_NE(o.err.find("usage: diskspd"), std::string::npos) << args;
        EXPECT_EQ(o.out, "") << args;
    }
    EXPECT_EQ(run("-d1").exitCode, 2); // no file
    EXPECT_EQ(run("-d1 " + file + " " + file).exitCode, 2);
}

TEST_F(DiskspdTest, helpDescribesEveryOption)
{
    const Outcome o = run("--help");
    EXPECT_EQ(o.exitCode, 0);
    for (const char *option : {"-b", "-o", "-t", "-W", "-d", "-S", "-w", "-r", "-Z", "-ag", "-L", "-A"}) {
        // The newline and two spaces tie the match to the start of a help line, so a mention in
        // running text does not count.
        EXPECT_NE(o.out.find(std::string("\n  ") + option), std::string::npos) << option;
    }
}

// The engine's four command lines, shortened to one second.
TEST_F(DiskspdTest, theEnginesFourRunsFillTheResultBlock)
{
    struct Case {
        const char *args;
        const char *summary;
        bool writes;
    };
    const Case cases[] = {
        {"-b1024K -o8 -t1 -W0 -S -w0 -ag -d1", "read sequential: ", false},
        {"-b4K -o32 -t1 -W0 -S -w0 -r -ag -d1", "read random: ", false},
        {"-b1024K -o8 -t1 -W0 -S -w100 -Z1024K -ag -d1", "write sequential: ", true},
        {"-b4K -o32 -t1 -W0 -S -w100 -r -Z4K -ag -d1", "write random: ", true},
    };
    const std::string file = makeFile("target", 16, 0);
    for (const Case &c : cases) {
        createResultBlock();
        const std::string before = slurp(file);
        const Outcome o = run(std::string(c.args) + " -A" + std::to_string(getpid()) + " -L " + file);
        ASSERT_EQ(o.exitCode, 0) << c.args << ": " << o.err;
        EXPECT_EQ(o.out.rfind(c.summary, 0), 0u) << o.out;
        EXPECT_NE(o.out.find("latency"), std::string::npos) << o.out;
        double latency = 0;
        uint64_t throughput = 0;
        readResultBlock(latency, throughput);
        // Both of us held the block: its name was gone with the run.
        EXPECT_FALSE(blockNamed()) << c.args;
        EXPECT_GT(throughput, 0u) << c.args;
        EXPECT_GT(latency, 0.0) << c.args;
        EXPECT_LT(latency, 10.0) << c.args; // seconds, not milli- or microseconds
        EXPECT_EQ(slurp(file) != before, c.writes) << c.args;
        EXPECT_EQ(slurp(file).size(), 16u << 20) << c.args;
    }
}

// Writes with -Z carry random data that never repeats (a deduplicating drive gains nothing); without
// -Z a fixed pattern.
TEST_F(DiskspdTest, writesCarryDataThatDoesNotRepeatOnlyWithZ)
{
    const std::string withZ = makeFile("z", 2, 0);
    ASSERT_EQ(run("-b1M -o1 -w100 -Z1M -S -d1 " + withZ).exitCode, 0);
    const std::string z = slurp(withZ);
    std::set<std::string> blocks;
    for (size_t at = 0; at < z.size(); at += 4096) {
        blocks.insert(z.substr(at, 4096));
    }
    // 2 MiB hold 512 pieces of 4 KiB, all of which must differ. Two pieces left at zero would also
    // collapse into one and fail.
    EXPECT_EQ(blocks.size(), z.size() / 4096) << "repeated 4 KiB blocks";
    const std::string firstBlock = z.substr(0, 1 << 20);
    size_t repeats = 0;
    for (size_t i = 1; i < 4096; ++i) {
        // Counts bytes equal to their predecessor or to the low byte of their index, which catches
        // constant and counting patterns. Random data gives about 2 in 256, some 32 of 4095, well
        // under the limit of 200.
        repeats += firstBlock[i] == firstBlock[i - 1] || firstBlock[i] == static_cast<char>(i) ? 1 : 0;
    }
    EXPECT_LT(repeats, 200u) << "not random";

    const std::string randomWrites = makeFile("r", 1, 0);
    ASSERT_EQ(run("-b4K -o32 -w100 -r -Z4K -S -d1 " + randomWrites).exitCode, 0);
    const std::string r = slurp(randomWrites);
    blocks.clear();
    size_t written = 0;
    for (size_t at = 0; at < r.size(); at += 4096) {
        const std::string block = r.substr(at, 4096);
        // Random offsets may miss some of the 256 blocks in the time given; those are still zero
        // and are left out.
        if (block != std::string(4096, '\0')) {
            ++written;
            blocks.insert(block);
        }
    }
    EXPECT_GT(written, 0u);
    EXPECT_EQ(blocks.size(), written) << "random writes repeat their 4 KiB";

    const std::string withoutZ = makeFile("p", 1, 0);
    ASSERT_EQ(run("-b64K -o2 -w100 -S -d1 " + withoutZ).exitCode, 0);
    const std::string p = slurp(withoutZ);
    for (size_t i = 0; i < p.size(); i += 4099) {
        // The pattern is the offset within the 64 KiB block, cut to its low byte: offset 4099 must
        // hold 3. The step of 4099 moves the expected value by 3 each time, whereas 4096 would
        // expect 0 everywhere.
        ASSERT_EQ(static_cast<unsigned char>(p[i]), static_cast<unsigned char>(i % 65536)) << i;
    }
}

TEST_F(DiskspdTest, aRunThatCannotReportFails)
{
    const std::string small = makeFile("small", 1, 1);
    const Outcome tooSmall = run("-b2M -d1 " + small);
    EXPECT_EQ(tooSmall.exitCode, 1);
    EXPECT_NE(tooSmall.err.find("smaller than one block"), std::string::npos) << tooSmall.err;

    const Outcome missing = run("-d1 " + dir_ + "/none");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;

    // -A names a process that created no result block: nobody would receive the figures, so nothing
    // is measured.
    const Outcome noBlock = run("-b64K -d1 -A4294967295 " + small);
    // 4294967295 is FFFFFFFF in hex, which gives the object name looked for below.
    EXPECT_EQ(noBlock.exitCode, 1);
    EXPECT_NE(noBlock.err.find("/TarnwellFFFFFFFF"), std::string::npos) << noBlock.err;
}

// Nothing but a regular file named directly: a FIFO must not hang the child, a link must not lead
// it elsewhere, a device node or folder is refused.
TEST_F(DiskspdTest, refusesWhatIsNotARegularFileNamedDirectly)
{
    const std::string file = makeFile("f", 1, 7);
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir_ + "/link";
    // The link leads to a regular file that is large enough, so the link itself is the only ground
    // for refusal.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const struct {
        const char *name;
        std::string path;
        const char *says;
    } cases[] = {
        {"FIFO", fifo, "not a regular file"},
        {"link", link, "symbolic link"},
        {"folder", dir_, "Is a directory"},
        {"device node", "/dev/null", "not a regular file"},
    };
    for (const auto &c : cases) {
        // A child that waits in open() for a FIFO writer is ended after 10 s (exit status 124).
        const Outcome o = run("-b4K -w100 -d1 " + c.path, "timeout 10 ");
        EXPECT_EQ(o.exitCode, 1) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
    }
    // The runs ask for writes only, so following the link would have replaced these bytes of 7.
    EXPECT_EQ(slurp(file), std::string(1 << 20, 7)) << "the link's target was written";
}

TEST_F(DiskspdTest, refusesBuffersThatDoNotFitInMemory)
{
    const std::string file = makeFile("f", 1, 0);
    // 1 GiB times 4096 times 64 is 256 TiB. The file is also smaller than one block, so the memory
    // message shows that memory is checked before that.
    const Outcome o = run("-b1G -o4096 -t64 -d1 " + file);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("MiB of memory available"), std::string::npos) << o.err;
}

// With --fd the child uses the descriptor it inherited and never opens the path it was given.
TEST_F(DiskspdTest, writesOnlyTheInheritedDescriptor)
{
    const std::string inherited = makeFile("inherited", 2, 0);
    const std::string named = makeFile("named", 2, 0);
    // The shell opens descriptor 3 for reading and writing without truncating, so the inherited
    // file keeps its 2 MiB of zeros until the child writes.
    const Outcome o = run("-b64K -o2 -w100 -Z64K -S -d1 --fd=3 " + named + " 3<>" + inherited);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(slurp(inherited), std::string(2 << 20, 0));
    EXPECT_EQ(slurp(named), std::string(2 << 20, 0));

    const Outcome readOnly = run("-b64K -w100 -d1 --fd=3 " + named + " 3<" + inherited);
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_NE(readOnly.err.find("not open for writing"), std::string::npos) << readOnly.err;
    // Trailing text after the number makes it a usage error, status 2, unlike the unsuitable
    // descriptor above.
    EXPECT_EQ(run("-b64K -d1 --fd=2x " + named).exitCode, 2);
}

} // namespace
