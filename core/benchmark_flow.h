/* SPDX-License-Identifier: GPL-3.0-or-later */
// The benchmark as one flow: a test file on one of the drive's volumes, the benchmark child started
// for a number of runs of each of four tests, the best run of each test as its score. The program's
// worker runs it through its adapter, tarnwell-cli directly; both stop it through the abort flag.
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

// A test file needs strictly more free space than this on its volume.
constexpr uint64_t kMinFreeBytes = 1073741824ull;

// No drive, interface or memory bus moves a terabyte a second: a child's figure above this is not
// a measurement.
constexpr double kMaxBytesPerSecond = 1e12;

// 0 up to 0.1 MB/s, else 30 x log10(10 x score) cut to an integer, at most 150.
unsigned scoreLevel(double mbPerSecond);
// 4 KiB requests per second at this many MB/s.
double toIops(double mbPerSecond);
// The child's throughput (units of 100 bytes per second) in MB/s, in steps of 1 kB/s.
double scoreOf(uint64_t throughput100);
bool isRandom(Test test);
// The child's arguments for one test against the file, reporting to process pid.
std::vector<std::string> arguments(Test test, long pid, const std::string &file);
// The seconds a child's command line asks for (-W and -d), 0 when it names none.
int requestedSeconds(const std::vector<std::string> &args);
// The first volume with more than kMinFreeBytes free, in the library's order; -1 for none.
int chooseVolume(const VolumeInfo *volumes, uint32_t count);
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
    Failure runTest(Test test, const std::string &file, double &bestScore, double &bestLatency,
                    const std::function<void(int run, double score)> &onRun);

private:
    Settings settings_;
    const AbortFlag &abort_;
    int fileFd_ = -1;
    std::string path_;
    Failure failure_;
};

// What the whole benchmark tells while it runs, on its thread.
struct Events {
    std::function<void(uint64_t writtenMiB, uint64_t totalMiB)> preparing;
    std::function<void(Test test, int run, double score)> run;
    // A stop cut this test short; its result follows only when one of its runs measured.
    std::function<void(Test test)> testStopped;
    // value: MB/s, or IOPS for the random tests; level as scoreLevel.
    std::function<void(Test test, double value, unsigned level)> testFinished;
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
};

// The benchmark of drive diskNumber: the first of its volumes with room gets the test file (after the
// stale ones of earlier benchmarks there are removed), the four tests run in order, the file is
// gone at the end however the benchmark ends.
Result runBenchmark(int diskNumber, const Settings &settings, const Events &events, const AbortFlag &abort);

} // namespace core::bench
