// The clone's reader and writer on standard threads against lab drives (run under the thread
// sanitizer too): the order and size of the chunks, every early end waking the other side, and a
// clone after a stopped one.
#include <gtest/gtest.h>

#include <QByteArray>
#include <future>
#include <thread>
#include <vector>

#include "partition_fixture.h"
#include "program_test_support.h"
#include "work/migration_copy.h"

using namespace migration;
using tarnwelltest::LabDrive;
using tarnwelltest::readLabSectors;
using tarnwelltest::TestLab;
using tarnwelltest::writeLabSectors;

namespace {

constexpr quint64 kDiskBytes = 64ull << 20; // 131072 sectors
constexpr uint64_t kDiskSectors = kDiskBytes / 512;
// Longer than any of these clones takes, even under the sanitizer; only a hang reaches it.
constexpr std::chrono::seconds kHangLimit{90};

QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<int>(v.size()));
}

// Sectors whose bytes tell the sector and the source apart.
QByteArray pattern(uint64_t first, uint32_t sectors, char source)
{
    QByteArray bytes(static_cast<int>(sectors) * 512, source);
    for (uint32_t i = 0; i < sectors; ++i) {
        const QByteArray number = QByteArray::number(static_cast<qulonglong>(first + i));
        bytes.replace(static_cast<int>(i) * 512, number.size(), number);
    }
    return bytes;
}

// Drives 0 (source) and 1 (target), 64 MiB each, and whatever faults the test gives the target.
struct LabPair {
    explicit LabPair(LabDrive target = makeDrive(1)) : lab({makeDrive(0), target}) { lab.install(); }
    static LabDrive makeDrive(int number)
    {
        LabDrive d;
        d.number = number;
        d.sizeBytes = kDiskBytes;
        return d;
    }
    TestLab lab;
};

std::string path(int number)
{
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

SourceJob mbrJob(uint64_t start, uint64_t end)
{
    SourceJob job;
    job.path = path(0);
    job.style = Style::Mbr;
    job.range = {start, end};
    job.targetSectors = kDiskSectors;
    return job;
}

TargetJob targetJob(uint64_t total)
{
    TargetJob job;
    job.path = path(1);
    job.totalSectors = total;
    job.targetSectors = kDiskSectors;
    return job;
}

// Runs a reader and a writer to their ends; a side that does not end within the hang limit fails
// the test, and the ring is then closed so that the test itself ends.
struct Clone {
    Clone(SourceJob source, TargetJob target)
        : ring(std::make_shared<ChunkRing>()), reader(ring, std::move(source)), writer(ring, std::move(target))
    {
    }
    void start()
    {
        readerDone = std::async(std::launch::async, [this] { return reader.run(); });
        writerDone = std::async(std::launch::async, [this] { return writer.run(); });
    }
    void finish()
    {
        if (readerDone.wait_for(kHangLimit) != std::future_status::ready ||
            writerDone.wait_for(kHangLimit) != std::future_status::ready) {
            ADD_FAILURE() << "a side of the clone did not end";
            ring->close();
        }
        readerResult = readerDone.get();
        writerResult = writerDone.get();
    }
    std::shared_ptr<ChunkRing> ring;
    CopyReader reader;
    CopyWriter writer;
    std::future<Result> readerDone, writerDone;
    Result readerResult = Result::Failed, writerResult = Result::Failed;
};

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
    const std::vector<std::pair<uint64_t, uint32_t>> expected = {{0, 1}, {2048, 2048}, {4096, 2048}, {6144, 904}};
    EXPECT_EQ(seen, expected);
}

TEST(MigrationRing, aCloneCopiesEveryByteAndTheTargetTables)
{
    LabPair pair;
    const auto head = tarnwelltest::gptHead(kDiskSectors, {{2048, 20479}, {20480, 40000}});
    ASSERT_TRUE(writeLabSectors(0, 0, toBytes(head)));
    ASSERT_TRUE(writeLabSectors(0, 2048, pattern(2048, 40000 - 2048 + 1, 'S')));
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

    EXPECT_EQ(readLabSectors(1, 2048, 40000 - 2048 + 1), pattern(2048, 40000 - 2048 + 1, 'S'));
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
    EXPECT_EQ(clone.writer.writtenSectors(), 1u + 2048u); // sector 0 and the first chunk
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
    // The writer is in its retries once sector 0 is written; stopping then must not wait them out.
    while (clone.writer.writtenSectors() == 0 && clone.writer.isRunning()) {
        std::this_thread::yield();
    }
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
    ASSERT_TRUE(writeLabSectors(0, 2048, pattern(2048, 60000 - 2048 + 1, 'A')));
    {
        // Stopped with the ring full: the writer never takes a chunk.
        Clone first(mbrJob(2048, 60000), targetJob(1 + 60000 - 2048 + 1));
        first.start();
        first.writer.stop();
        first.reader.stop();
        first.finish();
    }
    ASSERT_TRUE(writeLabSectors(1, 0, QByteArray(70000 * 512, '\0')));
    ASSERT_TRUE(writeLabSectors(0, 30000, pattern(30000, 100, 'B')));

    Clone second(mbrJob(30000, 30099), targetJob(1 + 100));
    second.start();
    second.finish();
    ASSERT_EQ(second.writerResult, Result::Done);
    EXPECT_EQ(readLabSectors(1, 30000, 100), pattern(30000, 100, 'B'));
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
