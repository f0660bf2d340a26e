// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark flow without Qt: scores and units, one test's runs of a stand-in child, the test
// file, the child-process helper, and stops through the abort flag from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchmark_flow.h"
#include "data_dir.h"
#include "child_process.h"

namespace bench = core::bench;

namespace {

std::vector<std::string> readLines(const std::string &path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The names in folder dir, but for the stand-in child's log and plan.
std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *folder = opendir(dir.c_str());
    while (const dirent *entry = folder != nullptr ? readdir(folder) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "runs.log" && name != "script") {
            names.push_back(name);
        }
    }
    if (folder != nullptr) {
        closedir(folder);
    }
    return names;
}

bool exists(const std::string &path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The processes whose parent is this one (running or not yet reaped).
std::vector<std::string> childProcesses()
{
    std::vector<std::string> children;
    const std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (const dirent *entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...; comm may hold blanks, so read after its closing parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string state, parent;
        fields >> state >> parent;
        if (parent == self) {
            children.push_back(line);
        }
    }
    closedir(proc);
    return children;
}

// A scratch folder, the stand-in child's log and its plan for its runs (one line per run, see
// fake_diskspd.cpp).
class CoreBenchmark : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/core-bench-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        setenv("FAKE_DISKSPD_LOG", logPath().c_str(), 1);
        setenv("FAKE_DISKSPD_SCRIPT", (dir_ + "/script").c_str(), 1);
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string logPath() const { return dir_ + "/runs.log"; }
    std::string file(const char *name) const { return dir_ + "/" + name; }
    void plan(const std::vector<std::string> &lines)
    {
        std::remove(logPath().c_str());
        std::ofstream script(dir_ + "/script", std::ios::trunc);
        for (const std::string &line : lines) {
            script << line << '\n';
        }
    }
    static bench::Settings settings(const std::string &program = FAKE_DISKSPD)
    {
        bench::Settings s;
        s.program = program;
        s.fileMiB = 4;
        return s;
    }

    std::string dir_;
};
using CoreBenchmarkStop = CoreBenchmark;

} // namespace

TEST(CoreBenchmarkFigures, levelsUnitsArgumentsAndFileNames)
{
    const struct {
        double mbPerSecond;
        unsigned level;
    } cases[] = {{0.0, 0},     {0.1, 0},      {0.11, 1} /* 30 x log10(1.1) = 1.24 */,
                 {1.0, 30},    {10.0, 60},    {100.0, 90},
                 {400.0, 108}, {1000.0, 120}, {10000.0, 150},
                 {1e9, 150}};
    for (const auto &c : cases) {
        EXPECT_EQ(bench::scoreLevel(c.mbPerSecond), c.level) << c.mbPerSecond << " MB/s";
    }
    EXPECT_EQ(bench::toIops(400.0), 97656.25);
    EXPECT_EQ(bench::scoreOf(4000000), 400.0);
    EXPECT_EQ(bench::scoreOf(9), 0.0);
    EXPECT_EQ(bench::scoreOf(12345), 1.234); // whole kB/s
    EXPECT_EQ(bench::testFilePath("/mnt/x", 0xAB12u, 0x0123456789ABCDEFull),
              "/mnt/x/TarnwellBench0000AB12-0123456789ABCDEF");
    EXPECT_EQ(bench::testFilePath("/mnt/x/", 1, 2), "/mnt/x/TarnwellBench00000001-0000000000000002");
    const struct {
        const char *name;
        uint32_t owner;
    } names[] = {
        {"TarnwellBench0000AB12-0123456789ABCDEF", 0xAB12u},
        {"TarnwellBench00000000-0123456789ABCDEF", 0}, // no process has ID 0
        {"TarnwellBench0000AB12", 0},                  // an earlier version's: its owner is unknown
        {"TarnwellBench0000ab12-0123456789ABCDEF", 0},
        {"TarnwellBench0000AB12-0123456789ABCDEF0", 0},
        {"TarnwellBench0000AB12_0123456789ABCDEF", 0},
        {"TarnwellBench0000AB12-0123456789ABCDEG", 0},
        {"XarnwellBench0000AB12-0123456789ABCDEF", 0},
    };
    for (const auto &n : names) {
        EXPECT_EQ(bench::testFileOwner(n.name), n.owner) << n.name;
    }
    const std::vector<std::string> args = bench::arguments(bench::RandomWrite, 42, "/f");
    const std::vector<std::string> expected = {"-b4K", "-o32", "-t1", "-W0",  "-S", "-w100", "-r",
                                               "-Z4K", "-ag",  "-d5", "-A42", "-L", "/f"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(bench::requestedSeconds(args), 5);
    EXPECT_EQ(bench::requestedSeconds({"-d5", "-W3", "-dx", "-W-2", "-d"}), 8);

    bench::RunResult plausible;
    plausible.throughput100 = static_cast<uint64_t>(bench::kMaxBytesPerSecond / 100);
    EXPECT_TRUE(bench::implausibleResult(plausible).none());
    plausible.throughput100 += 1;
    EXPECT_EQ(bench::implausibleResult(plausible).kind, bench::FailureKind::Implausible);
}

// One test's runs: the best score, the lowest latency of the runs that scored; a test none of
// whose runs measured anything returns why, and the flow's text says it.
TEST_F(CoreBenchmark, runTestKeepsTheBestRunOrSaysWhyNothingMeasured)
{
    const struct {
        const char *name;
        std::vector<std::string> plan;
        bool childExists;
        int graceSeconds;
        double score;
        double latency;
        bench::FailureKind failure;
        const char *text; // part of the failure's text
    } cases[] = {
        {"best of five",
         {"1000000 0.002", "4000000 0.005", "2000000 0.001", "0 0.0001", "9 0.0001"},
         true,
         30,
         400.0,
         1.0,
         bench::FailureKind::None,
         ""},
        {"child fails", {"4000000 0.002 exit=3"}, true, 30, 0.0, -1.0, bench::FailureKind::ExitStatus, "exit status 3"},
        // A passing failure: one run fails (its figures, however good, count for nothing) and the
        // runs after it measure.
        {"one run fails between measured ones",
         {"1000000 0.002", "4000000 0.001 exit=3", "2000000 0.003"},
         true,
         30,
         200.0,
         2.0,
         bench::FailureKind::None,
         ""},
        {"below ten units", {"9 0.002"}, true, 30, 0.0, -1.0, bench::FailureKind::None, ""},
        {"child missing",
         {"4000000 0.002"},
         false,
         30,
         0.0,
         -1.0,
         bench::FailureKind::StartChild,
         "no-such-child could not be started"},
        {"exit 0 without figures", {"0 0"}, true, 30, 0.0, -1.0, bench::FailureKind::NoResult, "no result"},
        {"1.8e12 MB/s",
         {"18000000000000000 0.001"},
         true,
         30,
         0.0,
         -1.0,
         bench::FailureKind::Implausible,
         "impossible result (1.8e+12 MB/s)"},
        {"negative latency", {"4000000 -1"}, true, 30, 0.0, -1.0, bench::FailureKind::Implausible, "impossible"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plan(c.plan);
        bench::Settings s = settings(c.childExists ? FAKE_DISKSPD : file("no-such-child"));
        s.graceSeconds = c.graceSeconds;
        // The runs that fail one by one: one run each, so that a child that hangs costs once.
        const bool oneRun = c.plan.size() == 1 && c.failure != bench::FailureKind::StartChild;
        s.runs = oneRun ? 1 : 5;
        core::AbortFlag abort;
        bench::Runner runner(s, abort);
        double best = -5;
        double bestLatency = -5;
        std::vector<double> runs;
        const auto begun = std::chrono::steady_clock::now();
        const bench::Failure failure = runner.runTest(bench::SequenceRead, file("target"), best, bestLatency,
                                                      [&runs](int, double score) { runs.push_back(score); });
        EXPECT_EQ(runs.size(), static_cast<size_t>(s.runs));
        EXPECT_EQ(best, c.score);
        EXPECT_EQ(bestLatency, c.latency);
        EXPECT_EQ(readLines(logPath()).size(), c.childExists ? static_cast<size_t>(s.runs) : 0u);
        EXPECT_EQ(failure.kind, c.failure);
        EXPECT_NE(bench::failureText(failure).find(c.text), std::string::npos) << bench::failureText(failure);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
        EXPECT_TRUE(childProcesses().empty());
    }
}

// A child that outlives its measured time (5 seconds) and the grace period is stopped, and the test
// says why nothing was measured. The test runs on a thread of its own, so that a runner that lets
// the child run on fails here, by the wait's end, instead of hanging until the harness kills it.
TEST_F(CoreBenchmark, aChildPastItsDeadlineIsStoppedAndSaysSo)
{
    plan({"4000000 0.002 hang"});
    bench::Settings s = settings();
    s.graceSeconds = 1;
    s.runs = 1;
    core::AbortFlag abort;
    bench::Runner runner(s, abort);
    double best = -5;
    double bestLatency = -5;
    std::promise<bench::Failure> result;
    std::future<bench::Failure> failure = result.get_future();
    std::thread test(
        [&] { result.set_value(runner.runTest(bench::SequenceRead, file("target"), best, bestLatency, {})); });
    // Ten times what the child is allowed, well within the harness's own limit.
    const bool ended = failure.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        abort.request();
    }
    test.join();
    ASSERT_TRUE(ended) << "the child ran on past the 6 seconds it was allowed";
    const bench::Failure f = failure.get();
    EXPECT_EQ(f.kind, bench::FailureKind::Overdue);
    EXPECT_NE(bench::failureText(f).find("within 6 seconds"), std::string::npos) << bench::failureText(f);
    EXPECT_EQ(best, 0.0);
    EXPECT_EQ(bestLatency, -1.0);
    EXPECT_EQ(readLines(logPath()).size(), 1u);
    EXPECT_TRUE(childProcesses().empty());
}

// The test file holds no repeated block (a drive that deduplicates or compresses gains nothing), has
// no name once it is made, is never made over an existing file or through a link, and a name that
// someone made (even one we were going to choose) does not keep the benchmark from running.
TEST_F(CoreBenchmark, theTestFileIsNewUnrepeatedNamelessAndOurs)
{
    core::AbortFlag abort;
    {
        bench::Runner runner(settings(), abort);
        bool created = false;
        uint64_t reported = 0;
        ASSERT_TRUE(runner.createTestFile(dir_, 4, created, [&](uint64_t mib) { reported = mib; }));
        EXPECT_TRUE(created);
        EXPECT_EQ(reported, 4u);
        const std::string name = runner.testFile().substr(dir_.size() + 1);
        EXPECT_EQ(bench::testFileOwner(name), static_cast<uint32_t>(getpid())) << name;
        EXPECT_FALSE(exists(runner.testFile()));
        EXPECT_EQ(filesIn(dir_), std::vector<std::string>());
        const std::string data = readFile("/proc/self/fd/" + std::to_string(runner.testFileDescriptor()));
        ASSERT_EQ(data.size(), 4u << 20);
        std::set<std::string> blocks;
        for (size_t at = 0; at < data.size(); at += 4096) {
            blocks.insert(data.substr(at, 4096));
        }
        EXPECT_EQ(blocks.size(), 1024u);
        runner.deleteTestFile();
        EXPECT_EQ(runner.testFileDescriptor(), -1);
    }
    {
        // The names are unpredictable; here the first three are known to someone who made them
        // first: a file, a link to a file of theirs and a folder. All of theirs stays.
        const std::string victim = file("victim");
        std::ofstream(victim) << "kept";
        const uint32_t self = static_cast<uint32_t>(getpid());
        std::ofstream(bench::testFilePath(dir_, self, 1)) << "planted";
        ASSERT_EQ(symlink(victim.c_str(), bench::testFilePath(dir_, self, 2).c_str()), 0);
        ASSERT_EQ(mkdir(bench::testFilePath(dir_, self, 3).c_str(), 0700), 0);
        bench::Settings s = settings();
        uint64_t next = 0;
        s.random = [&next] { return ++next; };
        bench::Runner runner(s, abort);
        bool created = false;
        ASSERT_TRUE(runner.createTestFile(dir_, 1, created, {}));
        EXPECT_EQ(runner.testFile(), bench::testFilePath(dir_, self, 4));
        runner.deleteTestFile();
        EXPECT_EQ(readFile(victim), "kept");
        EXPECT_EQ(readFile(bench::testFilePath(dir_, self, 1)), "planted");
        EXPECT_EQ(filesIn(dir_).size(), 4u);

        // Someone who holds every name we try only gets a failure that says so, not a loop.
        bench::Settings stuck = settings();
        stuck.random = [] { return uint64_t{1}; };
        bench::Runner refused(stuck, abort);
        created = true;
        EXPECT_FALSE(refused.createTestFile(dir_, 1, created, {}));
        EXPECT_FALSE(created);
        EXPECT_EQ(refused.failure().kind, bench::FailureKind::CreateFile);
        EXPECT_EQ(refused.failure().error, EEXIST);
        EXPECT_EQ(readFile(bench::testFilePath(dir_, self, 1)), "planted");
    }
}

// The stand-in children that run with this test's log, whoever their parent is now.
std::vector<pid_t> childrenWithLog(const std::string &log)
{
    std::vector<pid_t> found;
    const std::string mine = "FAKE_DISKSPD_LOG=" + log;
    DIR *proc = opendir("/proc");
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string base = std::string("/proc/") + entry->d_name;
        const std::string command = readFile(base + "/cmdline");
        if (command.substr(0, command.find('\0')) != FAKE_DISKSPD) {
            continue;
        }
        const std::string environment = '\0' + readFile(base + "/environ");
        if (environment.find('\0' + mine + '\0') != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

// However a run ends (the process that runs the flow killed while its child runs, a child that
// crashes, a run that measures), no test file, no result block and no child are left.
TEST_F(CoreBenchmark, nothingIsLeftHoweverARunEnds)
{
    const struct {
        const char *name;
        const char *plan;
        bool killRunner;
    } cases[] = {
        {"runner killed", "0 0 hang", true},
        {"child crashes", "4000000 0.001 crash", false},
        {"normal end", "4000000 0.001", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plan({c.plan});
        const pid_t runner = fork();
        if (runner == 0) {
            core::AbortFlag abort;
            bench::Settings s = settings();
            s.runs = 1;
            bench::Runner flow(s, abort);
            bool created = false;
            double best = 0;
            double latency = 0;
            if (!flow.createTestFile(dir_, 1, created, {})) {
                _exit(2);
            }
            flow.runTest(bench::SequenceRead, flow.testFile(), best, latency, {});
            flow.deleteTestFile();
            _exit(0);
        }
        ASSERT_GT(runner, 0);
        char block[48];
        std::snprintf(block, sizeof block, "/dev/shm/Tarnwell%08X", static_cast<unsigned>(runner));
        int status = 0;
        if (c.killRunner) {
            for (int i = 0; i < 3000 && readLines(logPath()).empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_EQ(readLines(logPath()).size(), 1u);
            EXPECT_EQ(childrenWithLog(logPath()).size(), 1u);
            // Both hold the block: it has no name any more.
            EXPECT_FALSE(exists(block));
            kill(runner, SIGKILL);
            ASSERT_EQ(waitpid(runner, &status, 0), runner);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ASSERT_EQ(waitpid(runner, &status, 0), runner);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(readLines(logPath()).size(), 1u);
        }
        // An orphaned child gets its signal as its parent ends; it may take a moment to be gone.
        for (int i = 0; i < 500 && !childrenWithLog(logPath()).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::vector<pid_t> left = childrenWithLog(logPath());
        EXPECT_TRUE(left.empty());
        for (pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        EXPECT_EQ(filesIn(dir_), std::vector<std::string>());
        EXPECT_FALSE(exists(block));
    }
}

// What an earlier benchmark left because it could not remove it: its test files go when their owner
// no longer runs; those of a running owner, of others, and anything that only looks alike stay.
TEST_F(CoreBenchmark, staleTestFilesOfDeadOwnersAreRemoved)
{
    // A process ID that surely belongs to nobody: a child that has ended and been reaped.
    const pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const uint32_t living = static_cast<uint32_t>(getpid());
    const std::string stale = bench::testFilePath(dir_, static_cast<uint32_t>(dead), 7);
    const std::string kept = bench::testFilePath(dir_, living, 7);
    const std::string staleFolder = bench::testFilePath(dir_, static_cast<uint32_t>(dead), 8);
    const std::string staleLink = bench::testFilePath(dir_, static_cast<uint32_t>(dead), 9);
    const std::string old = file("TarnwellBench00000001");
    for (const std::string &path : {stale, kept, old, file("other")}) {
        std::ofstream(path) << "x";
    }
    ASSERT_EQ(mkdir(staleFolder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(file("other").c_str(), staleLink.c_str()), 0);

    bench::removeStaleTestFiles(dir_);
    EXPECT_FALSE(exists(stale));
    for (const std::string &path : {kept, old, file("other"), staleFolder, staleLink}) {
        EXPECT_TRUE(exists(path)) << path;
    }

    // The same for the result blocks in shared memory.
    char deadBlock[32];
    char livingBlock[32];
    std::snprintf(deadBlock, sizeof deadBlock, "/Tarnwell%08X", static_cast<unsigned>(dead));
    std::snprintf(livingBlock, sizeof livingBlock, "/Tarnwell%08X", static_cast<unsigned>(living));
    for (const char *name : {deadBlock, livingBlock}) {
        const int fd = shm_open(name, O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0) << name;
        close(fd);
    }
    bench::removeStaleResultBlocks();
    EXPECT_FALSE(exists(std::string("/dev/shm") + deadBlock));
    EXPECT_TRUE(exists(std::string("/dev/shm") + livingBlock));
    shm_unlink(deadBlock);
    shm_unlink(livingBlock);
}

// The helper gives the child the descriptors asked for and an empty signal mask, whatever the
// starting thread blocks, and kills it when asked; the status of a child that exits is its own.
TEST_F(CoreBenchmark, theChildHelperPassesDescriptorsResetsSignalsAndKills)
{
    const int fd = open(file("passed").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string status;
    std::thread starter([&] {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, nullptr);
        core::ChildProcess child;
        core::ChildOptions options;
        options.fds.emplace_back(fd, 5);
        options.quietOutput = true;
        ASSERT_EQ(child.start({"/bin/sh", "-c", "grep SigBlk /proc/self/status >&5; echo hidden"}, options), 0);
        bool killed = true;
        const int wait = child.wait([] { return false; }, &killed);
        EXPECT_FALSE(killed);
        EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << wait;
    });
    starter.join();
    close(fd);
    EXPECT_EQ(readFile(file("passed")), "SigBlk:\t0000000000000000\n");

    core::ChildProcess sleeper;
    ASSERT_EQ(sleeper.start({"/bin/sleep", "30"}), 0);
    const auto begun = std::chrono::steady_clock::now();
    bool killed = false;
    const int wait =
        sleeper.wait([&] { return std::chrono::steady_clock::now() - begun > std::chrono::milliseconds(50); }, &killed);
    EXPECT_TRUE(killed);
    EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));

    core::ChildProcess missing;
    EXPECT_EQ(missing.start({file("no-such-program")}), ENOENT);
    EXPECT_FALSE(missing.started());
    EXPECT_TRUE(childProcesses().empty());
}

// An abort from another thread while a child hangs ends the run at once: the test reports nothing
// as failed, the child is gone, and the next run is not started.
TEST_F(CoreBenchmarkStop, anAbortFromAnotherThreadEndsTheRunningChild)
{
    plan({"4000000 0.001", "0 0 hang"});
    core::AbortFlag abort;
    bench::Runner runner(settings(), abort);
    std::vector<int> runs;
    bench::Failure failure;
    double best = 0;
    double latency = 0;
    std::thread test([&] {
        failure = runner.runTest(bench::SequenceRead, file("target"), best, latency,
                                 [&runs](int run, double) { runs.push_back(run); });
    });
    while (readLines(logPath()).size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto stopped = std::chrono::steady_clock::now();
    abort.request();
    test.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    EXPECT_TRUE(failure.none());
    EXPECT_EQ(runs, std::vector<int>({1}));
    EXPECT_EQ(best, 400.0);
    EXPECT_EQ(readLines(logPath()).size(), 2u);
    EXPECT_TRUE(childProcesses().empty());
}

// The real child on a file: a link swapped in for the test file during a write test leads nowhere;
// the child writes the file the flow created, and the link's target keeps its bytes.
TEST_F(CoreBenchmark, aLinkSwappedInForTheTestFileIsNotWrittenThrough)
{
#ifndef REAL_DISKSPD
    GTEST_SKIP() << "no benchmark child in this build";
#else
    bench::Settings s = settings(REAL_DISKSPD);
    s.runs = 2;
    core::AbortFlag abort;
    bench::Runner runner(s, abort);
    bool created = false;
    ASSERT_TRUE(runner.createTestFile(dir_, 8, created, {}));
    const std::string path = runner.testFile();
    const std::string self = "/proc/self/fd/" + std::to_string(runner.testFileDescriptor());
    const std::string victim = file("victim");
    const std::string kept(8 << 20, 'v');
    std::ofstream(victim, std::ios::binary) << kept;
    const std::string before = readFile(self);

    double best = 0;
    double latency = 0;
    bench::Failure failure;
    std::thread test([&]() { failure = runner.runTest(bench::SequenceWrite, path, best, latency, {}); });
    // During the first run: a link to the victim takes the test file's former name.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    test.join();

    EXPECT_TRUE(failure.none()) << bench::failureText(failure);
    EXPECT_GT(best, 0.0);
    EXPECT_TRUE(readFile(victim) == kept) << "the link's target was overwritten";
    EXPECT_FALSE(readFile(self) == before) << "the test file itself was not written";
    // Deleting the test file leaves what now has its name alone.
    runner.deleteTestFile();
    struct stat st {};
    EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
#endif
}

// The child is found beside the programs or in ../libexec/tarnwell; nothing when it is not an
// executable file.
TEST_F(CoreBenchmark, theChildIsFoundBesideTheProgramsOrInLibexec)
{
    const std::string bin = file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    EXPECT_EQ(core::findBenchmarkChild(bin), "");
    ASSERT_EQ(std::system(("mkdir -p " + dir_ + "/libexec/tarnwell && cp " FAKE_DISKSPD " " + dir_ +
                           "/libexec/tarnwell/diskspd")
                              .c_str()),
              0);
    EXPECT_EQ(core::findBenchmarkChild(bin + "/"), dir_ + "/libexec/tarnwell/diskspd");
    ASSERT_EQ(mkdir((bin + "/diskspd").c_str(), 0700), 0);
    std::ofstream(bin + "/diskspd/diskspd") << "not executable";
    EXPECT_EQ(core::findBenchmarkChild(bin), dir_ + "/libexec/tarnwell/diskspd");
    ASSERT_EQ(chmod((bin + "/diskspd/diskspd").c_str(), 0700), 0);
    EXPECT_EQ(core::findBenchmarkChild(bin), bin + "/diskspd/diskspd");
}
