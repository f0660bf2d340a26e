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
#include <random>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const QByteArray native = QFile::encodeName(path);
    const int fd = open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qDebug().noquote() << QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    created = true;
    // Direct writes, so that the blocks are really allocated on the drive before it is measured.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_DIRECT) != 0) {
        qDebug() << "the test file's file system does not take direct I/O";
        close(fd);
        return false;
    }
    void *buffer = std::aligned_alloc(4096, kChunk);
    if (buffer == nullptr) {
        close(fd);
        return false;
    }
    std::minstd_rand random;
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (size_t i = 0; i < kChunk; ++i) {
        bytes[i] = static_cast<unsigned char>(random() % 256);
    }
    bool ok = true;
    for (quint64 m = 0; m < mib && ok; ++m) {
        // A short or failed write leaves a hole that the measurement would read as data.
        ok = !stopped() && pwrite(fd, buffer, kChunk, static_cast<off_t>(m * kChunk)) == static_cast<ssize_t>(kChunk);
        if (ok) {
            onMiB(m + 1);
        }
    }
    ok = ok && fdatasync(fd) == 0;
    std::free(buffer);
    close(fd);
    return ok;
}

void Runner::deleteTestFile(const QString &path)
{
    unlink(QFile::encodeName(path).constData());
}

RunResult Runner::runDiskSpd(const QStringList &args)
{
    ResultBlock block;
    if (!block.isValid()) {
        return {};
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
    {
        std::lock_guard<std::mutex> lock(childMutex_);
        if (!stopped() && posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ) == 0) {
            child_ = pid;
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0) {
        return {};
    }

    // Wait without reaping, so that the process ID cannot be reused while a stop may still signal it.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(childMutex_);
        child_ = -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return block.read();
}

void Runner::runTest(work::TestType_E test, const QString &file, double &bestScore, double &bestLatency,
                     const std::function<void(int, double)> &onRun)
{
    const QStringList args = arguments(test, getpid(), file);
    bestScore = 0;
    bestLatency = -1;
    for (int run = 1; run <= settings_.runs; ++run) {
        const RunResult r = runDiskSpd(args);
        const double score = scoreOf(r.throughput100);
        if (score > bestScore) {
            bestScore = score;
        }
        if (score > 0 && (bestLatency > r.latency || bestLatency < 0)) {
            bestLatency = r.latency;
        }
        onRun(run, score);
        if (stopped()) {
            break;
        }
    }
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
        qDebug() << "get volume err";
        emit sigPerformanceFail();
        return;
    }
    if (count == 0) {
        qDebug() << "磁盘无分区";
        emit sigPerformanceFail();
        return;
    }
    const int chosen = benchmark::chooseVolume(volumes, std::min<uint32_t>(count, OSTRA_MAX_VOLUMES));
    if (chosen < 0) {
        qDebug() << "硬盘容量不够开1G测试文本";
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
        qDebug().noquote() << "创建测试文件失败" << volumeName;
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
        runner.runTest(test, path, score, latency,
                       [this, test](int run, double runScore) { emit sigPerformanceRun(test, run, runScore); });
        qDebug().noquote() << QStringLiteral("maxScore : %1 minLatency:%2").arg(score).arg(latency);
        const uint level = benchmark::scoreLevel(score);
        const bool random = test == work::RandomRead || test == work::RandomWrite;
        emit sigPerformanceTestFinish(test, random ? benchmark::toIops(score) : score, level);
    }
    runner.deleteTestFile(path);
    emit sigPerformanceFinish();
}
