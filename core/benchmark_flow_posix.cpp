// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's test file, its child processes and the result block they write, on Linux.
#include "benchmark_flow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchmark_sustained.h"
#include "child_process.h"

namespace core::bench {

namespace {

constexpr size_t kResultBlockBytes = 16;
constexpr size_t kChunk = 1 << 20;
// The test file's descriptor in the child.
constexpr int kChildFileFd = 3;

// The 16-byte block the child writes its figures into: bytes 0-7 its latency (double), bytes 8-15
// its throughput in units of 100 bytes per second (uint64). Zero until the child writes it.
class ResultBlock {
public:
    ResultBlock()
    {
        std::snprintf(name_, sizeof name_, "/Tarnwell%08X", static_cast<unsigned>(getpid()));
        // A block left by an earlier process with our ID must not pass its figures to us, and one
        // that someone else made in its place must not be used: always a new one, ours alone.
        shm_unlink(name_);
        const int fd = shm_open(name_, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        owned_ = true;
        if (ftruncate(fd, kResultBlockBytes) == 0) {
            void *view = mmap(nullptr, kResultBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            view_ = view == MAP_FAILED ? nullptr : static_cast<unsigned char *>(view);
        }
        if (view_ == nullptr) {
            error_ = errno;
        }
        close(fd);
    }
    ~ResultBlock()
    {
        if (view_ != nullptr) {
            munmap(view_, kResultBlockBytes);
        }
        if (owned_) {
            shm_unlink(name_);
        }
    }
    ResultBlock(const ResultBlock &) = delete;
    ResultBlock &operator=(const ResultBlock &) = delete;

    bool isValid() const { return view_ != nullptr; }
    int error() const { return error_; }
    RunResult read() const
    {
        double latency = 0;
        RunResult r;
        std::memcpy(&latency, view_, sizeof latency);
        std::memcpy(&r.throughput100, view_ + 8, sizeof r.throughput100);
        r.latency = latency * 1000;
        return r;
    }

private:
    char name_[32];
    bool owned_ = false;
    int error_ = 0;
    unsigned char *view_ = nullptr;
};

// splitmix64: fast, and every 8 bytes of the test file differ from the others.
struct FillGenerator {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t randomNumber()
{
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    // No kernel random numbers: still no name that a glance at the clock tells.
    FillGenerator mix{monotonicNs() ^ (static_cast<uint64_t>(getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&value)};
    return mix.next();
}

bool processRuns(uint32_t pid)
{
    if (pid == 0 || pid > 0x7FFFFFFFu) {
        return false;
    }
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes path when it still names the file open on fd.
void removeIfItNames(int fd, const std::string &path)
{
    struct stat ours {};
    struct stat named {};
    // Only our file goes: whatever someone put in its place stays.
    if (fstat(fd, &ours) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == ours.st_dev &&
        named.st_ino == ours.st_ino) {
        unlink(path.c_str());
    }
}

// Calls remove(folder, name) for the regular files of ours in folder whose name tells an owner
// (ownerOf, 0 for none) that no longer runs.
template <typename OwnerOf, typename Remove>
void removeLeftByTheDead(const char *folder, OwnerOf ownerOf, Remove remove)
{
    DIR *dir = opendir(folder);
    if (dir == nullptr) {
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        const uint32_t owner = ownerOf(entry->d_name);
        struct stat st {};
        if (owner == 0 || processRuns(owner) || fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            continue;
        }
        remove(dirfd(dir), entry->d_name);
    }
    closedir(dir);
}

Failure failureOf(FailureKind kind, const std::string &path = std::string(), int error = 0, int number = 0)
{
    Failure f;
    f.kind = kind;
    f.path = path;
    f.error = error;
    f.number = number;
    return f;
}

} // namespace

Runner::~Runner()
{
    if (fileFd_ >= 0) {
        close(fileFd_);
    }
}

void removeStaleTestFiles(const std::string &dir)
{
    removeLeftByTheDead(
        dir.c_str(), [](const char *name) { return testFileOwner(name); },
        [](int folder, const char *name) { unlinkat(folder, name, 0); });
}

void removeStaleResultBlocks()
{
    // POSIX shared memory lives in /dev/shm; the blocks are "Tarnwell" and the owner's ID in hex.
    removeLeftByTheDead(
        "/dev/shm",
        [](const std::string &name) {
            const size_t prefix = sizeof "Tarnwell" - 1;
            if (name.size() != prefix + 8 || name.compare(0, prefix, "Tarnwell") != 0 ||
                name.find_first_not_of("0123456789ABCDEF", prefix) != std::string::npos) {
                return 0u;
            }
            return static_cast<unsigned>(std::strtoul(name.c_str() + prefix, nullptr, 16));
        },
        [](int, const char *name) { shm_unlink((std::string("/") + name).c_str()); });
}

bool Runner::createTestFile(const std::string &dir, uint64_t mib, bool &created,
                            const std::function<void(uint64_t)> &onMiB)
{
    ostra_log_info("Preparing... Create Test File\n");
    created = false;
    failure_ = Failure{};
    // A name someone made already (by chance or to keep the benchmark from running) is passed over.
    constexpr int kAttempts = 16;
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && fd < 0 && error == EEXIST; ++attempt) {
        const uint64_t random = settings_.random ? settings_.random() : randomNumber();
        path_ = testFilePath(dir, static_cast<uint32_t>(getpid()), random);
        fd = open(path_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        failure_ = failureOf(FailureKind::CreateFile, path_, error);
        return false;
    }
    const std::string &path = path_;
    // Nobody needs the name: a kill, a crash or a power loss leaves no file of a GiB behind.
    removeIfItNames(fd, path);
    created = true;
    fileFd_ = fd;
    // Direct writes, so that the blocks are really allocated on the drive before it is measured.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_DIRECT) != 0) {
        failure_ = failureOf(FailureKind::NoDirectIo, path, errno);
        return false;
    }
    void *buffer = std::aligned_alloc(4096, kChunk);
    if (buffer == nullptr) {
        failure_ = failureOf(FailureKind::OutOfMemory);
        return false;
    }
    // Every MiB gets data of its own: a drive that compresses or deduplicates would move a file of
    // repeated blocks far faster than real data.
    FillGenerator random{monotonicNs() ^ (static_cast<uint64_t>(getpid()) << 32)};
    auto *words = static_cast<uint64_t *>(buffer);
    bool ok = true;
    error = 0;
    for (uint64_t m = 0; m < mib && ok; ++m) {
        for (size_t i = 0; i < kChunk / sizeof(uint64_t); ++i) {
            words[i] = random.next();
        }
        // A short or failed write leaves a hole that the measurement would read as data.
        const ssize_t written = stopped() ? -1 : pwrite(fd, buffer, kChunk, static_cast<off_t>(m * kChunk));
        error = written < 0 ? errno : ENOSPC; // a short write: the file system is full
        ok = written == static_cast<ssize_t>(kChunk);
        if (ok && onMiB) {
            onMiB(m + 1);
        }
    }
    if (ok && fdatasync(fd) != 0) {
        ok = false;
        error = errno;
    }
    std::free(buffer);
    if (!ok && !stopped()) {
        failure_ = failureOf(FailureKind::WriteFile, path, error);
    }
    return ok;
}

void Runner::deleteTestFile()
{
    if (fileFd_ >= 0) {
        removeIfItNames(fileFd_, path_);
        close(fileFd_);
        fileFd_ = -1;
    }
}

RunResult Runner::runChild(const std::vector<std::string> &args)
{
    RunResult failed;
    ResultBlock block;
    if (!block.isValid()) {
        failed.failure = failureOf(FailureKind::SharedMemory, std::string(), block.error());
        return failed;
    }
    if (stopped()) {
        failed.stopped = true;
        return failed;
    }
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(settings_.program);
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    // The child's summary line is for people who start it by hand.
    options.quietOutput = true;
    // The test file reaches the child as an open descriptor: a link put in its place cannot
    // redirect the child's writes.
    if (fileFd_ >= 0) {
        options.fds.emplace_back(fileFd_, kChildFileFd);
    }
    ChildProcess child;
    const int spawnError = child.start(argv, options);
    if (spawnError != 0) {
        failed.failure = failureOf(FailureKind::StartChild, settings_.program, spawnError);
        return failed;
    }

    // A child that outlives its measured time and the grace period is stopped, as is any on a stop.
    const int allowed = requestedSeconds(args) + std::max(settings_.graceSeconds, 0);
    const uint64_t deadline = monotonicNs() + static_cast<uint64_t>(allowed) * 1000000000ull;
    bool overdue = false;
    const int status = child.wait([&] {
        if (stopped()) {
            return true;
        }
        overdue = monotonicNs() >= deadline;
        return overdue;
    });
    if (stopped()) {
        failed.stopped = true;
        return failed;
    }
    if (overdue) {
        failed.failure = failureOf(FailureKind::Overdue, std::string(), 0, allowed);
        return failed;
    }
    if (WIFSIGNALED(status)) {
        failed.failure = failureOf(FailureKind::Signal, std::string(), 0, WTERMSIG(status));
        return failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.failure = failureOf(FailureKind::ExitStatus, std::string(), 0, WEXITSTATUS(status));
        return failed;
    }
    RunResult r = block.read();
    if (r.throughput100 == 0) {
        failed.failure = failureOf(FailureKind::NoResult);
        return failed;
    }
    const Failure implausible = implausibleResult(r);
    if (!implausible.none()) {
        failed.failure = implausible;
        return failed;
    }
    return r;
}

Failure Runner::runTest(const TestShape &test, const std::string &file, double &bestScore, double &bestLatency,
                        const std::function<void(int, double)> &onRun)
{
    std::vector<std::string> args = arguments(test, static_cast<long>(getpid()), file, settings_.seconds);
    if (fileFd_ >= 0) {
        args.insert(args.end() - 1, "--fd=" + std::to_string(kChildFileFd));
    }
    bestScore = 0;
    bestLatency = -1;
    bool measured = false;
    Failure failure;
    for (int run = 1; run <= settings_.runs; ++run) {
        const RunResult r = runChild(args);
        if (r.stopped || stopped()) {
            return Failure{};
        }
        const double score = r.failure.none() ? scoreOf(r.throughput100) : 0;
        if (r.failure.none()) {
            measured = true;
        } else {
            failure = r.failure;
        }
        if (score > bestScore) {
            bestScore = score;
        }
        if (score > 0 && (bestLatency > r.latency || bestLatency < 0)) {
            bestLatency = r.latency;
        }
        if (onRun) {
            onRun(run, score);
        }
    }
    return measured ? Failure{} : failure;
}

// The mount point of the first volume of the drive with more than needed bytes free (or, when
// needed is 0, with more than kMinFreeBytes; free then tells how much), after the stale test files
// and result blocks of earlier benchmarks there are removed; empty when there is none.
std::string testFolder(int diskNumber, uint64_t needed, uint64_t *free)
{
    uint32_t count = OSTRA_MAX_VOLUMES;
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    if (diskNumber < 0 || ostra_get_volumeinfo(diskNumber, &count, volumes) != ST_OK || count == 0) {
        return std::string();
    }
    const int chosen =
        chooseVolume(volumes, std::min<uint32_t>(count, OSTRA_MAX_VOLUMES), needed != 0 ? needed : kMinFreeBytes);
    if (chosen < 0) {
        return std::string();
    }
    char mountPoint[4096] = {};
    if (ostra_get_volume_mountpoint(diskNumber, volumes[chosen].volume, mountPoint, sizeof mountPoint) != ST_OK ||
        mountPoint[0] == '\0') {
        return std::string();
    }
    if (free != nullptr) {
        *free = volumes[chosen].totalNumberOfFreeBytes;
    }
    removeStaleTestFiles(mountPoint);
    removeStaleResultBlocks();
    return mountPoint;
}

Result runBenchmark(int diskNumber, const Settings &settings, const Events &events, const AbortFlag &abort)
{
    Result result;
    result.outcome = Outcome::Failed;
    if (abort.requested()) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    const std::string dir = testFolder(diskNumber, neededFreeBytes(settings.fileMiB), nullptr);
    if (dir.empty()) {
        return result;
    }
    result.folder = dir;
    result.fileMiB = settings.fileMiB;
    Runner runner(settings, abort);
    bool created = false;
    if (!runner.createTestFile(dir, settings.fileMiB, created, [&](uint64_t written) {
            if (events.preparing) {
                events.preparing(written, settings.fileMiB);
            }
        })) {
        if (created) {
            runner.deleteTestFile();
        }
        // A stop while the file was written is no failure: the benchmark just ends.
        if (runner.stopped()) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        result.failure = runner.failure();
        return result;
    }
    for (size_t i = 0; i < settings.tests.size(); ++i) {
        const TestShape &test = settings.tests[i];
        const int index = static_cast<int>(i);
        if (runner.stopped()) {
            break;
        }
        if (events.testStarted) {
            events.testStarted(index);
        }
        TestResult figures;
        double score = 0;
        bool scored = false;
        const Failure failure =
            runner.runTest(test, runner.testFile(), score, figures.latencyMs, [&](int run, double runScore) {
                scored = scored || runScore > 0;
                if (events.run) {
                    events.run(index, run, runScore);
                }
            });
        if (!failure.none()) {
            // No run of this test measured anything: no result, but the reason.
            runner.deleteTestFile();
            result.failure = failure;
            result.testMeasuredNothing = true;
            return result;
        }
        if (runner.stopped()) {
            figures.stopped = true;
            if (events.testStopped) {
                events.testStopped(index);
            }
            if (!scored) {
                break;
            }
        }
        figures.mbPerSecond = score;
        figures.iops = toIops(test, score);
        figures.level = scoreLevel(score);
        if (events.testFinished) {
            events.testFinished(index, figures);
        }
    }
    runner.deleteTestFile();
    result.outcome = runner.stopped() ? Outcome::Stopped : Outcome::Finished;
    return result;
}

SustainedResult runSustained(int diskNumber, uint64_t bytes, const SustainedEvents &events, const AbortFlag &abort)
{
    SustainedResult result;
    if (abort.requested()) {
        return result;
    }
    result.outcome = Outcome::Failed;
    uint64_t free = 0;
    const std::string dir = testFolder(diskNumber, bytes, &free);
    if (bytes == 0) {
        bytes = defaultSustainedBytes(free);
    }
    const uint64_t mib = bytes >> 20;
    if (dir.empty() || mib == 0) {
        return result;
    }
    result.folder = dir;
    result.totalBytes = mib << 20;
    Runner runner(Settings{}, abort);
    bool created = false;
    uint64_t intervalStart = monotonicNs();
    uint64_t intervalMiB = 0;
    const bool written = runner.createTestFile(dir, mib, created, [&](uint64_t doneMiB) {
        const uint64_t now = monotonicNs();
        const uint64_t elapsed = now - intervalStart;
        if (elapsed < 1000000000ull && doneMiB != mib) {
            return;
        }
        const double speed = static_cast<double>((doneMiB - intervalMiB) << 20) / (static_cast<double>(elapsed) / 1e3);
        result.speeds.push_back(speed);
        result.writtenBytes = doneMiB << 20;
        if (events.second) {
            events.second(static_cast<int>(result.speeds.size()) - 1, speed, result.writtenBytes, result.totalBytes);
        }
        intervalStart = now;
        intervalMiB = doneMiB;
    });
    if (created) {
        runner.deleteTestFile();
    }
    result.fall = findFall(result.speeds);
    if (runner.stopped()) {
        result.outcome = Outcome::Stopped;
    } else if (!written) {
        result.failure = runner.failure();
    } else {
        result.outcome = Outcome::Finished;
    }
    return result;
}

} // namespace core::bench
