// SPDX-License-Identifier: GPL-3.0-or-later
// Mainboard, BIOS, processor and memory exports against a stand-in dmidecode (tests/fake-dmidecode),
// started under a scenario name through the library's internal tool-path hook.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

namespace fs = std::filesystem;
using ostra::hostinfo::setDmidecodePathForTesting;
using ostra::hostinfo::setDmidecodeTimeoutForTesting;

namespace {

class Smbios : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tarnwell-dmi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char *name :
             {"normal", "long", "failvendor", "emptyvendor", "failing", "hang", "grandchild", "hanggrandchild"}) {
            fs::create_symlink(FAKE_DMIDECODE, dir / name);
        }
    }
    void TearDown() override
    {
        setDmidecodePathForTesting("");
        setDmidecodeTimeoutForTesting(0);
        fs::remove_all(dir);
    }
    void use(const char *scenario) { setDmidecodePathForTesting((dir / scenario).string()); }

    fs::path dir;
};

template <typename Record> bool allZero(const Record &r)
{
    const auto *p = reinterpret_cast<const unsigned char *>(&r);
    for (std::size_t i = 0; i < sizeof(r); ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

std::size_t countOf(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

// The raw-text convention: every answer is copied with its line feeds, "Not Specified" included,
// and the fields the page fills stay zero because the record is cleared first.
TEST_F(Smbios, CopiesTheToolTextRawIntoClearedRecords)
{
    use("normal");

    BoardInfo board;
    std::memset(&board, 'x', sizeof(board));
    ASSERT_EQ(ostraapi_getboardinfo(&board), 0);
    EXPECT_STREQ(board.product, "TB-100 Test Board\n");
    EXPECT_STREQ(board.serial, "Not Specified\n");
    EXPECT_STREQ(board.version, "1.0\n");

    BiosInfo bios;
    std::memset(&bios, 'x', sizeof(bios));
    ASSERT_EQ(ostraapi_getbiosinfo(&bios), 0);
    EXPECT_STREQ(bios.version, "F12\n");
    EXPECT_STREQ(bios.releaseDate, "05/12/2023\n");
    EXPECT_STREQ(bios.vendor, "Example Firmware Inc.\n");
    EXPECT_EQ(bios.vendor[sizeof(bios.vendor) - 1], 0);

    CpuInfo cpu;
    std::memset(&cpu, 'x', sizeof(cpu));
    ASSERT_EQ(ostraapi_getcpuinfo(&cpu), 0);
    EXPECT_STREQ(cpu.version, "Example Octa Processor 3.4GHz\nExample Octa Processor 3.4GHz\n");
    EXPECT_STREQ(cpu.frequency, "3400 MHz\n3400 MHz\n");
    EXPECT_TRUE(allZero(cpu.coreCount));
    EXPECT_TRUE(allZero(cpu.threadCount));
    // Two processors: both sections stay in the dump; splitting is the page's work.
    EXPECT_EQ(countOf(cpu.dump, "\tCore Count: 8\n"), 2u);
    EXPECT_EQ(countOf(cpu.dump, "Processor Information\n"), 2u);

    MemInfo mem;
    std::memset(&mem, 'x', sizeof(mem));
    ASSERT_EQ(ostraapi_getmeminfo(&mem), 0);
    EXPECT_EQ(mem.count, 0);
    EXPECT_EQ(countOf(mem.dump, "Memory Device\n"), 2u);
    EXPECT_NE(std::strstr(mem.dump, "\tPart Number: EXM-16G-3200\n"), nullptr);
    EXPECT_TRUE(allZero(mem.modules));
}

// 20000 bytes of output: every field is cut to its size with the terminator kept, and the tool is
// not left blocked on a full pipe.
TEST_F(Smbios, CutsOutputLongerThanTheField)
{
    use("long");
    BoardInfo board;
    ASSERT_EQ(ostraapi_getboardinfo(&board), 0);
    EXPECT_EQ(std::strlen(board.product), sizeof(board.product) - 1);
    EXPECT_EQ(std::strncmp(board.product, "line 0 of a very long baseboard-", 31), 0);

    CpuInfo cpu;
    ASSERT_EQ(ostraapi_getcpuinfo(&cpu), 0);
    EXPECT_EQ(std::strlen(cpu.version), sizeof(cpu.version) - 1);
    EXPECT_EQ(std::strlen(cpu.frequency), sizeof(cpu.frequency) - 1);
    EXPECT_EQ(std::strlen(cpu.dump), sizeof(cpu.dump) - 1);

    MemInfo mem;
    std::memset(&mem, 'x', sizeof(mem));
    ASSERT_EQ(ostraapi_getmeminfo(&mem), 0);
    EXPECT_EQ(std::strlen(mem.dump), sizeof(mem.dump) - 1);
    EXPECT_TRUE(allZero(mem.modules));
}

// A failing last query: -2, the Part's lines, and the fields of the earlier queries stay filled.
TEST_F(Smbios, FailingVendorQueryKeepsTheFieldsAlreadyFilled)
{
    for (const char *scenario : {"failvendor", "emptyvendor"}) {
        SCOPED_TRACE(scenario);
        use(scenario);
        BiosInfo bios;
        std::memset(&bios, 'x', sizeof(bios));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ostraapi_getbiosinfo(&bios), ERR_NOT_SUPPORTED);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[--ZELWARNING--] readsize == 0\n\n[--ZELERR--] bios-vendor readfile error\n\n");
        EXPECT_STREQ(bios.version, "F12\n");
        EXPECT_STREQ(bios.releaseDate, "05/12/2023\n");
        EXPECT_TRUE(allZero(bios.vendor));
    }
}

// A tool that fails (as dmidecode does without the rights to read SMBIOS) stops each export at its
// first query; what the failing tool printed is not taken as an answer.
TEST_F(Smbios, ToolFailureStopsEachExportAtItsFirstQuery)
{
    use("failing");
    struct Case {
        const char *name;
        int (*run)();
        const char *line;
    };
    const Case cases[] = {
        {"board",
         [] {
             BoardInfo r;
             const int st = ostraapi_getboardinfo(&r);
             return allZero(r) ? st : 1;
         },
         "baseboard-product-name readfile error\n"},
        {"bios",
         [] {
             BiosInfo r;
             const int st = ostraapi_getbiosinfo(&r);
             return allZero(r) ? st : 1;
         },
         "bios-version readfile error\n"},
        {"cpu",
         [] {
             CpuInfo r;
             const int st = ostraapi_getcpuinfo(&r);
             return allZero(r) ? st : 1;
         },
         "processor-version readfile error\n"},
        {"memory",
         [] {
             MemInfo r;
             const int st = ostraapi_getmeminfo(&r);
             return allZero(r) ? st : 1;
         },
         "-t memory readfile error\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.run(), ERR_NOT_SUPPORTED);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("[--ZELWARNING--] readsize == 0\n\n[--ZELERR--] ") + c.line + "\n");
    }
}

// A tool that cannot be started takes the "open file fail!" path; the export still returns -2.
TEST_F(Smbios, MissingToolIsReportedWithItsPath)
{
    const std::string missing = (dir / "no-such-dmidecode").string();
    setDmidecodePathForTesting(missing);
    BoardInfo board;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostraapi_getboardinfo(&board), ERR_NOT_SUPPORTED);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[--ZELERR--] open file fail! " + missing + "\n\n[--ZELERR--] baseboard-product-name readfile error\n\n");
}

// A hung tool is killed after the bounded wait instead of hanging the caller.
TEST_F(Smbios, HungToolIsStoppedAfterTheTimeout)
{
    use("hang");
    setDmidecodeTimeoutForTesting(300);
    MemInfo mem;
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostraapi_getmeminfo(&mem), ERR_NOT_SUPPORTED);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_NE(err.find("did not finish within 300 ms"), std::string::npos) << err;
    EXPECT_NE(err.find("[--ZELERR--] -t memory readfile error\n"), std::string::npos) << err;
    EXPECT_TRUE(allZero(mem.dump));
}

// A tool that leaves a process holding its standard output: each answer is taken when the tool
// exits, not when the wait runs out, and what it left running in its process group is ended, also
// when the tool itself hangs and is stopped.
TEST_F(Smbios, LeftoverHoldingThePipeNeitherDelaysTheAnswerNorOutlivesTheQuery)
{
    struct Case {
        const char *scenario;
        int status;
        std::chrono::milliseconds within;
    };
    const Case cases[] = {{"grandchild", 0, std::chrono::milliseconds(1500)},
                          {"hanggrandchild", ERR_NOT_SUPPORTED, std::chrono::milliseconds(3000)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        use(c.scenario);
        setDmidecodeTimeoutForTesting(2000);
        BoardInfo board;
        const auto start = std::chrono::steady_clock::now();
        ::testing::internal::CaptureStderr();
        const int status = ostraapi_getboardinfo(&board);
        ::testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.within);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_STREQ(board.product, "TB-100 Test Board\n");
            EXPECT_STREQ(board.version, "1.0\n");
        }

        int leftover = 0;
        std::ifstream(dir / "grandchild.pid") >> leftover;
        ASSERT_GT(leftover, 0);
        // Ended: gone, or a zombie waiting for its new parent to reap it.
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            std::string stat;
            std::getline(std::ifstream("/proc/" + std::to_string(leftover) + "/stat"), stat);
            const auto close = stat.rfind(')');
            ended = stat.empty() || (close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0);
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_TRUE(ended) << "process " << leftover << " still runs";
        if (!ended) {
            kill(leftover, SIGKILL);
        }
        fs::remove(dir / "grandchild.pid");
    }
}

// Once against this machine's own dmidecode: either an answer or the Part's failure, never a hang
// or a crash. The outcome depends on the machine's firmware and rights.
namespace {

// What this machine's own dmidecode answers to a query: its output when it exits 0 with some output,
// else nothing. It judges the library's answers independently of the library.
std::string dmidecodeHere(const std::string &switches)
{
    for (const char *tool : {"/usr/sbin/dmidecode", "/sbin/dmidecode", "/usr/bin/dmidecode"}) {
        if (::access(tool, X_OK) != 0) {
            continue;
        }
        FILE *pipe = ::popen((std::string(tool) + " " + switches + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) {
            return {};
        }
        std::string out;
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
            out.append(buf, n);
        }
        const int status = ::pclose(pipe);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
    }
    return {};
}

} // namespace

// Where this machine's dmidecode answers (SMBIOS tables readable), the library gives exactly its
// text; where it cannot (no tables, as in a container, or no rights), the library says
// ERR_NOT_SUPPORTED and leaves the field empty.
TEST(SmbiosOnThisMachine, AnswersAsDmidecodeDoesHere)
{
    const std::string product = dmidecodeHere("-s baseboard-product-name");
    const bool boardHere = !product.empty() && !dmidecodeHere("-s baseboard-serial-number").empty() &&
                           !dmidecodeHere("-s baseboard-version").empty();
    BoardInfo board;
    ::testing::internal::CaptureStderr();
    const int st = ostraapi_getboardinfo(&board);
    if (boardHere) {
        EXPECT_EQ(st, 0);
        EXPECT_EQ(std::string(board.product), product.substr(0, sizeof(board.product) - 1));
    } else {
        SCOPED_TRACE("this machine's dmidecode cannot read the board");
        EXPECT_EQ(st, ERR_NOT_SUPPORTED);
        if (product.empty()) {
            EXPECT_EQ(board.product[0], '\0');
        }
    }
    const std::string processor = dmidecodeHere("-t processor");
    const bool cpuHere = !processor.empty() && !dmidecodeHere("-s processor-version").empty() &&
                         !dmidecodeHere("-s processor-frequency").empty();
    CpuInfo cpu;
    const int cst = ostraapi_getcpuinfo(&cpu);
    if (cpuHere) {
        EXPECT_EQ(cst, 0);
        EXPECT_EQ(std::string(cpu.dump), processor.substr(0, sizeof(cpu.dump) - 1));
    } else {
        SCOPED_TRACE("this machine's dmidecode cannot read the processor");
        EXPECT_EQ(cst, ERR_NOT_SUPPORTED);
        EXPECT_EQ(cpu.dump[0], '\0');
    }
    // A failing dmidecode may still print its header: that is no answer.
    const std::string memory = dmidecodeHere("-t memory");
    MemInfo mem;
    const int mst = ostraapi_getmeminfo(&mem);
    if (!memory.empty()) {
        EXPECT_EQ(mst, 0);
        EXPECT_EQ(std::string(mem.dump), memory.substr(0, sizeof(mem.dump) - 1));
    } else {
        SCOPED_TRACE("this machine's dmidecode cannot read the memory");
        EXPECT_EQ(mst, ERR_NOT_SUPPORTED);
        EXPECT_EQ(mem.dump[0], '\0');
    }
    ::testing::internal::GetCapturedStderr();
}
