// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace core::migration {

namespace {

// Moves the sectors of a clone from a reader to a writer through a bounded ring of chunks.
// CopyReader sends copy chunks, then with verify the same ranges once more for comparison, and
// last a single chunk holding the new tables; CopyWriter clears the target's old layout first and
// then acts on each chunk by its kind. Both sides keep several transfers in flight through a
// QueuedChunks of their own and fall back to plain reads and writes without one. Buffers change
// hands by swapping, so sector data is not copied on the way. A side that fails or is stopped
// closes the ring, which wakes the other.
constexpr size_t kDirectAlignment = 4096;
constexpr size_t kBusyNameBytes = 64;
constexpr uint32_t kVerifyPieceSectors = 256; // the target is read back in pieces of 128 KiB

} // namespace

// Allocates zeroed memory aligned to kDirectAlignment and throws std::bad_alloc when there is
// none. size_ keeps the size asked for, not the rounded one.
SectorBuffer::SectorBuffer(size_t bytes) : size_(bytes)
{
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 5000 bytes give (5000 + 4095) / 4096 = 2 blocks, 8192 bytes.
    const size_t rounded = (bytes + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
    void *p = std::aligned_alloc(kDirectAlignment, rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // CopyWriter::prepare relies on this: it writes a fresh buffer to the target as its zeros.
    std::memset(p, 0, rounded);
    bytes_.reset(static_cast<uint8_t *>(p));
}

// Memory from std::aligned_alloc has to go back through std::free; the default delete of a smart
// pointer would be undefined behaviour.
void SectorBuffer::Free::operator()(uint8_t *p) const
{
    std::free(p);
}

// Only the pointer and the size trade places. The addresses stay valid, which is what lets buffers
// registered with a queue wander between chunks, slots and spares.
void SectorBuffer::swap(SectorBuffer &other) noexcept
{
    bytes_.swap(other.bytes_);
    std::swap(size_, other.size_);
}

// Collects the address of every slot and spare buffer once. Later swaps change who holds a buffer
// but not the set of addresses, so the list stays right for both queues that register it.
ChunkRing::ChunkRing()
{
    for (Chunk &slot : slots_) {
        buffers_.push_back(slot.data.data());
    }
    for (SectorBuffer &spare : spares_) {
        buffers_.push_back(spare.data());
    }
}

QueuedChunks::~QueuedChunks()
{
    // Transfers still in flight use the chunks' buffers, so they are waited for before the queue
    // is closed and the memory goes away.
    drain();
    if (queue_ != nullptr) {
        ostra_queue_close(queue_);
    }
}

// Gives each chunk a spare of the ring in exchange for its own buffer and registers all of the
// ring's buffers with the queue. Every buffer has to be registered, because after a put or a take
// a chunk holds whatever buffer the slot had.
void QueuedChunks::open(DEVICE_HANDLE drive, ChunkRing &ring, size_t firstSpare)
{
    for (size_t i = 0; i < chunks_.size(); ++i) {
        chunks_[i].data.swap(ring.spare(firstSpare + i));
    }
    std::vector<unsigned char *> buffers(ring.buffers().begin(), ring.buffers().end());
    const std::vector<uint32_t> sizes(buffers.size(), kChunkBytes);
    if (ostra_queue_open(drive, kQueueDepth, buffers.data(), sizes.data(), static_cast<uint32_t>(buffers.size()),
                         &queue_) != ST_OK) {
        // Failing to open a queue is no error here: submit then returns false each time, and the
        // callers move the chunk themselves.
        queue_ = nullptr;
    }
}

Chunk *QueuedChunks::freeChunk()
{
    for (size_t i = 0; i < chunks_.size(); ++i) {
        if (!busy_[i]) {
            return &chunks_[i];
        }
    }
    return nullptr;
}

// The position in chunks_ is also the tag a transfer carries, which is how wait finds the chunk
// again.
size_t QueuedChunks::indexOf(const Chunk &chunk) const
{
    return static_cast<size_t>(&chunk - chunks_.data());
}

// Starts one transfer of the chunk's sectors. On false nothing was started and the chunk is not
// marked busy, so the caller still owns it and can move the data itself.
bool QueuedChunks::submit(Chunk &chunk, bool write)
{
    const size_t index = indexOf(chunk);
    if (queue_ == nullptr || index >= chunks_.size() || busy_[index] ||
        ostra_queue_submit(queue_, write ? 1 : 0, chunk.data.data(), chunk.sectorCount * kSectorBytes,
                           chunk.startSector, index) != ST_OK) {
        return false;
    }
    busy_[index] = true;
    ++inFlight_;
    return true;
}

// Waits for one transfer to end and returns its chunk, or null when nothing is in flight. The
// chunk stays busy until release, so freeChunk cannot offer it while its data is still being
// retried or handed on.
Chunk *QueuedChunks::wait(bool &moved)
{
    moved = false;
    if (queue_ == nullptr || inFlight_ == 0) {
        return nullptr;
    }
    uint64_t tag = 0;
    uint32_t bytes = 0;
    const int status = ostra_queue_wait(queue_, &tag, &bytes);
    if (status == ERR_RANGE || tag >= chunks_.size()) {
        inFlight_ = 0; // nothing is in flight after all
        busy_.fill(false);
        return nullptr;
    }
    --inFlight_;
    Chunk &chunk = chunks_[tag];
    // A short transfer counts as failed, even with a good status: the caller then moves the whole
    // chunk again.
    moved = status == ST_OK && bytes == chunk.sectorCount * kSectorBytes;
    return &chunk;
}

void QueuedChunks::release(Chunk &chunk)
{
    const size_t index = indexOf(chunk);
    if (index < chunks_.size()) {
        busy_[index] = false;
    }
}

// The lowest start among busy chunks, UINT64_MAX when there are none. A chunk whose transfer has
// ended still counts until it is released.
uint64_t QueuedChunks::lowestInFlight() const
{
    uint64_t lowest = UINT64_MAX;
    for (size_t i = 0; i < chunks_.size(); ++i) {
        if (busy_[i]) {
            lowest = std::min(lowest, chunks_[i].startSector);
        }
    }
    return lowest;
}

// Waits out every transfer and ignores how each ended. A caller that needs the results has to
// collect them before, as CopyWriter::drainWrites does.
void QueuedChunks::drain()
{
    bool moved = false;
    while (Chunk *chunk = wait(moved)) {
        release(*chunk);
    }
}

void ChunkRing::watch(const AbortFlag *abort)
{
    std::lock_guard<std::mutex> lock(mutex_);
    abort_ = abort;
}

bool ChunkRing::aborted() const
{
    return abort_ != nullptr && abort_->requested();
}

// Turns a requested abort into a closed ring, once, and wakes all waiters. The callers hold
// mutex_, since closed_ is changed here.
void ChunkRing::closeIfAborted()
{
    if (!closed_ && aborted()) {
        closed_ = true;
        changed_.notify_all();
    }
}

// Waits until ready holds, with mutex_ held whenever ready is evaluated. Each ready condition has
// to include closed_, or an abort would never end the wait.
template <typename Ready> void ChunkRing::waitFor(std::unique_lock<std::mutex> &lock, Ready ready)
{
    if (abort_ == nullptr) {
        changed_.wait(lock, ready);
        return;
    }
    // The abort flag wakes nobody: it is looked at a few times a second while waiting.
    closeIfAborted();
    while (!ready()) {
        changed_.wait_for(lock, kAbortPoll);
        closeIfAborted();
    }
}

// Waits for a free slot and moves the chunk into it; false means the ring was closed and the chunk
// was not taken over. On return the caller's chunk holds the slot's former buffer and can be
// filled again at once.
bool ChunkRing::put(Chunk &chunk)
{
    std::unique_lock<std::mutex> lock(mutex_);
    waitFor(lock, [&] { return closed_ || filled_ < kRingSlots; });
    if (closed_) {
        return false;
    }
    // The indexes only grow and are reduced to a slot here; filled_, not the indexes, tells a full
    // ring from an empty one.
    Chunk &slot = slots_[putIndex_ % kRingSlots];
    slot.startSector = chunk.startSector;
    slot.sectorCount = chunk.sectorCount;
    slot.kind = chunk.kind;
    slot.backupStart = chunk.backupStart;
    slot.backupSectors = chunk.backupSectors;
    slot.data.swap(chunk.data);
    ++putIndex_;
    ++filled_;
    changed_.notify_all();
    return true;
}

// Waits for a filled slot. After finishPutting the remaining chunks are still delivered and false
// follows once none is left, whereas a closed ring returns false at once and leaves its chunks
// behind.
bool ChunkRing::take(Chunk &chunk)
{
    std::unique_lock<std::mutex> lock(mutex_);
    waitFor(lock, [&] { return closed_ || filled_ > 0 || finished_; });
    if (closed_ || filled_ == 0) {
        return false;
    }
    Chunk &slot = slots_[takeIndex_ % kRingSlots];
    chunk.startSector = slot.startSector;
    chunk.sectorCount = slot.sectorCount;
    chunk.kind = slot.kind;
    chunk.backupStart = slot.backupStart;
    chunk.backupSectors = slot.backupSectors;
    chunk.data.swap(slot.data);
    ++takeIndex_;
    --filled_;
    changed_.notify_all();
    return true;
}

// The orderly end of the reader: unlike close, it lets the writer empty the ring first.
void ChunkRing::finishPutting()
{
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void ChunkRing::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

// Also true for an abort that no waiter has noticed yet, so callers can tell a stop from a failure
// without waiting for a poll.
bool ChunkRing::isClosed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ || aborted();
}

// Sleeps for the given time and returns true, or returns false as soon as the ring is closed. Puts
// and takes signal the same condition, so the time left is worked out again after each wake.
bool ChunkRing::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + time;
    closeIfAborted();
    while (!closed_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return true;
        }
        changed_.wait_for(lock, abort_ == nullptr
                                    ? until - now
                                    : std::min<std::chrono::steady_clock::duration>(until - now, kAbortPoll));
        closeIfAborted();
    }
    return false;
}

CopyReader::CopyReader(std::shared_ptr<ChunkRing> ring, SourceJob job) : ring_(std::move(ring)), job_(std::move(job)) {}

// Clearing running_ alone would leave a thread asleep in put, take or pause; closing the ring
// wakes it.
void CopyReader::stop()
{
    running_ = false;
    ring_->close();
}

// Runs the whole reading side and tells the writer how it ended. The local chunk lies outside the
// queue: it is scratch space for the source's table area at first and carries the finished tables
// at the end.
Result CopyReader::run()
{
    DriveHandle owned;
    DEVICE_HANDLE source = job_.handle;
    Result result = Result::Failed;
    // A handle given with the job is used as it is; the path is opened only without one.
    if (source == OSTRA_INVALID_HANDLE && owned.open(job_.path.c_str()) == ST_OK) {
        source = owned.get();
    }
    if (source != OSTRA_INVALID_HANDLE) {
        queued_.open(source, *ring_, 0);
        Chunk chunk;
        result = readTables(source, chunk);
        if (result == Result::Done) {
            result = putCopiedRanges(source, ChunkKind::Copy);
        }
        if (result == Result::Done && job_.verify) {
            result = putCopiedRanges(source, ChunkKind::Verify);
        }
        if (result == Result::Done) {
            result = putTables(chunk);
        }
    }
    if (job_.freezer != nullptr) {
        job_.freezer->thawAll(); // whatever ended the reader, nothing stays frozen behind it
    }
    if (result == Result::Done) {
        ring_->finishPutting();
    } else {
        running_ = false;
        ring_->close();
    }
    return result;
}

// Freezes every span that shares a sector with first to last, both inclusive: a read of 150 to 277
// touches a span of 100 to 199, since 100 <= 277 and 150 <= 199. It runs before each chunk of both
// passes, so freeze is called repeatedly for the same span.
bool CopyReader::freezeFor(uint64_t first, uint64_t last)
{
    if (job_.freezer == nullptr) {
        return true;
    }
    for (size_t i = 0; i < job_.freezeSpans.size(); ++i) {
        const Range &span = job_.freezeSpans[i];
        if (span.start <= last && first <= span.end && !job_.freezer->freeze(i, freezeError_)) {
            return false;
        }
    }
    return true;
}

// Thaws the spans that end at or before last. Earlier spans are passed again on every call, so
// thaw is called repeatedly for them too.
void CopyReader::thawBefore(uint64_t last)
{
    if (job_.freezer == nullptr) {
        return;
    }
    for (size_t i = 0; i < job_.freezeSpans.size(); ++i) {
        if (job_.freezeSpans[i].end <= last) {
            job_.freezer->thaw(i);
        }
    }
}

// Reads the sectors whole or returns false after the last attempt. attempt is the number of tries
// already spent: a chunk whose queued read failed comes in with 1, which costs it one try and
// makes it pause before the next.
bool CopyReader::readSectors(DEVICE_HANDLE source, uint64_t first, uint8_t *buf, uint32_t sectors, int attempt)
{
    if (attempt > 0 && !ring_->pause(job_.retryPause)) {
        return false;
    }
    for (; attempt < kAttempts; ++attempt) {
        uint32_t bytes = 0;
        if (ostra_opsata_read_phydiskfile(source, buf, sectors * kSectorBytes, first, 0, nullptr, &bytes) == ST_OK &&
            bytes == sectors * kSectorBytes) {
            return true;
        }
        if (attempt + 1 < kAttempts && !ring_->pause(job_.retryPause)) {
            return false;
        }
    }
    return false;
}

// A read that gave up because the clone ended elsewhere is no failure of the source.
Result CopyReader::readFailure() const
{
    return running() && !ring_->isClosed() ? Result::Failed : Result::Stopped;
}

// Waits while the ring is full; false means the clone is ending, not that the source failed.
bool CopyReader::hand(Chunk &chunk)
{
    return running() && ring_->put(chunk);
}

// The target's tables are made before anything is copied, from the table area the plan was made
// from (read here only when the job has none), so that they describe what was planned and copied.
Result CopyReader::readTables(DEVICE_HANDLE source, Chunk &chunk)
{
    const bool gpt = job_.style == Style::Gpt;
    const uint8_t *head = chunk.data.data();
    // A planned head counts only when it is long enough for the style: the whole GPT area, or a
    // single sector for an MBR.
    if (job_.plannedHead.size() >= (gpt ? kGptHeadBytes : kSectorBytes)) {
        head = job_.plannedHead.data();
    } else if (!readSectors(source, 0, chunk.data.data(), gpt ? kGptHeadSectors : 1)) {
        return readFailure();
    }
    if (!gpt) {
        headTable_ = mbrTargetSector(head, job_.mode, job_.keepPartitions);
        backupTable_.clear();
        return Result::Done;
    }
    GptTargetArea area = gptTargetArea(head, job_.targetSectors, job_.mode, job_.keepPartitions);
    headTable_ = std::move(area.head);
    backupTable_ = std::move(area.backup);
    backupStart_ = area.backupStart;
    return Result::Done;
}

// Packs both tables into one chunk, the backup directly behind the head, where
// CopyWriter::writeLayout looks for it. A head of 34 sectors, for example, would put the backup at
// byte 34 * 512 = 17408.
Result CopyReader::putTables(Chunk &chunk)
{
    if (headTable_.size() + backupTable_.size() > chunk.data.size()) {
        return Result::Failed;
    }
    std::memcpy(chunk.data.data(), headTable_.data(), headTable_.size());
    if (!backupTable_.empty()) { // an MBR has no backup (and an empty vector no storage to copy from)
        std::memcpy(chunk.data.data() + headTable_.size(), backupTable_.data(), backupTable_.size());
    }
    chunk.kind = ChunkKind::Layout;
    chunk.startSector = 0;
    chunk.sectorCount = static_cast<uint32_t>(headTable_.size() / kSectorBytes);
    chunk.backupStart = backupStart_;
    chunk.backupSectors = static_cast<uint32_t>(backupTable_.size() / kSectorBytes);
    return hand(chunk) ? Result::Done : Result::Stopped;
}

// The boot gap of an MBR disk (when it is copied apart) and then the range's extents (the whole
// range when there are none), as one pass. Once an extent is read, a frozen file system that ends
// before the next extent is thawed: its used sectors may end well before its last sector.
Result CopyReader::putCopiedRanges(DEVICE_HANDLE source, ChunkKind kind)
{
    Result result = Result::Done;
    if (job_.bootGap.end != 0) {
        result = putRange(source, job_.bootGap, kind);
    }
    const std::vector<Range> whole{job_.range};
    const std::vector<Range> &extents = job_.extents.empty() ? whole : job_.extents;
    for (size_t i = 0; i < extents.size() && result == Result::Done; ++i) {
        result = putRange(source, extents[i], kind);
        if (result == Result::Done) {
            // After the last extent the bound is UINT64_MAX, so every remaining span is thawed
            // without waiting for the sectors behind the extent.
            thawBefore(i + 1 < extents.size() ? extents[i + 1].start - 1 : UINT64_MAX);
        }
    }
    return result;
}

// The range in chunks, up to kQueueDepth reads in flight; each chunk goes to the ring as its read
// ends (a read that failed is tried again on its own). A file system to freeze is frozen before
// the first read of its sectors and thawed once every read up to its last sector has ended.
Result CopyReader::putRange(DEVICE_HANDLE source, const Range &range, ChunkKind kind)
{
    Result result = Result::Done;
    uint64_t next = range.start;
    while (result == Result::Done && (next <= range.end || queued_.inFlight() > 0)) {
        if (!running()) {
            result = Result::Stopped;
            break;
        }
        Chunk *free = next <= range.end ? queued_.freeChunk() : nullptr;
        if (free != nullptr) {
            // range.end is inclusive, hence the 1: with end 999 and next 990, ten sectors are
            // left.
            const uint32_t sectors = static_cast<uint32_t>(std::min<uint64_t>(kChunkSectors, range.end - next + 1));
            if (!freezeFor(next, next + sectors - 1)) {
                result = Result::Failed;
                break;
            }
            free->kind = kind;
            free->startSector = next;
            free->sectorCount = sectors;
            free->backupStart = 0;
            free->backupSectors = 0;
            next += sectors;
            if (queued_.submit(*free, false)) {
                continue;
            }
            // No queue: this chunk is read here, on its own.
            if (!readSectors(source, free->startSector, free->data.data(), sectors)) {
                result = readFailure();
                break;
            }
            thawBefore(next - 1);
            if (!hand(*free)) {
                result = Result::Stopped;
            }
            continue;
        }
        bool moved = false;
        // Reads may end out of order, so chunks can reach the ring out of order as well. That does
        // no harm because each carries its own startSector.
        Chunk *done = queued_.wait(moved);
        if (done == nullptr) {
            result = Result::Failed;
            break;
        }
        if (!moved && !readSectors(source, done->startSector, done->data.data(), done->sectorCount, 1)) {
            queued_.release(*done);
            result = readFailure();
            break;
        }
        // done is not released yet, so its own start still limits the thaw: with done at 5000,
        // another read at 7000 and next at 9000, only spans ending by 4999 are thawed.
        thawBefore(std::min(queued_.lowestInFlight(), next) - 1);
        const bool handed = hand(*done);
        // Released only after the hand-over, when the chunk holds the buffer it got from the ring
        // and may be read into again.
        queued_.release(*done);
        if (!handed) {
            result = Result::Stopped;
        }
    }
    // Every way out of the loop passes here, so no read is left running into a buffer when the
    // next range begins.
    queued_.drain();
    return result;
}

CopyWriter::CopyWriter(std::shared_ptr<ChunkRing> ring, TargetJob job, std::function<void(float)> progress,
                       std::function<void(float)> verifyProgress)
    : ring_(std::move(ring)), job_(std::move(job)), progress_(std::move(progress)),
      verifyProgress_(std::move(verifyProgress))
{
}

void CopyWriter::stop()
{
    running_ = false;
    ring_->close();
}

// Records the reason and closes the ring, so that a reader waiting for a free slot ends too.
Result CopyWriter::fail(WriteFailure failure)
{
    failure_ = failure;
    running_ = false;
    ring_->close();
    return Result::Failed;
}

// Opens the target exclusively, clears its old layout, writes the chunks and then makes the result
// permanent. Each step runs only if the one before it succeeded.
Result CopyWriter::run()
{
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    char busy[kBusyNameBytes] = {};
    const int opened = ostra_open_disk_exclusive(job_.path.c_str(), &handle, busy, sizeof(busy));
    DriveHandle target(opened == ST_OK ? handle : OSTRA_INVALID_HANDLE);
    if (opened != ST_OK) {
        busy_ = busy;
        return fail(opened == ERR_BUSY ? WriteFailure::Busy : WriteFailure::Open);
    }
    // The reader's queue takes its spares from 0, so this one starts at kQueueDepth to get buffers
    // of its own.
    queued_.open(target.get(), *ring_, kQueueDepth);
    Result result = prepare(target.get());
    if (result == Result::Done) {
        result = writeChunks(target.get());
    }
    // The queue outlives the local target handle, so its writes have to end while the handle is
    // still open.
    queued_.drain();
    // Success only once the tables too are on the medium, not in the drive's cache.
    if (result == Result::Done && ostra_flush_disk(target.get()) != ST_OK) {
        result = fail(WriteFailure::Flush);
    }
    if (result == Result::Done && job_.reloadLayout && ostra_reload_partition_table(target.get()) != ST_OK) {
        result = fail(WriteFailure::Reload);
    }
    if (result == Result::Stopped) {
        running_ = false;
        ring_->close();
    }
    return result;
}

// With stoppable false the write ignores running_ and the ring until its attempts are used up;
// writeLayout uses that for the tables. attempt counts the tries already spent, as in
// CopyReader::readSectors.
bool CopyWriter::writeSectors(DEVICE_HANDLE target, uint64_t first, const uint8_t *buf, uint32_t sectors,
                              bool stoppable, int attempt)
{
    if (attempt > 0 && stoppable && !ring_->pause(job_.retryPause)) {
        return false;
    }
    for (; attempt < kAttempts; ++attempt) {
        if (stoppable && !running()) {
            return false;
        }
        uint32_t bytes = 0;
        // Set before the call, because even a write that fails may have changed the target.
        touched_ = true;
        if (ostra_opsata_write_phydiskfile(target, buf, static_cast<int>(sectors * kSectorBytes), first, &bytes) ==
                ST_OK &&
            bytes == sectors * kSectorBytes) {
            return true;
        }
        if (attempt + 1 == kAttempts) {
            break;
        }
        if (stoppable) {
            if (!ring_->pause(job_.retryPause)) {
                return false;
            }
        } else {
            // pause returns at once on a closed ring, so a write that must go on sleeps on its own
            // instead.
            std::this_thread::sleep_for(job_.retryPause);
        }
    }
    return false;
}

// The old layout goes first: the table areas at both ends of the target are zeroed and the system
// is told, so that nothing mounts a stale partition while the clone is written.
Result CopyWriter::prepare(DEVICE_HANDLE target)
{
    const SectorBuffer zeros(kGptHeadBytes);
    const uint64_t t = job_.targetSectors;
    // Both areas are limited to the size of the target, which also keeps t - tailSectors from
    // wrapping below zero on a tiny disk.
    const uint32_t headSectors = static_cast<uint32_t>(std::min<uint64_t>(kGptHeadSectors, t));
    const uint32_t tailSectors = static_cast<uint32_t>(std::min<uint64_t>(kGptBackupSectors, t));
    if (!writeSectors(target, 0, zeros.data(), headSectors) ||
        !writeSectors(target, t - tailSectors, zeros.data(), tailSectors)) {
        return running() ? fail(WriteFailure::Layout) : Result::Stopped;
    }
    if (ostra_flush_disk(target) != ST_OK || (job_.reloadLayout && ostra_reload_partition_table(target) != ST_OK)) {
        return fail(WriteFailure::Layout);
    }
    // Comes after the old layout is gone. What could be discarded is only recorded; it does not
    // decide whether the clone goes on.
    discarded_ = discardSectors(target, job_.discard);
    return Result::Done;
}

// Reports finished sectors against the planned total, 250 of 1000 as 25 percent. It falls silent
// once the data is flushed, so the read-back cannot make the copy percentage move again.
void CopyWriter::showProgress()
{
    if (progress_ && !dataFlushed_) {
        progress_(static_cast<float>(written_) / static_cast<float>(job_.totalSectors) * 100.0f);
    }
}

// Waits for one queued write and counts its sectors only when they are written, after further
// tries if the queued one failed. The chunk is released either way; on false, result says whether
// the clone failed or was stopped.
bool CopyWriter::reapWrite(DEVICE_HANDLE target, Result &result)
{
    bool moved = false;
    Chunk *done = queued_.wait(moved);
    if (done == nullptr) {
        result = fail(WriteFailure::Write);
        return false;
    }
    const bool written =
        moved || writeSectors(target, done->startSector, done->data.data(), done->sectorCount, true, 1);
    queued_.release(*done);
    if (!written) {
        result = running() && !ring_->isClosed() ? fail(WriteFailure::Write) : Result::Stopped;
        return false;
    }
    written_ += done->sectorCount;
    copied_ += done->sectorCount;
    showProgress();
    return true;
}

// Every queued write ended, and each written whole.
bool CopyWriter::drainWrites(DEVICE_HANDLE target, Result &result)
{
    // The loop goes on after a failure so that nothing stays in flight; the first failure is the
    // one reported.
    bool ok = true;
    while (queued_.inFlight() > 0) {
        Result failed = Result::Done;
        if (!reapWrite(target, failed) && ok) {
            ok = false;
            result = failed;
        }
    }
    return ok;
}

// Copied chunks are written with up to kQueueDepth writes in flight; a chunk to compare, or the
// tables, first waits for every write before it.
Result CopyWriter::writeChunks(DEVICE_HANDLE target)
{
    Result result = Result::Done;
    // submitted_ grows when a write is started and written_ when it has ended. totalSectors has to
    // include the tables' sectors, or the loop would end before the layout chunk is taken.
    while (submitted_ < job_.totalSectors) {
        if (!running()) {
            return Result::Stopped;
        }
        showProgress();
        Chunk *chunk = queued_.freeChunk();
        if (chunk == nullptr) {
            if (!reapWrite(target, result)) {
                return result;
            }
            continue;
        }
        if (!ring_->take(*chunk)) {
            // A closed ring is a stop or the reader's failure; a reader that ended with fewer
            // sectors than planned is this side's failure, not a success.
            const bool closed = ring_->isClosed() || !running();
            if (!drainWrites(target, result)) {
                return result;
            }
            return closed ? Result::Stopped : fail(WriteFailure::Short);
        }
        if (!running()) {
            return Result::Stopped;
        }
        if (chunk->kind == ChunkKind::Copy) {
            if (dataFlushed_) {
                return fail(WriteFailure::Short); // copy after verify: not a sequence this reader makes
            }
            submitted_ += chunk->sectorCount;
            if (queued_.submit(*chunk, true)) {
                continue;
            }
            if (!writeSectors(target, chunk->startSector, chunk->data.data(), chunk->sectorCount)) {
                return running() && !ring_->isClosed() ? fail(WriteFailure::Write) : Result::Stopped;
            }
            written_ += chunk->sectorCount;
            copied_ += chunk->sectorCount;
            continue;
        }
        // Every write before it has ended: a stop meanwhile ends the clone before the step.
        if (!drainWrites(target, result)) {
            return result;
        }
        if (!running()) {
            return Result::Stopped;
        }
        const Result step =
            chunk->kind == ChunkKind::Verify ? verifyChunk(target, *chunk) : writeLayout(target, *chunk);
        if (step != Result::Done) {
            return step;
        }
        // Nothing is in flight here, so both counters may be made equal. A compared chunk leaves
        // them as they were; the tables raise written_, which is what ends the loop: 1000 copied
        // and 67 table sectors reach a total of 1067.
        submitted_ = written_;
    }
    return drainWrites(target, result) ? Result::Done : result;
}

// Every copied sector on the medium before it is read back or given a layout.
Result CopyWriter::flushData(DEVICE_HANDLE target)
{
    // Flushes once. dataFlushed_ also marks the end of copying: writeChunks refuses a copy chunk
    // after it.
    if (!dataFlushed_) {
        if (ostra_flush_disk(target) != ST_OK) {
            return fail(WriteFailure::Flush);
        }
        dataFlushed_ = true;
    }
    return Result::Done;
}

// Compares one chunk, read from the source a second time, with what the target gives back, piece
// by piece. It stops at the first difference.
Result CopyWriter::verifyChunk(DEVICE_HANDLE target, const Chunk &chunk)
{
    if (!job_.verify) {
        return fail(WriteFailure::Short);
    }
    if (!dataFlushed_ && progress_) {
        progress_(100.0f); // the copy phase is over; the read-back reports its own progress
    }
    const Result flushed = flushData(target);
    if (flushed != Result::Done) {
        return flushed;
    }
    if (!targetPiece_) {
        targetPiece_ = std::make_unique<SectorBuffer>(kVerifyPieceSectors * kSectorBytes);
    }
    const uint64_t copied = copied_;
    for (uint32_t done = 0; done < chunk.sectorCount;) {
        const uint32_t sectors = std::min(kVerifyPieceSectors, chunk.sectorCount - done);
        const uint64_t first = chunk.startSector + done;
        if (!readTarget(target, first, targetPiece_->data(), sectors)) {
            return running() && !ring_->isClosed() ? fail(WriteFailure::VerifyRead) : Result::Stopped;
        }
        const uint8_t *source = chunk.data.data() + static_cast<size_t>(done) * kSectorBytes;
        if (std::memcmp(source, targetPiece_->data(), static_cast<size_t>(sectors) * kSectorBytes) != 0) {
            uint32_t sector = 0;
            // The pieces are known to differ, so this ends inside the piece. For a chunk at 4096
            // with 256 sectors done and a difference in sector 3 of the piece, firstDifference_ is
            // 4096 + 256 + 3 = 4355.
            while (std::memcmp(source + static_cast<size_t>(sector) * kSectorBytes,
                               targetPiece_->data() + static_cast<size_t>(sector) * kSectorBytes, kSectorBytes) == 0) {
                ++sector;
            }
            firstDifference_ = first + sector;
            return fail(WriteFailure::Verify);
        }
        done += sectors;
    }
    verified_ += chunk.sectorCount;
    if (verifyProgress_ && copied > 0) {
        verifyProgress_(static_cast<float>(verified_) / static_cast<float>(copied) * 100.0f);
    }
    return Result::Done;
}

// Reads the target back with the same retries as the source; a short read counts as a failed one,
// since the rest of the buffer would hold old data.
bool CopyWriter::readTarget(DEVICE_HANDLE target, uint64_t first, uint8_t *buf, uint32_t sectors)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!running()) {
            return false;
        }
        uint32_t bytes = 0;
        if (ostra_opsata_read_phydiskfile(target, buf, sectors * kSectorBytes, first, 0, nullptr, &bytes) == ST_OK &&
            bytes == sectors * kSectorBytes) {
            return true;
        }
        if (!ring_->pause(job_.retryPause)) {
            return false;
        }
    }
    return false;
}

// The tables go last, over flushed data: the backup GPT first, then the head that makes the
// layout. Once begun this step is not stopped, so that a stop leaves either no layout or the
// finished clone.
Result CopyWriter::writeLayout(DEVICE_HANDLE target, const Chunk &chunk)
{
    // A verifying clone whose reader sent fewer sectors to compare than it copied has not verified.
    if (job_.verify && verified_ != copied_) {
        return fail(WriteFailure::Short);
    }
    const Result flushed = flushData(target);
    if (flushed != Result::Done) {
        return flushed;
    }
    // Asked as late as possible, right before the first table sector is written. On a change the
    // target keeps its zeroed table areas and so has no layout.
    if (job_.sourceUnchanged && !job_.sourceUnchanged()) {
        return fail(WriteFailure::SourceChanged);
    }
    const uint8_t *backup = chunk.data.data() + static_cast<size_t>(chunk.sectorCount) * kSectorBytes;
    if (chunk.backupSectors > 0 && !writeSectors(target, chunk.backupStart, backup, chunk.backupSectors, false)) {
        return fail(WriteFailure::Write);
    }
    // Puts the backup on the medium before the head is written, since the drive's cache could
    // otherwise store the two in the opposite order.
    if (chunk.backupSectors > 0 && ostra_flush_disk(target) != ST_OK) {
        return fail(WriteFailure::Flush);
    }
    if (!writeSectors(target, chunk.startSector, chunk.data.data(), chunk.sectorCount, false)) {
        return fail(WriteFailure::Write);
    }
    written_ += chunk.sectorCount + chunk.backupSectors;
    return Result::Done;
}

} // namespace core::migration
