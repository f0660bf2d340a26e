// SPDX-License-Identifier: GPL-3.0-or-later
// Clones on lab drives pushed where they break: a read or write fault at every kind of position,
// stops at random moments, and registry refreshes while a clone runs. Plain standard threads (run
// under the thread sanitizer). Whatever happens, every chunk of the target is either its old
// content or the source's, the chunks written are the first ones in order, none that was never
// read is written, and the new tables are there only over a finished copy.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "clone_lab.h"
#include "globalmap.h"
#include "partition_fixture.h"

using namespace migration;
using namespace tarnwelltest;

namespace {

// A source and a target of 12 MiB; the range is 11 chunks, the last one short: more than the ring
// holds, so that the reader also waits for room.
constexpr quint64 kBytes = 12ull << 20;
constexpr uint64_t kT = kBytes / 512; // 24576 sectors
constexpr Range kRange{2048, 24000};
constexpr uint64_t kChunks = (kRange.end - kRange.start) / kChunkSectors + 1;
constexpr uint64_t kMiddleChunk = kChunks / 2;

uint64_t chunkOf(uint64_t sector)
{
    return (sector - kRange.start) / kChunkSectors;
}

uint64_t inChunk(uint64_t chunk, uint64_t offset = 7)
{
    return kRange.start + chunk * kChunkSectors + offset;
}

// Sectors of a disk's bytes, without a copy: fresh large blocks cost the thread sanitizer dearly.
QByteArray slice(const QByteArray &disk, uint64_t first, uint64_t sectors)
{
    return QByteArray::fromRawData(disk.constData() + first * 512, static_cast<int>(sectors * 512));
}

// A source and a target on drives 0 and 1, the target filled with content of its own, and what
// the target may hold after a clone.
class CloneLab {
public:
    CloneLab(Style style, const QList<quint64> &readFaults = {}, const QList<quint64> &writeFaults = {})
        : style_(style), pair_(drive(0, readFaults, {}), drive(1, {}, writeFaults))
    {
        const std::vector<uint8_t> head = style == Style::Gpt
                                              ? gptHead(kT, {{kRange.start, 12287}, {12288, kRange.end}})
                                              : mbrSector({{kRange.start, 12287}, {12288, kRange.end}});
        static const QByteArray sourceContent = sectorPattern(0, kT, 'S');
        static const QByteArray targetContent = sectorPattern(0, kT, 'O');
        source_ = sourceContent;
        source_.replace(0, static_cast<int>(head.size()), toBytes(head));
        // Writes go around the faults, which refuse the whole request; a faulty sector of the target
        // keeps the zeros of a new image.
        EXPECT_TRUE(writeAround(0, source_, {}));
        EXPECT_TRUE(writeAround(1, targetContent, writeFaults));
        old_ = readLabSectors(1, 0, static_cast<quint32>(kT));
        if (style == Style::Gpt) {
            const GptTargetArea area = gptTargetArea(head.data(), kT, Mode::WholeDisk, 0);
            tableHead_ = toBytes(area.head);
            tableTail_ = toBytes(area.backup);
        } else {
            tableHead_ = toBytes(mbrTargetSector(head.data(), Mode::WholeDisk, 0)) + QByteArray(33 * 512, '\0');
            tableTail_ = QByteArray(33 * 512, '\0');
        }
    }

    SourceJob sourceJob() const
    {
        SourceJob job = mbrJob(kRange.start, kRange.end, kT);
        job.style = style_;
        job.retryPause = std::chrono::milliseconds(1);
        return job;
    }
    TargetJob targetJobFor() const
    {
        TargetJob job = targetJob(sectorsToWrite(style_, kRange), kT);
        job.retryPause = std::chrono::milliseconds(1);
        return job;
    }

    // What the target holds now: each table area old, zeroed (the old layout deleted) or the new
    // table; each chunk of the range old or the source's, the source's ones first; everything else
    // old. written gives the number of chunks written, headWritten/tailWritten whether the new
    // tables are there (tailWritten: the backup GPT).
    struct Seen {
        uint64_t written = 0;
        bool headWritten = false;
        bool tailWritten = false;
    };
    Seen inspect() const
    {
        Seen seen;
        const QByteArray now = readLabSectors(1, 0, static_cast<quint32>(kT));
        if (now.size() != old_.size()) {
            ADD_FAILURE() << "the target cannot be read back";
            return seen;
        }
        const uint64_t tail = kT - kGptBackupSectors;
        seen.headWritten = checkTable("head", slice(now, 0, kGptHeadSectors), tableHead_, 0);
        // An MBR disk has no backup table: its zeroed tail area is no sign of a finished clone.
        seen.tailWritten =
            checkTable("tail", slice(now, tail, kGptBackupSectors), tableTail_, tail) && style_ == Style::Gpt;
        EXPECT_TRUE(slice(now, kGptHeadSectors, kRange.start - kGptHeadSectors) ==
                    slice(old_, kGptHeadSectors, kRange.start - kGptHeadSectors));
        EXPECT_TRUE(slice(now, kRange.end + 1, tail - kRange.end - 1) ==
                    slice(old_, kRange.end + 1, tail - kRange.end - 1));
        // The writer has up to kQueueDepth writes in flight: behind the first chunk left unwritten
        // (one whose write failed or was never issued) only the writes already in flight with it.
        uint64_t firstOld = kChunks;
        for (uint64_t chunk = 0; chunk < kChunks; ++chunk) {
            const uint64_t first = kRange.start + chunk * kChunkSectors;
            const uint64_t sectors = std::min<uint64_t>(kChunkSectors, kRange.end - first + 1);
            const QByteArray bytes = slice(now, first, sectors);
            if (bytes == slice(source_, first, sectors)) {
                EXPECT_LT(chunk, firstOld + migration::kQueueDepth)
                    << "chunk " << chunk << " written long after unwritten chunk " << firstOld;
                ++seen.written;
            } else if (bytes == slice(old_, first, sectors)) {
                firstOld = std::min(firstOld, chunk);
            } else {
                ADD_FAILURE() << "chunk " << chunk << " holds neither its old content nor the source's";
            }
        }
        if (seen.headWritten || seen.tailWritten) {
            EXPECT_EQ(seen.written, kChunks) << "a new table over an unfinished copy";
        }
        return seen;
    }

private:
    static LabDrive drive(int number, const QList<quint64> &readFaults, const QList<quint64> &writeFaults)
    {
        LabDrive d = cloneDrive(number, kBytes);
        d.readErrorSectors = readFaults;
        d.writeErrorSectors = writeFaults;
        return d;
    }

    // The content, in requests that leave out the faulty sectors.
    static bool writeAround(int number, const QByteArray &content, const QList<quint64> &faults)
    {
        uint64_t first = 0;
        bool ok = true;
        QList<quint64> stops = faults;
        std::sort(stops.begin(), stops.end());
        stops << kT;
        for (const quint64 fault : stops) {
            if (fault > first) {
                ok = writeLabSectors(number, first, slice(content, first, fault - first)) && ok;
            }
            first = fault + 1;
        }
        return ok;
    }

    bool checkTable(const char *name, const QByteArray &now, const QByteArray &table, uint64_t first) const
    {
        const QByteArray old = slice(old_, first, static_cast<uint64_t>(now.size() / 512));
        EXPECT_TRUE(now == old || now == QByteArray(now.size(), '\0') || now == table)
            << "the " << name << " table area holds something else";
        return now == table;
    }

    Style style_;
    LabPair pair_;
    QByteArray source_;
    QByteArray old_;
    QByteArray tableHead_;
    QByteArray tableTail_;
};

const char *resultName(Result r)
{
    return r == Result::Done ? "done" : r == Result::Failed ? "failed" : "stopped";
}

// A seed from MIGRATION_SOAK_SEED, else from the clock; printed, so that a failing run can be
// repeated.
unsigned soakSeed()
{
    const char *given = std::getenv("MIGRATION_SOAK_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : static_cast<unsigned>(std::random_device{}());
    std::printf("MIGRATION_SOAK_SEED=%u\n", seed);
    return seed;
}

} // namespace

// A fault on either side ends the clone with that side's failure and the other side stopped, so
// that the page shows the source's or the target's failure message; nothing is written past the
// failure.
TEST(MigrationSoakThread, aFaultAnywhereEndsTheCloneWithThatSidesFailure)
{
    enum Side { Read, Write };
    struct Row {
        const char *name;
        Style style;
        Side side;
        uint64_t sector;
        WriteFailure failure; // for write faults
        int written;          // chunks written; -1: any number before the faulty one
    };
    const uint64_t last = kRange.end;
    const Row rows[] = {
        {"read: protective MBR", Style::Gpt, Read, 0, WriteFailure::None, 0},
        {"read: GPT entry array", Style::Gpt, Read, 20, WriteFailure::None, 0},
        {"read: MBR", Style::Mbr, Read, 0, WriteFailure::None, 0},
        {"read: first chunk", Style::Gpt, Read, kRange.start, WriteFailure::None, 0},
        {"read: middle chunk", Style::Gpt, Read, inChunk(kMiddleChunk), WriteFailure::None, -1},
        {"read: middle chunk of an MBR disk", Style::Mbr, Read, inChunk(kMiddleChunk), WriteFailure::None, -1},
        {"read: last chunk", Style::Gpt, Read, last, WriteFailure::None, -1},
        {"write: head table area", Style::Gpt, Write, 0, WriteFailure::Layout, 0},
        {"write: MBR", Style::Mbr, Write, 0, WriteFailure::Layout, 0},
        {"write: backup GPT entry array", Style::Gpt, Write, kT - 20, WriteFailure::Layout, 0},
        {"write: backup GPT header", Style::Gpt, Write, kT - 1, WriteFailure::Layout, 0},
        {"write: first chunk", Style::Gpt, Write, kRange.start, WriteFailure::Write, 0},
        {"write: middle chunk", Style::Gpt, Write, inChunk(kMiddleChunk), WriteFailure::Write,
         static_cast<int>(kMiddleChunk)},
        {"write: middle chunk of an MBR disk", Style::Mbr, Write, inChunk(kMiddleChunk), WriteFailure::Write,
         static_cast<int>(kMiddleChunk)},
        {"write: last chunk", Style::Gpt, Write, last, WriteFailure::Write, static_cast<int>(kChunks - 1)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CloneLab lab(r.style, r.side == Read ? QList<quint64>{r.sector} : QList<quint64>{},
                     r.side == Write ? QList<quint64>{r.sector} : QList<quint64>{});
        Clone clone(lab.sourceJob(), lab.targetJobFor());
        clone.start();
        clone.finish();
        const CloneLab::Seen seen = lab.inspect();
        if (r.side == Read) {
            EXPECT_STREQ(resultName(clone.readerResult), "failed");
            EXPECT_STREQ(resultName(clone.writerResult), "stopped");
            EXPECT_EQ(clone.writer.failure(), WriteFailure::None);
            // Chunks from the faulty one on were never read.
            const uint64_t unread = r.sector < kRange.start ? 0 : chunkOf(r.sector);
            EXPECT_LE(seen.written, unread);
        } else {
            EXPECT_STREQ(resultName(clone.writerResult), "failed");
            // The reader may have put its last chunk before the writer failed.
            EXPECT_STRNE(resultName(clone.readerResult), "failed");
            EXPECT_EQ(clone.writer.failure(), r.failure);
        }
        // A failed clone leaves the target without a layout: its old tables deleted, none new.
        EXPECT_FALSE(seen.headWritten || seen.tailWritten);
        if (r.written >= 0) {
            // The chunks before the faulty one, and at most the writes in flight with it after it.
            EXPECT_GE(seen.written, static_cast<uint64_t>(r.written));
            EXPECT_LT(seen.written, static_cast<uint64_t>(r.written) + migration::kQueueDepth);
        }
    }
}

// Faults where the clone does not go: the source's own backup GPT is never read (the target's is
// made from the primary), and a target sector between the range and the backup GPT is never
// written.
TEST(MigrationSoakThread, aFaultOutsideWhatIsCopiedDoesNotMatter)
{
    const struct {
        const char *name;
        QList<quint64> readFaults;
        QList<quint64> writeFaults;
    } rows[] = {
        {"the source's backup GPT", {kT - 1, kT - 33}, {}},
        {"the target past the range", {}, {kRange.end + 1, kT - 34}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        CloneLab lab(Style::Gpt, r.readFaults, r.writeFaults);
        Clone clone(lab.sourceJob(), lab.targetJobFor());
        clone.start();
        clone.finish();
        EXPECT_EQ(clone.readerResult, Result::Done);
        EXPECT_EQ(clone.writerResult, Result::Done);
        const CloneLab::Seen seen = lab.inspect();
        EXPECT_EQ(seen.written, kChunks);
        EXPECT_TRUE(seen.headWritten && seen.tailWritten);
    }
}

// Both sides failing at the same moment: each ends, at least one with its failure, and neither
// waits for the other.
TEST(MigrationSoakThread, bothSidesFailingAtOnce)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        CloneLab lab(Style::Gpt, {0}, {0});
        Clone clone(lab.sourceJob(), lab.targetJobFor());
        clone.start();
        clone.finish();
        EXPECT_NE(clone.readerResult, Result::Done);
        EXPECT_NE(clone.writerResult, Result::Done);
        EXPECT_TRUE(clone.readerResult == Result::Failed || clone.writerResult == Result::Failed);
        EXPECT_EQ(lab.inspect().written, 0u);
    }
}

// Stops at random moments, from before the threads have begun to after they have ended: both
// sides end, a stopped side reports no failure, and the target holds only chunks of this clone.
TEST(MigrationSoakStop, aStopAtARandomMomentEndsBothSidesQuietly)
{
    std::mt19937 random(soakSeed());
    CloneLab lab(Style::Gpt);
    // How long a whole clone takes here, to spread the stops over it.
    QElapsedTimer timer;
    timer.start();
    {
        Clone whole(lab.sourceJob(), lab.targetJobFor());
        whole.start();
        whole.finish();
        ASSERT_EQ(whole.writerResult, Result::Done);
    }
    const auto span = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
    std::uniform_int_distribution<qint64> moment(0, span);
    const QByteArray old = sectorPattern(0, kT, 'O');
    ASSERT_TRUE(writeLabSectors(1, 0, old));

    constexpr int kRounds = 10;
    int stoppedMidway = 0;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 at = moment(random);
        SCOPED_TRACE(testing::Message() << "round " << round << ", stop after " << at << " us");
        Clone clone(lab.sourceJob(), lab.targetJobFor());
        clone.start();
        std::this_thread::sleep_for(std::chrono::microseconds(at));
        clone.stop();
        clone.finish();
        EXPECT_NE(clone.readerResult, Result::Failed);
        EXPECT_NE(clone.writerResult, Result::Failed);
        EXPECT_EQ(clone.writer.failure(), WriteFailure::None);
        if (clone.readerResult == Result::Stopped) {
            EXPECT_EQ(clone.writerResult, Result::Stopped);
        }
        const CloneLab::Seen seen = lab.inspect();
        if (clone.writerResult == Result::Done) {
            EXPECT_EQ(seen.written, kChunks);
            EXPECT_TRUE(seen.headWritten && seen.tailWritten);
        } else {
            // Stopped: no layout, whatever part of the copy was written.
            EXPECT_FALSE(seen.headWritten || seen.tailWritten);
            ++stoppedMidway;
        }
        // The next round starts from the old content again.
        ASSERT_TRUE(writeLabSectors(1, 0, old));
    }
    std::printf("%d of %d clones stopped before their end\n", stoppedMidway, kRounds);
}

// The registry is refreshed (a device arrival) again and again while a clone runs on its threads:
// the clone is not disturbed and the refreshes go on listing the drives.
TEST(MigrationSoakThread, registryRefreshesDuringAClone)
{
    CloneLab lab(Style::Gpt);
    GlobalMap *registry = GlobalMap::instance();
    registry->resetForTesting();
    Clone clone(lab.sourceJob(), lab.targetJobFor());
    clone.start();
    int refreshes = 0;
    while (refreshes < 3 || clone.writer.isRunning() || clone.reader.isRunning()) {
        registry->refreshDiskMap();
        ++refreshes;
        EXPECT_EQ(registry->diskCount, 2u);
        if (clone.writerDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            break;
        }
    }
    clone.finish();
    EXPECT_EQ(clone.readerResult, Result::Done);
    EXPECT_EQ(clone.writerResult, Result::Done);
    EXPECT_EQ(lab.inspect().written, kChunks);
    std::printf("%d refreshes during the clone\n", refreshes);
    registry->resetForTesting();
}

// The copy threads failing at the same time, each on its own drive and with its own system error
// (the reader EIO, the writer ENOSPC). The error slot is one for the process: both store into it, so
// a thread may read back the other thread's code, but the slot always holds one of the two codes,
// whole, and after the last failure it holds that failure's code, on any thread.
TEST(MigrationSoakThread, twoFailingThreadsLeaveOneOfTheirCodesInTheSlot)
{
    LabDrive source = cloneDrive(0, kBytes);
    source.readErrorSectors = {100};
    LabPair pair(source, cloneDrive(1, kBytes));
    const auto failRepeatedly = [](int number, bool read) {
        core::DriveHandle disk;
        if (disk.open(drivePath(number).c_str()) != ST_OK) {
            return false;
        }
        SectorBuffer buf(512);
        bool sound = true;
        for (int i = 0; i < 300; ++i) {
            uint32_t bytes = 0;
            // A read of the faulty sector (EIO), a write past the end (ENOSPC).
            const int status = read
                                   ? ostra_opsata_read_phydiskfile(disk.get(), buf.data(), 512, 100, 0, nullptr, &bytes)
                                   : ostra_opsata_write_phydiskfile(disk.get(), buf.data(), 512, kT + 1, &bytes);
            const int code = ostra_get_zelerror();
            sound = sound && status != ST_OK && (code == EIO || code == ENOSPC);
        }
        return sound;
    };
    std::future<bool> reader = std::async(std::launch::async, failRepeatedly, 0, true);
    std::future<bool> writer = std::async(std::launch::async, failRepeatedly, 1, false);
    EXPECT_TRUE(reader.get());
    EXPECT_TRUE(writer.get());
    // Read on this thread, which made neither call.
    const int last = ostra_get_zelerror();
    EXPECT_TRUE(last == EIO || last == ENOSPC) << last;
    // One more failure of each kind, one after the other: the slot holds the last one's code.
    for (const bool read : {true, false, true}) {
        std::async(std::launch::async, [&] {
            core::DriveHandle disk;
            ASSERT_EQ(disk.open(drivePath(read ? 0 : 1).c_str()), ST_OK);
            SectorBuffer buf(512);
            uint32_t bytes = 0;
            EXPECT_NE(read ? ostra_opsata_read_phydiskfile(disk.get(), buf.data(), 512, 100, 0, nullptr, &bytes)
                           : ostra_opsata_write_phydiskfile(disk.get(), buf.data(), 512, kT + 1, &bytes),
                      ST_OK);
        }).get();
        EXPECT_EQ(ostra_get_zelerror(), read ? EIO : ENOSPC);
    }
}
