// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/benchmark.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "debuglog.h"

extern char **environ;

namespace benchmark {

namespace {

constexpr size_t kResultBlockBytes = 16;
constexpr size_t kChunk = 1 << 20;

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
            return;
        }
        owned_ = true;
        if (ftruncate(fd, kResultBlockBytes) == 0) {
            void *view = mmap(nullptr, kResultBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            view_ = view == MAP_FAILED ? nullptr : static_cast<unsigned char *>(view);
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
    unsigned char *view_ = nullptr;
};

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// splitmix64: fast, and every 8 bytes of the test file differ from the others.
struct FillGenerator {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

quint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<quint64>(ts.tv_sec) * 1000000000ull + static_cast<quint64>(ts.tv_nsec);
}

// The test file's descriptor in the child.
constexpr int kChildFileFd = 3;

quint32 tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<quint32>(static_cast<quint64>(ts.tv_sec) * 1000u + static_cast<quint64>(ts.tv_nsec) / 1000000u);
}

} // namespace

uint scoreLevel(double mbPerSecond)
{
    if (mbPerSecond <= 0.1) {
        return 0;
    }
    const double level = 30.0 * std::log10(10.0 * mbPerSecond);
    return level >= 150.0 ? 150u : static_cast<uint>(level);
}

double toIops(double mbPerSecond)
{
    return mbPerSecond * 1000.0 * 1000.0 / 4096.0;
}

double scoreOf(quint64 throughput100)
{
    return static_cast<double>(throughput100 / 10) / 1000.0;
}

QStringList arguments(work::TestType_E test, qint64 pid, const QString &file)
{
    const char *options = "";
    switch (test) {
    case work::SequenceRead:
        options = "-b1024K -o8 -t1 -W0 -S -w0 -ag";
        break;
    case work::RandomRead:
        options = "-b4K -o32 -t1 -W0 -S -w0 -r -ag";
        break;
    case work::SequenceWrite:
        options = "-b1024K -o8 -t1 -W0 -S -w100 -Z1024K -ag";
        break;
    case work::RandomWrite:
        options = "-b4K -o32 -t1 -W0 -S -w100 -r -Z4K -ag";
        break;
    }
    QStringList args = QString::fromLatin1(options).split(QLatin1Char(' '));
    args << QStringLiteral("-d5") << QStringLiteral("-A%1").arg(pid) << QStringLiteral("-L") << file;
    return args;
}

int chooseVolume(const VolumeInfo *volumes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (volumes[i].totalNumberOfFreeBytes > kMinFreeBytes) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString testFilePath(const QString &dir, quint32 tick)
{
    return QDir(dir).filePath(QStringLiteral("TarnwellBench") +
                              QStringLiteral("%1").arg(tick, 8, 16, QLatin1Char('0')).toUpper());
}

int requestedSeconds(const QStringList &args)
{
    int seconds = 0;
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("-d")) || a.startsWith(QLatin1String("-W"))) {
            bool ok = false;
            const int value = a.mid(2).toInt(&ok);
            if (ok && value > 0) {
                seconds += value;
            }
        }
    }
    return seconds;
}

QString implausibleResult(const RunResult &r)
{
    const double bytesPerSecond = static_cast<double>(r.throughput100) * 100.0;
    if (bytesPerSecond > kMaxBytesPerSecond || !std::isfinite(r.latency) || r.latency < 0) {
        return QCoreApplication::translate("work", "测试程序报告的结果不可能达到（%1 MB/s），已视为失败")
            .arg(bytesPerSecond / 1e6, 0, 'g', 3);
    }
    return QString();
}

Runner::~Runner()
{
    if (fileFd_ >= 0) {
        close(fileFd_);
    }
}

void Runner::requestStop()
{
    if (stopped_.exchange(true)) {
        return;
    }
    std::lock_guard<std::mutex> lock(childMutex_);
    if (child_ > 0) {
        kill(child_, SIGKILL);
    }
}

bool Runner::createTestFile(const QString &path, quint64 mib, bool &created, const std::function<void(quint64)> &onMiB)
{
    std::fputs("Preparing... Create Test File\n", stdout);
    std::fflush(stdout);
    created = false;
    failure_.clear();
    const QByteArray native = QFile::encodeName(path);
    const int fd = open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        qCDebug(lcTarnwell).noquote() << QStringLiteral("cannot create %1: %2").arg(path, errorText(error));
        failure_ = QCoreApplication::translate("work", "无法创建测试文件 %1：%2")
                       .arg(QDir::toNativeSeparators(path), errorText(error));
        return false;
    }
    created = true;
    fileFd_ = fd;
    // Direct writes, so that the blocks are really allocated on the drive before it is measured.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_DIRECT) != 0) {
        qCDebug(lcTarnwell) << "the test file's file system does not take direct I/O";
        failure_ =
            QCoreApplication::translate("work", "测试文件所在的文件系统不支持直接读写（%1）").arg(errorText(errno));
        return false;
    }
    void *buffer = std::aligned_alloc(4096, kChunk);
    if (buffer == nullptr) {
        failure_ = QCoreApplication::translate("work", "内存不足");
        return false;
    }
    // Every MiB gets data of its own: a drive that compresses or deduplicates would move a file of
    // repeated blocks far faster than real data.
    FillGenerator random{monotonicNs() ^ (static_cast<quint64>(getpid()) << 32)};
    auto *words = static_cast<quint64 *>(buffer);
    bool ok = true;
    int error = 0;
    for (quint64 m = 0; m < mib && ok; ++m) {
        for (size_t i = 0; i < kChunk / sizeof(quint64); ++i) {
            words[i] = random.next();
        }
        // A short or failed write leaves a hole that the measurement would read as data.
        const ssize_t written = stopped() ? -1 : pwrite(fd, buffer, kChunk, static_cast<off_t>(m * kChunk));
        error = written < 0 ? errno : ENOSPC; // a short write: the file system is full
        ok = written == static_cast<ssize_t>(kChunk);
        if (ok) {
            onMiB(m + 1);
        }
    }
    if (ok && fdatasync(fd) != 0) {
        ok = false;
        error = errno;
    }
    std::free(buffer);
    if (!ok && !stopped()) {
        failure_ = QCoreApplication::translate("work", "无法写入测试文件 %1：%2")
                       .arg(QDir::toNativeSeparators(path), errorText(error));
    }
    return ok;
}

void Runner::deleteTestFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat ours {};
    struct stat named {};
    const bool known = fileFd_ >= 0 && fstat(fileFd_, &ours) == 0;
    if (fileFd_ >= 0) {
        close(fileFd_);
        fileFd_ = -1;
    }
    // Only our file goes: whatever someone put in its place stays.
    if (known &&
        (lstat(native.constData(), &named) != 0 || named.st_dev != ours.st_dev || named.st_ino != ours.st_ino)) {
        return;
    }
    unlink(native.constData());
}

RunResult Runner::runDiskSpd(const QStringList &args)
{
    RunResult failed;
    ResultBlock block;
    if (!block.isValid()) {
        failed.failure = QCoreApplication::translate("work", "无法创建测试结果的共享内存：%1").arg(errorText(errno));
        return failed;
    }
    const QByteArray program = QFile::encodeName(settings_.program);
    QList<QByteArray> storage;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QString &a : args) {
        storage << a.toLocal8Bit();
    }
    for (QByteArray &a : storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The child's summary line is for people who start it by hand.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The test file reaches the child as an open descriptor: a link put in its place cannot
    // redirect the child's writes. (dup2 onto itself clears close-on-exec as well.)
    if (fileFd_ >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fileFd_, kChildFileFd);
    }
    // The child starts with no blocked signals and default handlers, whatever this thread holds.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int spawnError = 0;
    {
        std::lock_guard<std::mutex> lock(childMutex_);
        if (!stopped()) {
            spawnError = posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
            if (spawnError == 0) {
                child_ = pid;
            } else {
                pid = -1;
            }
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0) {
        failed.stopped = stopped();
        if (!failed.stopped) {
            failed.failure = QCoreApplication::translate("work", "无法启动测试程序 %1：%2")
                                 .arg(QDir::toNativeSeparators(settings_.program), errorText(spawnError));
        }
        return failed;
    }

    // Wait without reaping, so that the process ID cannot be reused while a stop may still signal
    // it; a child that outlives its measured time and the grace period is stopped.
    const int allowed = requestedSeconds(args) + std::max(settings_.graceSeconds, 0);
    const quint64 deadline = monotonicNs() + static_cast<quint64>(allowed) * 1000000000ull;
    bool overdue = false;
    for (;;) {
        siginfo_t info{};
        const int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
        if (rc == 0 && info.si_pid == pid) {
            break;
        }
        if (rc != 0 && errno != EINTR) {
            break;
        }
        if (!overdue && monotonicNs() >= deadline) {
            overdue = true;
            std::lock_guard<std::mutex> lock(childMutex_);
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard<std::mutex> lock(childMutex_);
        child_ = -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped()) {
        failed.stopped = true;
        return failed;
    }
    if (overdue) {
        failed.failure = QCoreApplication::translate("work", "测试程序在 %1 秒内没有结束，已被终止").arg(allowed);
        return failed;
    }
    if (WIFSIGNALED(status)) {
        failed.failure = QCoreApplication::translate("work", "测试程序被信号 %1 终止").arg(WTERMSIG(status));
        return failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.failure = QCoreApplication::translate("work", "测试程序运行失败（退出码 %1）").arg(WEXITSTATUS(status));
        return failed;
    }
    RunResult r = block.read();
    if (r.throughput100 == 0) {
        failed.failure = QCoreApplication::translate("work", "测试程序没有报告结果");
        return failed;
    }
    const QString implausible = implausibleResult(r);
    if (!implausible.isEmpty()) {
        failed.failure = implausible;
        return failed;
    }
    return r;
}

QString Runner::runTest(work::TestType_E test, const QString &file, double &bestScore, double &bestLatency,
                        const std::function<void(int, double)> &onRun)
{
    QStringList args = arguments(test, getpid(), file);
    if (fileFd_ >= 0) {
        args.insert(args.size() - 1, QStringLiteral("--fd=%1").arg(kChildFileFd));
    }
    bestScore = 0;
    bestLatency = -1;
    bool measured = false;
    QString failure;
    for (int run = 1; run <= settings_.runs; ++run) {
        const RunResult r = runDiskSpd(args);
        if (r.stopped || stopped()) {
            return QString();
        }
        const double score = r.failure.isEmpty() ? scoreOf(r.throughput100) : 0;
        if (r.failure.isEmpty()) {
            measured = true;
        } else {
            qCDebug(lcTarnwell).noquote() << QStringLiteral("run %1: %2").arg(run).arg(r.failure);
            failure = r.failure;
        }
        if (score > bestScore) {
            bestScore = score;
        }
        if (score > 0 && (bestLatency > r.latency || bestLatency < 0)) {
            bestLatency = r.latency;
        }
        onRun(run, score);
    }
    return measured ? QString() : failure;
}

} // namespace benchmark

void work::doPerformanceTest()
{
    if (!beginTask()) {
        return;
    }
    benchmark::Runner runner(m_benchmark);
    // A stop from now on reaches the runner; one that came between beginTask() and here is passed on.
    m_control->setStopAction([&runner]() { runner.requestStop(); });
    if (!isRunning()) {
        runner.requestStop();
    }
    runBenchmark(runner);
    m_control->setStopAction({});
}

void work::runBenchmark(benchmark::Runner &runner)
{
    uint32_t count = OSTRA_MAX_VOLUMES;
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    if (!m_target.isValid() || ostra_get_volumeinfo(m_target.diskNumber, &count, volumes) != ST_OK) {
        qCDebug(lcTarnwell) << "get volume err";
        emit sigPerformanceFail();
        return;
    }
    if (count == 0) {
        qCDebug(lcTarnwell) << "磁盘无分区";
        emit sigPerformanceFail();
        return;
    }
    const int chosen = benchmark::chooseVolume(volumes, std::min<uint32_t>(count, OSTRA_MAX_VOLUMES));
    if (chosen < 0) {
        qCDebug(lcTarnwell) << "硬盘容量不够开1G测试文本";
        emit sigPerformanceFail();
        return;
    }
    char mountPoint[4096] = {};
    const QString volumeName =
        QString::fromLocal8Bit(volumes[chosen].volume, static_cast<int>(strnlen(volumes[chosen].volume, 32)));
    QString path;
    if (ostra_get_volume_mountpoint(m_target.diskNumber, volumes[chosen].volume, mountPoint, sizeof mountPoint) ==
        ST_OK) {
        path = benchmark::testFilePath(QFile::decodeName(mountPoint), benchmark::tickCount());
    }
    bool created = false;
    if (path.isEmpty() || !runner.createTestFile(path, m_benchmark.fileMiB, created, [this](quint64 written) {
            emit sigPerformancePreparing(static_cast<int>(written), static_cast<int>(m_benchmark.fileMiB));
        })) {
        if (created) {
            runner.deleteTestFile(path);
        }
        // A stop while the file was written is no failure: the task just ends.
        if (runner.stopped()) {
            return;
        }
        qCDebug(lcTarnwell).noquote() << "创建测试文件失败" << volumeName;
        if (!runner.failure().isEmpty()) {
            emit sigFailWithText(runner.failure());
        }
        emit sigPerformanceFail();
        return;
    }
    for (work::TestType_E test : benchmark::kOrder) {
        if (!isRunning()) {
            runner.deleteTestFile(path);
            return;
        }
        double score = 0;
        double latency = -1;
        bool scored = false;
        const QString failure = runner.runTest(test, path, score, latency, [&](int run, double runScore) {
            scored = scored || runScore > 0;
            emit sigPerformanceRun(test, run, runScore);
        });
        qCDebug(lcTarnwell).noquote() << QStringLiteral("maxScore : %1 minLatency:%2").arg(score).arg(latency);
        if (!failure.isEmpty()) {
            // No run of this test measured anything: no result, but the reason.
            runner.deleteTestFile(path);
            emit sigFailWithText(QCoreApplication::translate("work", "测试没有测得任何结果：%1").arg(failure));
            emit sigPerformanceFail();
            return;
        }
        const uint level = benchmark::scoreLevel(score);
        const bool random = test == work::RandomRead || test == work::RandomWrite;
        if (runner.stopped()) {
            emit sigPerformanceTestStopped(test);
            if (!scored) {
                break;
            }
        }
        emit sigPerformanceTestFinish(test, random ? benchmark::toIops(score) : score, level);
    }
    runner.deleteTestFile(path);
    if (runner.stopped()) {
        return;
    }
    emit sigPerformanceFinish();
}
