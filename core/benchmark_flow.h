/* SPDX-License-Identifier: GPL-3.0-or-later */
// The benchmark as one flow: a test file on one of the drive's volumes, the benchmark child started
// for a number of runs of each test of a profile, the best run of each test as its score. The
// program's worker runs it through its adapter, tarnwell-cli directly; both stop it through the
// abort flag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flow.h"
#include "ostraAPI.h"

namespace core::bench {

// The numbers are the program's (its signals carry them).
enum Test : int { SequenceRead = 0, SequenceWrite = 1, RandomRead = 2, RandomWrite = 3 };

// The tests in the order they run.
constexpr Test kOrder[] = {SequenceRead, RandomRead, SequenceWrite, RandomWrite};

// One test: what every request of the child looks like and how many are in flight.
struct TestShape {
    uint32_t blockKiB = 1024;
    unsigned queueDepth = 1; // per thread
    unsigned threads = 1;
    bool random = false;
    unsigned writePercent = 0; // 0 reads, 100 writes, in between a random mix
    bool operator==(const TestShape &o) const
    {
        return blockKiB == o.blockKiB && queueDepth == o.queueDepth && threads == o.threads && random == o.random &&
               writePercent == o.writePercent;
    }
};

// "SEQ1M Q8T1", "RND4K Q32T16": the access, block size, depth and threads.
std::string testLabel(const TestShape &test);
// "read", "write" or "mix 70/30" (the reads' share first).
std::string testKind(const TestShape &test);
// The old names of the four tests of the "peak" profile ("sequential read", ...), and the same
// pattern for the others ("random mix 70/30").
std::string testName(const TestShape &test);
TestShape shapeOf(Test test);

// The sets of tests. Peak is what the program's page runs unless told otherwise.
enum class Profile { Default, Peak, Real, Nvme };
constexpr Profile kProfiles[] = {Profile::Default, Profile::Peak, Profile::Real, Profile::Nvme};
const char *profileName(Profile profile); // "default", "peak", "real", "nvme"
bool profileFromName(const std::string &name, Profile &profile);
// A profile's tests in the order they run: its reads, then the same tests writing; with mixed, the
// 70 % read / 30 % write test at the end.
std::vector<TestShape> profileTests(Profile profile, bool mixed);

// The test file's size is settable within these bounds (MiB).
constexpr uint64_t kMinFileMiB = 64;
constexpr uint64_t kMaxFileMiB = 64 * 1024;
// "1G", "512M", "64m", "1073741824" (bytes), "16GiB": false for anything else or zero.
bool parseByteSize(const std::string &text, uint64_t &bytes);

// A test file needs strictly more free space than this on its volume.
constexpr uint64_t kMinFreeBytes = 1073741824ull;

// No drive, interface or memory bus moves a terabyte a second: a child's figure above this is not
// a measurement.
constexpr double kMaxBytesPerSecond = 1e12;

// 0 up to 0.1 MB/s, else 30 x log10(10 x score) cut to an integer, at most 150.
unsigned scoreLevel(double mbPerSecond);
// 4 KiB requests per second at this many MB/s.
double toIops(double mbPerSecond);
// Requests of the test's block size per second at this many MB/s.
double toIops(const TestShape &test, double mbPerSecond);
// The child's throughput (units of 100 bytes per second) in MB/s, in steps of 1 kB/s.
double scoreOf(uint64_t throughput100);
bool isRandom(Test test);
// The child's arguments for one test against the file, reporting to process pid.
std::vector<std::string> arguments(Test test, long pid, const std::string &file);
std::vector<std::string> arguments(const TestShape &test, long pid, const std::string &file, int seconds = 5);
// The seconds a child's command line asks for (-W and -d), 0 when it names none.
int requestedSeconds(const std::vector<std::string> &args);
// The first volume with more than needed bytes free, in the library's order; -1 for none.
int chooseVolume(const VolumeInfo *volumes, uint32_t count, uint64_t needed = kMinFreeBytes);
// The free space a test file of fileMiB needs on its volume: strictly more than the file, and
// never less than the 1 GiB of the classic benchmark.
uint64_t neededFreeBytes(uint64_t fileMiB);
// Whether the drives are the virtual lab's (TARNWELL_LAB): their figures are simulated.
bool simulatedDrives();
// "TarnwellBench", the owner's process ID in 8 upper-case hex digits, "-" and 16 upper-case hex
// digits of a random number, in folder dir. Nobody can tell the name before it is made.
std::string testFilePath(const std::string &dir, uint32_t owner, uint64_t random);
// The owner's process ID of a test file's name (without folder); 0 when name is no test file's.
uint32_t testFileOwner(const std::string &name);
// Removes the test files in dir that a benchmark left when it could not (killed, crashed, power
// lost): regular files of ours by their name, whose owner no longer runs. Those of a running
// owner stay, as does anything else.
void removeStaleTestFiles(const std::string &dir);
// Removes the result blocks that benchmarks of ours left when they could not, by their name, whose
// owner no longer runs.
void removeStaleResultBlocks();

// Why something measured nothing, with what the texts name.
enum class FailureKind {
    None,
    CreateFile,   // path, error
    NoDirectIo,   // error
    OutOfMemory,  //
    WriteFile,    // path, error
    SharedMemory, // error
    StartChild,   // path (the child), error
    Overdue,      // number: the seconds allowed
    Signal,       // number: the signal
    ExitStatus,   // number: the exit status
    NoResult,     //
    Implausible,  // figure: MB/s
};

struct Failure {
    FailureKind kind = FailureKind::None;
    std::string path;
    int error = 0;
    int number = 0;
    double figure = 0;
    bool none() const { return kind == FailureKind::None; }
};

// A failure's text as tarnwell-cli prints it (the program has its own, translated).
std::string failureText(const Failure &failure);

struct RunResult {
    uint64_t throughput100 = 0; // 0: the child failed, was stopped or could not start
    double latency = 0;         // the child's latency figure x 1000
    Failure failure;            // why the run measured nothing; none when it measured
    bool stopped = false;       // ended by the abort flag
};

// Why the child's figures cannot be a measurement; none when they can be.
Failure implausibleResult(const RunResult &r);

struct Settings {
    std::string program; // the benchmark child
    int runs = 5;
    uint64_t fileMiB = 1024;
    // The tests, in the order they run.
    std::vector<TestShape> tests = profileTests(Profile::Peak, false);
    // Measured seconds of each run.
    int seconds = 5;
    // A run may take its measured seconds and this much longer before its child is stopped.
    int graceSeconds = 30;
    // The random part of the test file's names; the kernel's random numbers when empty.
    std::function<uint64_t()> random;
};

// The test file and the child processes of one benchmark, on the thread that runs it. A requested
// abort makes file creation and the run loop give up and ends a running child at once.
class Runner {
public:
    Runner(Settings settings, const AbortFlag &abort) : settings_(std::move(settings)), abort_(abort) {}
    ~Runner();
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    bool stopped() const { return abort_.requested(); }

    // The file is created new in folder dir under a name of testFilePath (never through a link,
    // never over an existing file: a name that is taken is not used), allocated with random data
    // that does not repeat in 1 MiB direct writes, onMiB called after each. Its name is removed at
    // once: the file stays open for the children, which get its descriptor and never open its path,
    // and it vanishes with its last descriptor however the benchmark ends. created tells whether a
    // file now exists that is ours. On failure, failure() says why.
    bool createTestFile(const std::string &dir, uint64_t mib, bool &created,
                        const std::function<void(uint64_t)> &onMiB);
    // The name the test file was made under (it names nothing any more), for the children's
    // command lines and the texts.
    const std::string &testFile() const { return path_; }
    // The test file's descriptor; -1 when there is none.
    int testFileDescriptor() const { return fileFd_; }
    // Closes the test file (and removes its name, should it still have one that names it).
    void deleteTestFile();
    const Failure &failure() const { return failure_; }

    // One child with args; the test file (when created) is its descriptor 3. A child that runs past
    // the seconds it was asked for and the grace period is stopped and its run fails.
    RunResult runChild(const std::vector<std::string> &args);
    // The runs of one test; the best score in MB/s and the lowest latency of the runs that scored
    // (-1 when none did). onRun is called after each run that was not stopped with its number
    // (1-based) and score. Returns why the test measured nothing (no run measured and none was
    // stopped), none when a run measured.
    Failure runTest(const TestShape &test, const std::string &file, double &bestScore, double &bestLatency,
                    const std::function<void(int run, double score)> &onRun);
    Failure runTest(Test test, const std::string &file, double &bestScore, double &bestLatency,
                    const std::function<void(int run, double score)> &onRun)
    {
        return runTest(shapeOf(test), file, bestScore, bestLatency, onRun);
    }

private:
    Settings settings_;
    const AbortFlag &abort_;
    int fileFd_ = -1;
    std::string path_;
    Failure failure_;
};

// One test's result: the best run's figures.
struct TestResult {
    double mbPerSecond = 0;
    double iops = 0;       // requests of the test's block size per second
    double latencyMs = -1; // the lowest average latency of the runs that measured; -1 for none
    unsigned level = 0;    // scoreLevel of the MB/s
    bool stopped = false;  // a stop cut the test short: the best of the runs before it
};

// What the whole benchmark tells while it runs, on its thread; index is the test's place in
// Settings::tests.
struct Events {
    std::function<void(uint64_t writtenMiB, uint64_t totalMiB)> preparing;
    // The test starts its runs.
    std::function<void(int index)> testStarted;
    // A run ended: score in MB/s, 0 when it measured nothing.
    std::function<void(int index, int run, double score)> run;
    // A stop cut this test short; its result follows only when one of its runs measured.
    std::function<void(int index)> testStopped;
    std::function<void(int index, const TestResult &result)> testFinished;
};

enum class Outcome {
    Finished, // every test has its result
    Failed,   // failure says why, when it can (none: no volume with room for the test file)
    Stopped,  // the abort flag ended it; nothing failed
};

struct Result {
    Outcome outcome = Outcome::Stopped;
    Failure failure;
    // The failure is a test's that measured nothing at all.
    bool testMeasuredNothing = false;
    // Where it measured: the test file's folder and size (empty until the file was made).
    std::string folder;
    uint64_t fileMiB = 0;
};

// The benchmark of drive diskNumber: the first of its volumes with room gets the test file (after the
// stale ones of earlier benchmarks there are removed), the tests run in order, the file is gone at
// the end however the benchmark ends.
Result runBenchmark(int diskNumber, const Settings &settings, const Events &events, const AbortFlag &abort);

} // namespace core::bench
