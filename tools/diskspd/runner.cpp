// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include <liburing.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace diskspd {

namespace {

// Measures a regular file through io_uring with one Worker per thread. run checks the memory,
// opens the target and counts its blocks; each thread then sets up its own Worker, meets the
// others at the StartLine and keeps its requests in flight until the common end time. The threads
// share the options, the descriptor and the StartLine, while the counters belong to one Worker
// each and are added up after the join, so they need no lock. Failures travel as text in the
// Worker and reach the caller through run.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kHugePage = 2 << 20;

// The monotonic clock is not moved when the system's date is set, so differences between two
// readings are usable as latencies.
uint64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// splitmix64: cheap, and good enough for picking offsets and filling buffers.
struct Random {
    uint64_t state;
    // The constant is added before the mixing, so any seed works, 0 included.
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Page-aligned memory from mmap, as O_DIRECT and registered buffers want.
class PageBuffer {
public:
    // Rounds the size up to whole 2 MiB pages, so 128 KiB takes 2 MiB and 3 MiB takes 4 MiB. One
    // more huge page is mapped as slack for aligning the start. A failed mapping leaves data()
    // null, which the user must check.
    explicit PageBuffer(uint64_t bytes) : bytes_((bytes + kHugePage - 1) / kHugePage * kHugePage)
    {
        // Huge pages where the system gives them: a request's buffer is then one physically
        // contiguous segment, so the block layer need not split large requests.
        void *p = mmap(nullptr, bytes_ + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return;
        }
        mapped_ = static_cast<unsigned char *>(p);
        const auto address = reinterpret_cast<uintptr_t>(p);
        // An address 0x1000 past a 2 MiB boundary is moved up by 0x1FF000. The outer remainder
        // turns a full page of padding into 0 when the address is already aligned.
        data_ = mapped_ + ((kHugePage - address % kHugePage) % kHugePage);
        // This is a hint whose result is not needed: ordinary pages serve too.
        madvise(data_, bytes_, MADV_HUGEPAGE);
    }
    ~PageBuffer()
    {
        if (mapped_ != nullptr) {
            // Unmaps from the address mmap returned, not from the aligned data_, and with the
            // slack included.
            munmap(mapped_, bytes_ + kHugePage);
        }
    }
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;
    unsigned char *data() const { return data_; }

private:
    uint64_t bytes_;
    unsigned char *mapped_ = nullptr;
    unsigned char *data_ = nullptr;
};

std::string errnoText(const char *what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Registered buffers count against the locked-memory limit of an unprivileged user.
void raiseLockedMemoryLimit()
{
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privilege. A failure here is
    // not reported; if the limit is then too low, registering the buffers fails with its own
    // message.
    if (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_MEMLOCK, &limit);
    }
}

// One place for a request in flight. Its index is also the request's user_data and selects its
// block in the worker's buffer.
struct Slot {
    uint64_t submittedNs = 0;
};

// One thread's share of the run.
class Worker {
public:
    Worker(const Options &options, int fd, uint64_t blocks, unsigned index)
        : options_(options), fd_(fd), blocks_(blocks), slots_(options.queueDepth),
          slotMemory_(options.blockBytes * options.queueDepth)
    {
        // The index sits in the top byte, so workers made at the same instant still draw different
        // sequences.
        random_.state = nowNs() ^ (static_cast<uint64_t>(getpid()) << 32) ^ (uint64_t{index} << 56);
        // Spreads the sequential starts over the file: with 1000 blocks, four threads begin at
        // blocks 0, 250, 500 and 750.
        nextBlock_ = blocks_ * index / options.threads;
    }

    // Allocates the buffers and the ring on the thread that will submit to it.
    bool setUp()
    {
        if (slotMemory_.data() == nullptr) {
            error_ = "out of memory for the buffers";
            return false;
        }
        fill();
        io_uring_params params{};
        // Completions are posted only when this thread asks for them (each submission does): no
        // interrupt of the thread per completion. Older kernels get the flags they know.
        int rc = -EINVAL;
        for (unsigned flags : {IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN,
                               IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN, 0u}) {
            params = io_uring_params{};
            params.flags = flags;
            rc = io_uring_queue_init_params(options_.queueDepth, &ring_, &params);
            if (rc != -EINVAL) {
                break;
            }
        }
        if (rc < 0) {
            error_ = errnoText("io_uring_queue_init", -rc);
            return false;
        }
        ringReady_ = true;
        // Every refill is a call into the kernel: a registered ring descriptor spares each call the
        // descriptor lookup. Without it (an older kernel) the ring works all the same.
        io_uring_register_ring_fd(&ring_);
        rc = io_uring_register_files(&ring_, &fd_, 1);
        if (rc < 0) {
            error_ = errnoText("io_uring_register_files", -rc);
            return false;
        }
        iovec buffers[1] = {{slotMemory_.data(), options_.blockBytes * options_.queueDepth}};
        rc = io_uring_register_buffers(&ring_, buffers, 1);
        if (rc < 0) {
            error_ = errnoText("io_uring_register_buffers", -rc);
            return false;
        }
        return true;
    }

    // After setUp: keeps the requests in flight from startNs until endNs. Every completion in the
    // ring is reaped in one batch; each refill goes to the kernel as soon as it is prepared, so that
    // the drive starts on it while the rest of the batch is handled (refills held back to the
    // batch's end leave the drive idle: measured, a third fewer IOPS at depth 32), and each such
    // call also brings in the completions that arrived meanwhile. Only when the ring holds no
    // completion does the thread sleep, until a batch (an eighth of the depth, at least one) is in.
    bool run(uint64_t startNs, uint64_t measureFromNs, uint64_t endNs)
    {
        for (unsigned slot = 0; slot < options_.queueDepth; ++slot) {
            prepare(slot, startNs);
        }
        unsigned inFlight = options_.queueDepth;
        const unsigned batch = std::max(1u, options_.queueDepth / 8);
        bool refill = true;
        std::vector<io_uring_cqe *> cqes(options_.queueDepth);
        while (inFlight > 0) {
            unsigned ready = io_uring_peek_batch_cqe(&ring_, cqes.data(), options_.queueDepth);
            if (ready == 0) {
                // Past the end nothing is refilled: the last requests are all waited for at once.
                const unsigned wanted = refill ? std::min(inFlight, batch) : inFlight;
                const int rc = io_uring_submit_and_wait(&ring_, wanted);
                if (rc < 0 && rc != -EINTR) {
                    error_ = errnoText("io_uring_submit", -rc);
                    return false;
                }
                continue;
            }
            const uint64_t now = nowNs();
            refill = now < endNs;
            const bool counted = now >= measureFromNs && now < endNs;
            for (unsigned i = 0; i < ready; ++i) {
                const io_uring_cqe *cqe = cqes[i];
                --inFlight;
                const auto slot = static_cast<unsigned>(cqe->user_data);
                if (cqe->res != static_cast<int>(options_.blockBytes)) {
                    error_ = cqe->res < 0 ? errnoText("request failed", -cqe->res)
                                          : "short transfer of " + std::to_string(cqe->res) + " bytes";
                    io_uring_cq_advance(&ring_, ready);
                    return false;
                }
                if (counted) {
                    record(now - slots_[slot].submittedNs);
                }
                if (refill) {
                    prepare(slot, now);
                    ++inFlight;
                    // The batch's last refill goes with the wait that follows: one call less.
                    if (i + 1 == ready) {
                        continue;
                    }
                    const int rc = io_uring_submit(&ring_);
                    if (rc < 0 && rc != -EINTR && rc != -EAGAIN && rc != -EBUSY) {
                        error_ = errnoText("io_uring_submit", -rc);
                        io_uring_cq_advance(&ring_, ready);
                        return false;
                    }
                }
            }
            io_uring_cq_advance(&ring_, ready);
        }
        return true;
    }

    ~Worker()
    {
        // The destructor's body runs before the members are destroyed, so the ring is closed while
        // slotMemory_ is still mapped.
        if (ringReady_) {
            io_uring_queue_exit(&ring_);
        }
    }

    uint64_t requests = 0;
    double latencySum = 0;
    double latencyMin = 0;
    double latencyMax = 0;
    const std::string &error() const { return error_; }

private:
    // Writes without -Z carry a counting pattern; with -Z random bytes that never repeat.
    void fill()
    {
        unsigned char *slots = slotMemory_.data();
        const uint64_t slotBytes = options_.blockBytes * options_.queueDepth;
        if (options_.randomWriteBytes != 0) {
            // The total is a multiple of 4096, so steps of 8 end exactly at the buffer's end.
            for (uint64_t i = 0; i < slotBytes; i += 8) {
                const uint64_t r = random_.next();
                std::memcpy(slots + i, &r, 8);
            }
        } else {
            for (uint64_t i = 0; i < slotBytes; ++i) {
                slots[i] = static_cast<unsigned char>(i);
            }
        }
    }

    // Returns a multiple of the block size below blocks_ * blockBytes. Sequential runs go back to
    // block 0 after the last one.
    uint64_t nextOffset()
    {
        uint64_t block;
        if (options_.random) {
            block = random_.next() % blocks_;
        } else {
            block = nextBlock_;
            nextBlock_ = nextBlock_ + 1 == blocks_ ? 0 : nextBlock_ + 1;
        }
        return block * options_.blockBytes;
    }

    bool nextIsWrite()
    {
        if (options_.writePercent == 0 || options_.writePercent == 100) {
            return options_.writePercent == 100;
        }
        // The draw is 0 to 99, so with -w30 the values 0 to 29 become writes. Pure reads and pure
        // writes are settled above without a draw.
        return random_.next() % 100 < options_.writePercent;
    }

    void prepare(unsigned slot, uint64_t now)
    {
        io_uring_sqe *sqe = io_uring_get_sqe(&ring_);
        // The ring has one entry per slot and a slot is refilled only after its completion.
        const auto length = static_cast<unsigned>(options_.blockBytes);
        const uint64_t offset = nextOffset();
        unsigned char *slotBuffer = slotMemory_.data() + options_.blockBytes * slot;
        if (!nextIsWrite()) {
            io_uring_prep_read_fixed(sqe, 0, slotBuffer, length, offset, 0);
        } else if (options_.randomWriteBytes == 0) {
            io_uring_prep_write_fixed(sqe, 0, slotBuffer, length, offset, 0);
        } else {
            // Random bytes, every 512-byte sector stamped with 8 new ones before each write (the
            // slot is not in flight now): no two writes carry the same data, so a drive that
            // deduplicates or compresses gains nothing.
            for (uint64_t at = 0; at < length; at += 512) {
                // A 4096-byte block gets eight stamps, at 0, 512 and so on up to 3584, which costs
                // far less than refilling it.
                const uint64_t r = random_.next();
                std::memcpy(slotBuffer + at, &r, 8);
            }
            io_uring_prep_write_fixed(sqe, 0, slotBuffer, length, offset, 0);
        }
        // Tells the kernel that the 0 passed above is an index into the registered files, not
        // descriptor 0. It must follow the prep call, which resets the flags.
        sqe->flags |= IOSQE_FIXED_FILE;
        sqe->user_data = slot;
        if (options_.latency) {
            slots_[slot].submittedNs = now;
        }
    }

    void record(uint64_t latencyNs)
    {
        ++requests;
        // Without -L no submission time was stored, so latencyNs means nothing and must not be
        // used.
        if (!options_.latency) {
            return;
        }
        const double seconds = static_cast<double>(latencyNs) / 1e9;
        latencySum += seconds;
        // latencyMin starts at 0, so the first request has to replace it; a plain minimum would
        // stay at 0.
        latencyMin = requests == 1 ? seconds : std::min(latencyMin, seconds);
        latencyMax = std::max(latencyMax, seconds);
    }

    const Options &options_;
    // Borrowed: run closes it after all threads have been joined.
    int fd_;
    uint64_t blocks_;
    std::vector<Slot> slots_;
    PageBuffer slotMemory_;
    Random random_{};
    uint64_t nextBlock_ = 0;
    io_uring ring_{};
    bool ringReady_ = false;
    std::string error_;
};

// The memory the system could give the buffers now, in bytes; 0 when it cannot tell.
uint64_t memoryAvailable()
{
    FILE *meminfo = std::fopen("/proc/meminfo", "re");
    if (meminfo != nullptr) {
        char line[128];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                std::fclose(meminfo);
                // The kernel gives the figure in units of 1024 bytes.
                return static_cast<uint64_t>(kib) * 1024;
            }
        }
        std::fclose(meminfo);
    }
    // Used when /proc/meminfo cannot be read or has no such line.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

// The target as a descriptor: the inherited one, or the path opened without following a link
// and without waiting (a FIFO), checked to be a regular file before anything is read or written.
int openTarget(const Options &options, std::string &error)
{
    const bool writes = options.writePercent > 0;
    int fd = -1;
    if (options.inheritedFd >= 0) {
        fd = options.inheritedFd;
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0) {
            error = errnoText(("descriptor " + std::to_string(fd)).c_str(), errno);
            return -1;
        }
        // Even -w100 needs read and write access here; a write-only descriptor is refused.
        if (writes && (flags & O_ACCMODE) != O_RDWR) {
            close(fd);
            error = options.target + ": the descriptor is not open for writing";
            return -1;
        }
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    } else {
        fd =
            open(options.target.c_str(), (writes ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = errnoText(options.target.c_str(), errno);
            if (errno == ELOOP) {
                error += " (a symbolic link: name the file itself)";
            }
            return -1;
        }
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = options.target + ": not a regular file";
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Clears the O_NONBLOCK used for opening and makes O_DIRECT follow -S, whatever mode an
    // inherited descriptor came with. These flags belong to the open file description, so the
    // process that passed the descriptor sees the change too.
    const int wanted = (flags & ~(O_NONBLOCK | O_DIRECT)) | (options.direct ? O_DIRECT : 0);
    if (flags < 0 || (wanted != flags && fcntl(fd, F_SETFL, wanted) != 0)) {
        error = errnoText(options.target.c_str(), errno);
        if (errno == EINVAL && options.direct) {
            error += " (the file system does not take direct I/O; leave out -S)";
        }
        close(fd);
        return -1;
    }
    return fd;
}

// Every worker's set-up ends here; the measured time starts when the last one arrives.
class StartLine {
public:
    explicit StartLine(unsigned workers) : waiting_(workers) {}
    // Blocks until the expected number of workers has arrived and gives all of them the same start
    // time. A worker that skipped this call would leave the others waiting for good.
    uint64_t arrive()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) {
            startNs_ = nowNs();
            all_.notify_all();
        } else {
            // The predicate covers spurious wake-ups and is tested under the mutex that guards
            // waiting_.
            all_.wait(lock, [this] { return waiting_ == 0; });
        }
        return startNs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable all_;
    unsigned waiting_;
    uint64_t startNs_ = 0;
};

} // namespace

bool run(const Options &options, Result &result, std::string &error)
{
    // Each thread holds depth blocks of its own.
    const uint64_t perThread = options.blockBytes * options.queueDepth;
    // With -b1M -o32 -t4 this is 128 MiB. When the available memory is unknown (0), the check is
    // skipped and setUp reports a failed allocation.
    const uint64_t needed = perThread * options.threads;
    const uint64_t available = memoryAvailable();
    if (available != 0 && needed > available) {
        error = "the buffers need " + std::to_string(needed >> 20) + " MiB (block size x requests in flight x " +
                "threads), more than the " + std::to_string(available >> 20) + " MiB of memory available";
        return false;
    }
    const int fd = openTarget(options, error);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    fstat(fd, &st);
    // Rounds down: a file of 1000000 bytes holds 15 blocks of 64K, and its last 16960 bytes are
    // left alone.
    const uint64_t blocks = static_cast<uint64_t>(st.st_size) / options.blockBytes;
    if (blocks == 0) {
        close(fd);
        error = options.target + ": smaller than one block";
        return false;
    }
    raiseLockedMemoryLimit();

    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned i = 0; i < options.threads; ++i) {
        workers.push_back(std::make_unique<Worker>(options, fd, blocks, i));
    }
    // The set-up (buffers, rings) is not charged to the measured time, which starts with the
    // first submission; a worker whose set-up failed still arrives, and then does not run.
    StartLine startLine(options.threads);
    // char rather than bool, because vector<bool> packs its elements into shared words and the
    // threads write theirs concurrently.
    std::vector<char> ok(options.threads, 0);
    auto work = [&](unsigned i) {
        const bool ready = workers[i]->setUp();
        const uint64_t start = startLine.arrive();
        const uint64_t measureFrom = start + uint64_t{options.warmupSeconds} * 1000000000ull;
        const uint64_t end = measureFrom + uint64_t{options.durationSeconds} * 1000000000ull;
        ok[i] = ready && workers[i]->run(start, measureFrom, end);
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < options.threads; ++i) {
        // Starts at 1 because this thread runs worker 0 itself, which makes exactly
        // options.threads arrivals at the StartLine.
        threads.emplace_back(work, i);
    }
    work(0);
    for (std::thread &t : threads) {
        t.join();
    }
    close(fd);

    result = Result{};
    // The nominal window, not the time elapsed, because requests are counted within exactly that
    // window.
    result.seconds = options.durationSeconds;
    for (unsigned i = 0; i < options.threads; ++i) {
        // One failed worker voids the whole run; the lowest index supplies the message.
        if (!ok[i]) {
            error = workers[i]->error();
            return false;
        }
        const Worker &w = *workers[i];
        if (w.requests != 0) {
            // A worker without requests is skipped, as its minimum of 0 would win. result.requests
            // is still 0 for the first worker that counts, so it must be increased after this
            // line.
            result.latencyMin = result.requests == 0 ? w.latencyMin : std::min(result.latencyMin, w.latencyMin);
            result.latencyMax = std::max(result.latencyMax, w.latencyMax);
        }
        result.requests += w.requests;
        result.latencySum += w.latencySum;
    }
    result.bytes = result.requests * options.blockBytes;
    if (result.requests == 0) {
        error = "no request completed within the " + std::to_string(options.durationSeconds) + " s measured";
        return false;
    }
    return true;
}

} // namespace diskspd
