/* SPDX-License-Identifier: GPL-3.0-or-later */
// The copy of a clone: a reader that produces chunks of at most 2048 sectors, each tagged with its
// sector position, and a writer that puts every chunk at the same position on the target. They
// meet in a ring of ten slots, so the reader runs at most ten chunks ahead.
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

namespace core::migration {

constexpr uint32_t kChunkSectors = 2048;
constexpr uint32_t kChunkBytes = kChunkSectors * kSectorBytes;
constexpr size_t kRingSlots = 10;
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
    ChunkRing() = default;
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

private:
    void closeIfAborted();
    template <typename Ready> void waitFor(std::unique_lock<std::mutex> &lock, Ready ready);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Chunk, kRingSlots> slots_;
    size_t filled_ = 0;
    size_t putIndex_ = 0;
    size_t takeIndex_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    const AbortFlag *abort_ = nullptr;
};

enum class Result { Done = 0, Failed = 1, Stopped = 2 };

// What the reader copies: the source's table area and the sectors range.start..range.end.
struct SourceJob {
    std::string path;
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

private:
    bool running() const { return running_.load() && !ring_->aborted(); }
    bool readSectors(DEVICE_HANDLE source, uint64_t first, uint8_t *buf, uint32_t sectors);
    Result readTables(DEVICE_HANDLE source, Chunk &chunk);
    Result putTables(Chunk &chunk);
    Result putCopiedRanges(DEVICE_HANDLE source, Chunk &chunk, ChunkKind kind);
    Result putRange(DEVICE_HANDLE source, Chunk &chunk, const Range &range, ChunkKind kind);
    bool hand(Chunk &chunk);
    Result readFailure() const;

    std::shared_ptr<ChunkRing> ring_;
    SourceJob job_;
    std::atomic<bool> running_{true};
    // The target's new tables, made from the source's before the copy and handed over after it.
    std::vector<uint8_t> headTable_;
    std::vector<uint8_t> backupTable_;
    uint64_t backupStart_ = 0;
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
};

// Where a writer failed.
enum class WriteFailure { None, Busy, Open, Layout, Write, Short, Flush, Reload, Verify, VerifyRead };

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
    bool writeSectors(DEVICE_HANDLE target, uint64_t first, const uint8_t *buf, uint32_t sectors,
                      bool stoppable = true);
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
    std::atomic<bool> running_{true};
    WriteFailure failure_ = WriteFailure::None;
    std::string busy_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> touched_{false};
};

} // namespace core::migration
