/* SPDX-License-Identifier: GPL-3.0-or-later */
// The copy of a clone: a reader that produces chunks of at most 2048 sectors, each tagged with its
// sector position, and a writer that puts every chunk at the same position on the target. They
// meet in a ring of ten slots, so the reader runs at most ten chunks ahead; each side keeps up to
// kQueueDepth transfers in flight through the library's transfer queue (io_uring on Linux, over
// buffers registered once: the ring's and the sides' own, which only ever change hands).
//
// The target's new partition tables travel last, in one chunk of their own, and are written only
// once every copied sector is flushed (and, on request, read back and found equal): a clone that
// ends early for any reason, a killed process included, leaves a target without a layout.
//
// Plain standard threads' primitives, no Qt: the thread sanitizer sees every hand-over, and the
// command line uses the same code. One ring serves one clone; either side that ends early closes
// it, which wakes the other side, and a closed ring hands out nothing more.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ostraAPI.h"
#include "clone_layout.h"
#include "drive_handle.h"
#include "flow.h"
#include "freeze_guard.h"

namespace core::migration {

constexpr uint32_t kChunkSectors = 2048;
constexpr uint32_t kChunkBytes = kChunkSectors * kSectorBytes;
constexpr size_t kRingSlots = 10;
// Transfers in flight on each side (the reader's reads, the writer's writes).
constexpr uint32_t kQueueDepth = 4;
constexpr int kAttempts = 5;
// How often a wait of the ring looks at the abort flag it watches.
constexpr std::chrono::milliseconds kAbortPoll{20};

// Sector memory aligned for direct I/O, zeroed when allocated.
class SectorBuffer {
public:
    explicit SectorBuffer(size_t bytes = kChunkBytes);
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    void swap(SectorBuffer &other) noexcept;

private:
    struct Free {
        void operator()(uint8_t *p) const;
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t size_ = 0;
};

enum class ChunkKind {
    Copy,   // sectors to write at startSector
    Verify, // the source's sectors again, to compare with what the target now holds
    Layout, // the new tables: the head at startSector, the backup GPT (if any) behind it in data
};

struct Chunk {
    uint64_t startSector = 0;
    uint32_t sectorCount = 0;
    ChunkKind kind = ChunkKind::Copy;
    // Layout: where the backup GPT goes and its size; its bytes follow the head's in data.
    uint64_t backupStart = 0;
    uint32_t backupSectors = 0;
    SectorBuffer data;
};

class ChunkRing {
public:
    ChunkRing();
    ChunkRing(const ChunkRing &) = delete;
    ChunkRing &operator=(const ChunkRing &) = delete;

    // Waits for a free slot and hands the chunk over (its buffer is exchanged with the slot's,
    // without copying); false, with nothing handed over, once the ring is closed.
    bool put(Chunk &chunk);
    // Waits for the next chunk in order; false once the ring is closed, or when the reader has
    // finished and every chunk it put has been taken.
    bool take(Chunk &chunk);
    // The reader has put its last chunk.
    void finishPutting();
    // Ends the clone early: both sides are woken and get nothing more.
    void close();
    bool isClosed() const;
    // Waits for the time given unless the ring is closed first; false when it is closed.
    bool pause(std::chrono::milliseconds time);
    // An abort flag that, once requested, closes the ring as close() does (set before the clone
    // starts; the flag must outlive the ring's use).
    void watch(const AbortFlag *abort);
    // The watched flag has been requested.
    bool aborted() const;
    // The buffers the sides' own chunks start with (kQueueDepth for the reader from 0, as many for
    // the writer after them): swapped into a side's chunk before its first transfer.
    SectorBuffer &spare(size_t index) { return spares_[index]; }
    // Every buffer that passes between the sides (the slots' and the spares'), whichever chunk
    // holds it: the ones a transfer queue registers.
    const std::vector<uint8_t *> &buffers() const { return buffers_; }

private:
    void closeIfAborted();
    template <typename Ready> void waitFor(std::unique_lock<std::mutex> &lock, Ready ready);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Chunk, kRingSlots> slots_;
    std::array<SectorBuffer, 2 * kQueueDepth> spares_;
    std::vector<uint8_t *> buffers_;
    size_t filled_ = 0;
    size_t putIndex_ = 0;
    size_t takeIndex_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    const AbortFlag *abort_ = nullptr;
};

enum class Result { Done = 0, Failed = 1, Stopped = 2 };

// A side's chunks with up to kQueueDepth transfers in flight through the library's queue, over the
// ring's buffers (registered once). Without a queue (the library refused one) nothing is submitted
// and the side transfers each chunk itself.
class QueuedChunks {
public:
    QueuedChunks() = default;
    QueuedChunks(const QueuedChunks &) = delete;
    QueuedChunks &operator=(const QueuedChunks &) = delete;
    // Waits for what is in flight: the buffers outlive every transfer into them.
    ~QueuedChunks();
    // The chunks take the ring's spares from firstSpare; the queue transfers on drive.
    void open(DEVICE_HANDLE drive, ChunkRing &ring, size_t firstSpare);
    // A chunk not in flight, or null when all are.
    Chunk *freeChunk();
    // Starts the transfer of a free chunk's sectors; false when it was not submitted (the chunk
    // stays free).
    bool submit(Chunk &chunk, bool write);
    size_t inFlight() const { return inFlight_; }
    // Waits for a transfer to end: its chunk (free again once released), moved is whether every
    // byte was transferred. Null when none is in flight.
    Chunk *wait(bool &moved);
    void release(Chunk &chunk);
    // The lowest first sector among the chunks in flight (UINT64_MAX for none).
    uint64_t lowestInFlight() const;
    void drain();

private:
    size_t indexOf(const Chunk &chunk) const;

    OstraTransferQueue *queue_ = nullptr;
    std::array<Chunk, kQueueDepth> chunks_;
    std::array<bool, kQueueDepth> busy_{};
    size_t inFlight_ = 0;
};

// What the reader copies: the source's table area and the sectors range.start..range.end.
struct SourceJob {
    std::string path;
    // An open handle of the source the reader uses (kept open by its owner); invalid: the reader
    // opens path itself.
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    // The source's table area the plan was made from (kGptHeadBytes): the target's tables are made
    // from it; empty: the reader reads it before the copy.
    std::vector<uint8_t> plannedHead;
    Mode mode = Mode::WholeDisk;
    Style style = Style::Mbr;
    Range range;
    Range bootGap;              // MBR: sectors before the first partition copied apart (end 0: none)
    int keepPartitions = 0;     // system mode: the table entries the target keeps
    uint64_t targetSectors = 0; // the target's size, where its backup GPT goes
    std::chrono::milliseconds retryPause{1000};
    bool verify = false; // the range is read a second time for the writer to compare
    // The sectors to copy, sorted, apart and inside range (each Range inclusive, as range is);
    // empty: every sector of range.
    std::vector<Range> extents;
    // A running system's file systems (the guard started, its file systems in freezeSpans' order):
    // each is frozen before the first read of its sectors and thawed after the last, in each pass.
    FreezeGuard *freezer = nullptr;
    std::vector<Range> freezeSpans;
};

class CopyReader {
public:
    CopyReader(std::shared_ptr<ChunkRing> ring, SourceJob job);
    // Opens the source, reads its tables, puts the range (twice when verifying) and then the
    // target's new tables into the ring. Any early end closes the ring.
    Result run();
    // From another thread: the reader ends at its next step and wakes the writer.
    void stop();
    bool isRunning() const { return running_.load(); }
    // Why a file system could not be frozen (the reader then failed); empty otherwise.
    const std::string &freezeError() const { return freezeError_; }

private:
    bool running() const { return running_.load() && !ring_->aborted(); }
    // Freezes the file systems whose sectors [first, last] touch, before they are read.
    bool freezeFor(uint64_t first, uint64_t last);
    // Thaws the file systems whose last sector is at most last, once it is read.
    void thawBefore(uint64_t last);
    // attempt: the attempts already made (a queued read that failed is one).
    bool readSectors(DEVICE_HANDLE source, uint64_t first, uint8_t *buf, uint32_t sectors, int attempt = 0);
    Result readTables(DEVICE_HANDLE source, Chunk &chunk);
    Result putTables(Chunk &chunk);
    Result putCopiedRanges(DEVICE_HANDLE source, ChunkKind kind);
    Result putRange(DEVICE_HANDLE source, const Range &range, ChunkKind kind);
    bool hand(Chunk &chunk);
    Result readFailure() const;

    std::shared_ptr<ChunkRing> ring_;
    SourceJob job_;
    std::atomic<bool> running_{true};
    // The target's new tables, made from the source's before the copy and handed over after it.
    QueuedChunks queued_;
    std::vector<uint8_t> headTable_;
    std::vector<uint8_t> backupTable_;
    uint64_t backupStart_ = 0;
    std::string freezeError_;
};

// What the writer writes: totalSectors sectors in all (the range and the tables), on a target of
// targetSectors sectors; with verify, the range is compared too (the reader's job says so as well).
struct TargetJob {
    std::string path;
    uint64_t totalSectors = 0;
    bool verify = false;
    uint64_t targetSectors = 0;
    std::chrono::milliseconds retryPause{1000};
    // A drive's new layout is handed to the system; a file (a benchmark's) has none to hand over.
    bool reloadLayout = true;
    // The target's sectors that hold no data after the copy (inclusive ranges, sorted, apart),
    // discarded before the new tables are written; empty: none.
    std::vector<Range> discard;
    // Asked once every copied sector is flushed, before the tables: false fails the clone
    // (SourceChanged) and the target gets no layout. Empty: not asked.
    std::function<bool()> sourceUnchanged;
};

// Where a writer failed.
enum class WriteFailure { None, Busy, Open, Layout, Write, Short, Flush, Reload, Verify, VerifyRead, SourceChanged };

enum class Phase { Copy, Verify };

// Discards the target's ranges that hold no data, before its data and tables are written: a drive
// that offers no discard is skipped, and a discard that fails only ends the discarding (the
// sectors keep what they held, which no file system of the clone reads). Returns the sectors
// discarded.
uint64_t discardSectors(DEVICE_HANDLE target, const std::vector<Range> &ranges);

class CopyWriter {
public:
    // progress is called on the writer's thread with the percentage written before each chunk;
    // verifyProgress likewise with the percentage compared, while verifying.
    CopyWriter(std::shared_ptr<ChunkRing> ring, TargetJob job, std::function<void(float)> progress = {},
               std::function<void(float)> verifyProgress = {});
    // Claims the target, deletes its layout, writes every chunk and has the new layout read.
    Result run();
    void stop();
    bool isRunning() const { return running_.load(); }
    WriteFailure failure() const { return failure_; }
    // The partition that kept the target busy (failure Busy), when one could be named.
    const std::string &busyPartition() const { return busy_; }
    uint64_t writtenSectors() const { return written_.load(); }
    // Whether the first write to the target has been issued.
    bool touched() const { return touched_.load(); }
    // Failure Verify: the first sector of the target that differs from the source.
    uint64_t firstDifference() const { return firstDifference_; }
    // The sectors of the job's discard that the target took (0 where it offers no discard).
    uint64_t discardedSectors() const { return discarded_; }

private:
    bool running() const { return running_.load() && !ring_->aborted(); }
    // stoppable false: the step runs to its end (or its failure) even when the clone is stopped.
    bool writeSectors(DEVICE_HANDLE target, uint64_t first, const uint8_t *buf, uint32_t sectors, bool stoppable = true,
                      int attempt = 0);
    // Waits for the oldest queued write; false, with the clone failed or stopped (result), when it
    // could not be written even after its retries.
    bool reapWrite(DEVICE_HANDLE target, Result &result);
    bool drainWrites(DEVICE_HANDLE target, Result &result);
    // The percentage written, to the progress callback (while copying).
    void showProgress();
    Result fail(WriteFailure failure);
    Result prepare(DEVICE_HANDLE target);
    Result writeChunks(DEVICE_HANDLE target);
    Result flushData(DEVICE_HANDLE target);
    Result verifyChunk(DEVICE_HANDLE target, const Chunk &chunk);
    bool readTarget(DEVICE_HANDLE target, uint64_t first, uint8_t *buf, uint32_t sectors);
    Result writeLayout(DEVICE_HANDLE target, const Chunk &chunk);

    std::shared_ptr<ChunkRing> ring_;
    TargetJob job_;
    std::function<void(float)> progress_;
    std::function<void(float)> verifyProgress_;
    bool dataFlushed_ = false;
    uint64_t copied_ = 0;   // sectors of the range written
    uint64_t verified_ = 0; // and compared
    uint64_t firstDifference_ = 0;
    uint64_t discarded_ = 0;
    std::unique_ptr<SectorBuffer> targetPiece_; // verify: a piece of the target, read back
    QueuedChunks queued_;
    uint64_t submitted_ = 0; // sectors handed to the queue or written, of totalSectors
    std::atomic<bool> running_{true};
    WriteFailure failure_ = WriteFailure::None;
    std::string busy_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> touched_{false};
};

} // namespace core::migration
