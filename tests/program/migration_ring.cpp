// SPDX-License-Identifier: GPL-3.0-or-later
// The clone's reader and writer on standard threads against lab drives (run under the thread
// sanitizer too): the order and size of the chunks, every early end waking the other side, and a
// clone after a stopped one.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "clone_lab.h"
#include "partition_fixture.h"

using namespace migration;
using namespace tarnwelltest;

namespace {

constexpr uint64_t kDiskSectors = tarnwelltest::kCloneDiskSectors;

} // namespace

TEST(MigrationRing, aRangeIsCutIntoChunksOf2048Sectors)
{
    LabPair pair;
    auto ring = std::make_shared<ChunkRing>();
    CopyReader reader(ring, mbrJob(2048, 2048 + 5000 - 1));
    std::vector<std::pair<uint64_t, uint32_t>> seen;
    std::thread taker([&] {
        Chunk chunk;
        while (ring->take(chunk)) {
            seen.emplace_back(chunk.startSector, chunk.sectorCount);
        }
    });
    EXPECT_EQ(reader.run(), Result::Done);
    taker.join();
    // The target's table last, after every sector it describes.
    const std::vector<std::pair<uint64_t, uint32_t>> expected = {{2048, 2048}, {4096, 2048}, {6144, 904}, {0, 1}};
    EXPECT_EQ(seen, expected);
}

TEST(MigrationRing, aCloneCopiesEveryByteAndTheTargetTables)
{
    LabPair pair;
    const auto head = tarnwelltest::gptHead(kDiskSectors, {{2048, 20479}, {20480, 40000}});
    ASSERT_TRUE(writeLabSectors(0, 0, toBytes(head)));
    ASSERT_TRUE(writeLabSectors(0, 2048, sectorPattern(2048, 40000 - 2048 + 1, 'S')));
    // The target's size differs from the source's in its backup area only; give it an old table.
    ASSERT_TRUE(writeLabSectors(1, kDiskSectors - 33, QByteArray(33 * 512, 'O')));

    SourceJob source = mbrJob(2048, 40000);
    source.style = Style::Gpt;
    Clone clone(source, targetJob(sectorsToWrite(Style::Gpt, source.range)));
    clone.start();
    clone.finish();
    ASSERT_EQ(clone.readerResult, Result::Done);
    ASSERT_EQ(clone.writerResult, Result::Done);
    EXPECT_EQ(clone.writer.writtenSectors(), sectorsToWrite(Style::Gpt, source.range));

    EXPECT_EQ(readLabSectors(1, 2048, 40000 - 2048 + 1), sectorPattern(2048, 40000 - 2048 + 1, 'S'));
    const GptTargetArea area = gptTargetArea(head.data(), kDiskSectors, Mode::WholeDisk, 0);
    EXPECT_EQ(readLabSectors(1, 0, 34), toBytes(area.head));
    EXPECT_EQ(readLabSectors(1, kDiskSectors - 33, 33), toBytes(area.backup));
}

TEST(MigrationRing, aTargetThatKeepsFailingEndsBothSides)
{
    // The writer gives up after five attempts; the reader, waiting for room in a full ring, wakes
    // and ends without a failure of its own.
    LabDrive target = LabPair::makeDrive(1);
    target.writeErrorSectors = {4096};
    LabPair pair(target);
    Clone clone(mbrJob(2048, 100000), targetJob(1 + 100000 - 2048 + 1));
    clone.start();
    clone.finish();
    EXPECT_EQ(clone.writerResult, Result::Failed);
    EXPECT_EQ(clone.writer.failure(), WriteFailure::Write);
    EXPECT_EQ(clone.readerResult, Result::Stopped);
    EXPECT_EQ(clone.writer.writtenSectors(), 2048u); // the first chunk; the table comes last
}

// The retry rule: a transfer is tried five times, one second apart. A passing fault that fails
// four times is got past (after four pauses); one that fails five times ends the clone (after the
// fifth attempt: a sixth would have succeeded).
TEST(MigrationRing, aPassingErrorIsTriedFiveTimesOneSecondApart)
{
    struct Case {
        const char *name;
        bool onSource;
        int failures;
        Result reader, writer;
        WriteFailure failure;
    };
    const Case cases[] = {
        {"a write failing four times", false, 4, Result::Done, Result::Done, WriteFailure::None},
        // The reader has put its few chunks long before the writer gives up.
        {"a write failing five times", false, 5, Result::Done, Result::Failed, WriteFailure::Write},
        {"a read failing four times", true, 4, Result::Done, Result::Done, WriteFailure::None},
        {"a read failing five times", true, 5, Result::Failed, Result::Stopped, WriteFailure::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LabDrive source = cloneDrive(0);
        LabDrive target = cloneDrive(1);
        const QJsonObject fault{{c.onSource ? "passingReadErrors" : "passingWriteErrors",
                                 QJsonArray{QJsonObject{{"sector", 3000}, {"times", c.failures}}}}};
        (c.onSource ? source : target).moreFaults = fault;
        LabPair pair(source, target);
        ASSERT_TRUE(writeLabSectors(0, 2048, sectorPattern(2048, 4095 - 2048 + 1, 'R')));
        const auto started = std::chrono::steady_clock::now();
        Clone clone(mbrJob(2048, 4095), targetJob(1 + 4095 - 2048 + 1));
        clone.start();
        clone.finish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(clone.readerResult, c.reader);
        EXPECT_EQ(clone.writerResult, c.writer);
        if (!c.onSource) {
            EXPECT_EQ(clone.writer.failure(), c.failure);
        }
        // Four pauses of a second before the fifth attempt; the whole clone takes well under a
        // second more.
        EXPECT_GE(seconds, 3.9) << seconds;
        EXPECT_LT(seconds, c.failures + 3.0) << seconds;
        if (c.writer == Result::Done) {
            EXPECT_EQ(readLabSectors(1, 2048, 4095 - 2048 + 1), sectorPattern(2048, 4095 - 2048 + 1, 'R'));
        }
    }
}

// A target whose cache flush or partition-table reload fails: the clone fails, never reports
// success for sectors that may still sit in the drive's cache or a layout the system did not read.
TEST(MigrationRing, aFailingFlushOrReloadOnTheTargetFailsTheClone)
{
    const struct {
        const char *field;
        int failures;
    } cases[] = {{"flushFailures", 1}, {"reloadFailures", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.failures);
        LabDrive target = cloneDrive(1);
        target.moreFaults = QJsonObject{{c.field, c.failures}};
        LabPair pair(cloneDrive(0), target);
        Clone clone(mbrJob(2048, 4095), targetJob(1 + 4095 - 2048 + 1));
        clone.start();
        clone.finish();
        EXPECT_EQ(clone.writerResult, Result::Failed);
        EXPECT_NE(clone.writer.failure(), WriteFailure::None);
    }
}

TEST(MigrationRing, aSourceThatFailsWakesTheWaitingWriter)
{
    struct Row {
        const char *name;
        uint64_t badSector;
    };
    const Row rows[] = {{"the table sector", 0}, {"a data sector", 9000}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        LabDrive source = LabPair::makeDrive(0);
        source.readErrorSectors = {r.badSector};
        TestLab lab({source, LabPair::makeDrive(1)});
        lab.install();
        SourceJob job = mbrJob(2048, 20000);
        job.retryPause = std::chrono::milliseconds(1);
        Clone clone(job, targetJob(1 + 20000 - 2048 + 1));
        clone.start();
        clone.finish();
        EXPECT_EQ(clone.readerResult, Result::Failed);
        EXPECT_EQ(clone.writerResult, Result::Stopped);
    }
}

TEST(MigrationRing, aStopEndsBothSidesWhileTheWriterRetries)
{
    LabDrive target = LabPair::makeDrive(1);
    target.writeErrorSectors = {2048};
    LabPair pair(target);
    Clone clone(mbrJob(2048, 100000), targetJob(1 + 100000 - 2048 + 1));
    clone.start();
    // The writer is in its retries (a second apart) soon after it has deleted the old layout;
    // stopping then must not wait them out.
    while (!clone.writer.touched() && clone.writer.isRunning()) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clone.reader.stop();
    clone.writer.stop();
    clone.finish();
    EXPECT_EQ(clone.readerResult, Result::Stopped);
    EXPECT_EQ(clone.writerResult, Result::Stopped);
    EXPECT_EQ(clone.writer.failure(), WriteFailure::None);
}

TEST(MigrationRing, aCloneAfterAStoppedOneWritesOnlyItsOwnChunks)
{
    LabPair pair;
    ASSERT_TRUE(writeLabSectors(0, 0, toBytes(tarnwelltest::mbrSector({{2048, 60000}}))));
    ASSERT_TRUE(writeLabSectors(0, 2048, sectorPattern(2048, 60000 - 2048 + 1, 'A')));
    {
        // Stopped with the ring full: the writer never takes a chunk.
        Clone first(mbrJob(2048, 60000), targetJob(1 + 60000 - 2048 + 1));
        first.start();
        first.writer.stop();
        first.reader.stop();
        first.finish();
    }
    ASSERT_TRUE(writeLabSectors(1, 0, QByteArray(70000 * 512, '\0')));
    ASSERT_TRUE(writeLabSectors(0, 30000, sectorPattern(30000, 100, 'B')));

    Clone second(mbrJob(30000, 30099), targetJob(1 + 100));
    second.start();
    second.finish();
    ASSERT_EQ(second.writerResult, Result::Done);
    EXPECT_EQ(readLabSectors(1, 30000, 100), sectorPattern(30000, 100, 'B'));
    EXPECT_EQ(readLabSectors(1, 1, 29999), QByteArray(29999 * 512, '\0'));
    EXPECT_EQ(readLabSectors(1, 30100, 70000 - 30100), QByteArray((70000 - 30100) * 512, '\0'));
}

TEST(MigrationRing, aReaderThatEndsShortIsTheWritersFailure)
{
    LabPair pair;
    // The writer expects more than the reader's range holds: it must fail, not wait for ever.
    Clone clone(mbrJob(2048, 4095), targetJob(1 + 2048 + 500));
    clone.start();
    clone.finish();
    EXPECT_EQ(clone.readerResult, Result::Done);
    EXPECT_EQ(clone.writerResult, Result::Failed);
    EXPECT_EQ(clone.writer.failure(), WriteFailure::Short);
}

TEST(MigrationRing, aBusyTargetIsRefusedBeforeAnythingIsWritten)
{
    LabDrive target = LabPair::makeDrive(1);
    target.volumes = {{QStringLiteral("sdb2"), 1 << 20, 1 << 19}};
    LabPair pair(target);
    ASSERT_TRUE(writeLabSectors(0, 0, QByteArray(512, 'M')));
    Clone clone(mbrJob(2048, 4095), targetJob(1 + 2048));
    clone.start();
    clone.finish();
    EXPECT_EQ(clone.writerResult, Result::Failed);
    EXPECT_EQ(clone.writer.failure(), WriteFailure::Busy);
    EXPECT_EQ(clone.writer.busyPartition(), "sdb2");
    EXPECT_EQ(readLabSectors(1, 0, 1), QByteArray(512, '\0'));
}

// With verify the reader sends the range a second time; the writer flushes, reads the target back
// and compares, and writes the tables only when every sector is equal. The test plays the reader,
// so that a sector can differ on the way (a target that kept something other than what it was
// given).
TEST(MigrationRing, aVerifyingWriterComparesBeforeItWritesTheTables)
{
    constexpr uint64_t kFirst = 2048;
    constexpr uint64_t kLast = 2048 + 5000 - 1;
    const QByteArray data = sectorPattern(kFirst, kLast - kFirst + 1, 'S');
    const struct {
        const char *name;
        int64_t differs; // the sector whose verify copy differs; -1 for none
    } rows[] = {{"equal", -1}, {"first sector", 2048}, {"inside the second chunk", 4096 + 77}, {"last sector", kLast}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        LabPair pair;
        auto ring = std::make_shared<ChunkRing>();
        TargetJob job = targetJob(1 + kLast - kFirst + 1);
        job.verify = true;
        std::vector<float> verified;
        CopyWriter writer(ring, job, {}, [&](float p) { verified.push_back(p); });
        std::future<Result> written = std::async(std::launch::async, [&] { return writer.run(); });
        Chunk chunk;
        for (const ChunkKind kind : {ChunkKind::Copy, ChunkKind::Verify}) {
            for (uint64_t first = kFirst; first <= kLast; first += kChunkSectors) {
                chunk.kind = kind;
                chunk.startSector = first;
                chunk.sectorCount = static_cast<uint32_t>(std::min<uint64_t>(kChunkSectors, kLast - first + 1));
                std::memcpy(chunk.data.data(), data.constData() + (first - kFirst) * 512, chunk.sectorCount * 512);
                if (kind == ChunkKind::Verify && r.differs >= static_cast<int64_t>(first) &&
                    r.differs < static_cast<int64_t>(first + chunk.sectorCount)) {
                    chunk.data.data()[(r.differs - first) * 512 + 100] ^= 0x01;
                }
                if (!ring->put(chunk)) {
                    break;
                }
            }
        }
        chunk.kind = ChunkKind::Layout;
        chunk.startSector = 0;
        chunk.sectorCount = 1;
        std::memset(chunk.data.data(), 'T', 512);
        ring->put(chunk);
        ring->finishPutting();
        ASSERT_EQ(written.wait_for(kCloneHangLimit), std::future_status::ready);
        const Result result = written.get();
        EXPECT_EQ(readLabSectors(1, kFirst, kLast - kFirst + 1), data);
        if (r.differs < 0) {
            EXPECT_EQ(result, Result::Done);
            EXPECT_EQ(readLabSectors(1, 0, 1), QByteArray(512, 'T'));
            ASSERT_FALSE(verified.empty());
            EXPECT_FLOAT_EQ(verified.back(), 100.0f);
        } else {
            EXPECT_EQ(result, Result::Failed);
            EXPECT_EQ(writer.failure(), WriteFailure::Verify);
            EXPECT_EQ(writer.firstDifference(), static_cast<uint64_t>(r.differs));
            EXPECT_EQ(readLabSectors(1, 0, 1), QByteArray(512, '\0')) << "a table over a copy that differs";
        }
    }
}

// A whole verifying clone through the reader: the range read twice, compared, then the tables.
TEST(MigrationRing, aVerifyingCloneEndsWithTheTables)
{
    LabPair pair;
    ASSERT_TRUE(writeLabSectors(0, 0, toBytes(tarnwelltest::mbrSector({{2048, 12000}}))));
    ASSERT_TRUE(writeLabSectors(0, 2048, sectorPattern(2048, 12000 - 2048 + 1, 'S')));
    SourceJob source = mbrJob(2048, 12000);
    source.verify = true;
    TargetJob target = targetJob(1 + 12000 - 2048 + 1);
    target.verify = true;
    Clone clone(source, target);
    clone.start();
    clone.finish();
    EXPECT_EQ(clone.readerResult, Result::Done);
    EXPECT_EQ(clone.writerResult, Result::Done);
    EXPECT_EQ(readLabSectors(1, 2048, 12000 - 2048 + 1), sectorPattern(2048, 12000 - 2048 + 1, 'S'));
    EXPECT_EQ(readLabSectors(1, 0, 1),
              toBytes(mbrTargetSector(reinterpret_cast<const uint8_t *>(readLabSectors(0, 0, 1).constData()),
                                      Mode::WholeDisk, 0)));
}
