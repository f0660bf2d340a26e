// SPDX-License-Identifier: GPL-3.0-or-later
// The checks before a clone against lab drives: every refusal comes before the first write and
// names its real reason; one disk listed twice is refused; a GPT disk whose last partition fills it
// fits a drive of the same size; an MBR disk's boot gap is copied; busy is the exclusive open's own
// status, whatever the library's log does to errno.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "clone_lab.h"
#include "partition_fixture.h"
#include "work/migration.h"

using namespace migration;
using namespace tarnwelltest;

namespace {

constexpr uint64_t kSectors = kCloneDiskSectors;

MigrationRequest wholeDisk(int source, int target)
{
    MigrationRequest request;
    request.mode = Mode::WholeDisk;
    for (auto [disk, number] : {std::pair{&request.source, source}, std::pair{&request.target, target}}) {
        disk->number = number;
        disk->path = drivePath(number);
        disk->size = kCloneDiskBytes;
    }
    request.systemDiskNumber = 9;
    return request;
}

// The GPT head with one entry's end set past what a valid table of that disk allows; CRCs resealed.
std::vector<uint8_t> gptWithEnd(uint64_t diskSectors, uint64_t lastUsable, uint64_t end)
{
    auto head = gptHead(diskSectors, {{2048, 4095}, {4096, 8191}});
    putLe(&head[512 + 48], lastUsable, 8);
    putLe(&head[1024 + 128 + 40], end, 8);
    putLe(&head[512 + 88], crc32(&head[1024], 128 * 128), 4);
    putLe(&head[512 + 16], 0, 4);
    putLe(&head[512 + 16], crc32(&head[512], 92), 4);
    return head;
}

// A log handler that changes errno, as writing a line to a closed standard error would.
void errnoChangingLog(const char *, void *)
{
    errno = ENOENT;
}

} // namespace

TEST(MigrationPlan, refusalsNameTheirRealReasonBeforeAnythingIsWritten)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> sourceHead;
        LabDrive target;
        MigrationRefusal refusal;
        QString detail;
    };
    LabDrive sector4096 = cloneDrive(1);
    sector4096.sectorSize = 4096;
    LabDrive refused = cloneDrive(1);
    refused.openRefused = true;
    LabDrive mounted = cloneDrive(1);
    mounted.volumes = {{QStringLiteral("sdb2"), 1 << 20, 1 << 19}};
    const Case cases[] = {
        {"target with 4096-byte sectors",
         gptHead(kSectors, {{2048, 4095}}),
         sector4096,
         MigrationRefusal::TargetSectorSize,
         {}},
        {"target whose open is refused",
         gptHead(kSectors, {{2048, 4095}}),
         refused,
         MigrationRefusal::TargetOpenFailed,
         {}},
        {"source partition inside the GPT area",
         gptHead(kSectors, {{2048, 4095}, {20, 1000}}),
         cloneDrive(1),
         MigrationRefusal::SourceDamaged,
         {}},
        {"overlapping source partitions",
         gptHead(kSectors, {{2048, 8191}, {8000, 9999}}),
         cloneDrive(1),
         MigrationRefusal::SourceDamaged,
         {}},
        // The header of a larger disk, with valid CRCs, on this one.
        {"source partition past the source's end", gptWithEnd(kSectors, 4 * kSectors, 2 * kSectors), cloneDrive(1),
         MigrationRefusal::SourceBeyondEnd, QStringLiteral("0")},
        {"target busy", gptHead(kSectors, {{2048, 4095}}), mounted, MigrationRefusal::TargetBusy,
         QStringLiteral("sdb2")},
        {"last partition fills a target of the same size",
         gptHead(kSectors, {{2048, kSectors - 34}}),
         cloneDrive(1),
         MigrationRefusal::None,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LabPair pair(c.target);
        ASSERT_TRUE(writeLabSectors(0, 0, toBytes(c.sourceHead)));
        const QByteArray old = sectorPattern(0, 64, 'O');
        if (c.target.sectorSize == 512 && !c.target.openRefused) {
            ASSERT_TRUE(writeLabSectors(1, 0, old));
        }
        // errno is changed by every library log line: busy must not be read from it.
        ostra_set_log_handler(errnoChangingLog, nullptr);
        MigrationPlan plan;
        QString detail;
        const MigrationRefusal refusal = planMigration(wholeDisk(0, 1), plan, &detail);
        ostra_set_log_handler(nullptr, nullptr);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(detail, c.detail);
        EXPECT_FALSE(migrationRefusalText(refusal, detail).contains(QStringLiteral("获取源盘信息失败")));
        if (c.target.sectorSize == 512 && !c.target.openRefused) {
            EXPECT_EQ(readLabSectors(1, 0, 64), old);
        }
    }
}

TEST(MigrationPlan, busyIsTheExclusiveOpensOwnStatus)
{
    LabDrive mounted = cloneDrive(1);
    mounted.volumes = {{QStringLiteral("sdb1"), 1 << 20, 1 << 19}};
    LabPair pair(mounted);
    ostra_set_log_handler(errnoChangingLog, nullptr);
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    char busy[16] = {};
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(1).c_str(), &handle, busy, sizeof busy), ERR_BUSY);
    EXPECT_STREQ(busy, "sdb1");
    // A drive held by another exclusive handle is busy too, and free again once it is closed.
    ASSERT_EQ(ostra_open_disk_exclusive(drivePath(0).c_str(), &handle, busy, sizeof busy), ST_OK);
    DEVICE_HANDLE second = OSTRA_INVALID_HANDLE;
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(0).c_str(), &second, busy, sizeof busy), ERR_BUSY);
    ostra_close_file(handle);
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(0).c_str(), &second, busy, sizeof busy), ST_OK);
    ostra_close_file(second);
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(7).c_str(), &second, busy, sizeof busy), ERR_OPEN);
    ostra_set_log_handler(nullptr, nullptr);
}

TEST(MigrationPlan, oneDiskListedTwiceIsNoPairToClone)
{
    // Drives 1 and 2 are one image: a lab's picture of one disk seen twice (multipath).
    QTemporaryDir dir;
    const QString lab = dir.filePath(QStringLiteral("lab.json"));
    QFile file(lab);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({ "drives": [
        { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": %1 },
        { "number": 1, "bus": "sata", "image": "shared.img", "sizeBytes": %1, "serial": "ONE" },
        { "number": 2, "bus": "nvme", "image": "shared.img", "sizeBytes": %1, "serial": "TWO" } ] })")
                   .arg(kCloneDiskBytes)
                   .toUtf8());
    file.close();
    installLabFile(lab);
    ASSERT_TRUE(writeLabSectors(1, 0, toBytes(gptHead(kSectors, {{2048, 4095}}))));

    int same = -1;
    ASSERT_EQ(ostra_same_disk(drivePath(1).c_str(), drivePath(2).c_str(), &same), ST_OK);
    EXPECT_EQ(same, 1);
    ASSERT_EQ(ostra_same_disk(drivePath(0).c_str(), drivePath(2).c_str(), &same), ST_OK);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(ostra_same_disk(drivePath(0).c_str(), drivePath(5).c_str(), &same), ERR_OPEN);

    MigrationPlan plan;
    QString detail;
    EXPECT_EQ(planMigration(wholeDisk(1, 2), plan, &detail), MigrationRefusal::SameDisk);
    EXPECT_EQ(planMigration(wholeDisk(2, 1), plan, &detail), MigrationRefusal::SameDisk);
    EXPECT_EQ(planMigration(wholeDisk(1, 0), plan, &detail), MigrationRefusal::None);

    // The image's lock holds against the other drive on it as against another process.
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    char busy[16] = {};
    ASSERT_EQ(ostra_open_disk_exclusive(drivePath(1).c_str(), &handle, busy, sizeof busy), ST_OK);
    DEVICE_HANDLE other = OSTRA_INVALID_HANDLE;
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(2).c_str(), &other, busy, sizeof busy), ERR_BUSY);
    EXPECT_EQ(ostra_open_disk_shared(drivePath(2).c_str(), &other), ERR_BUSY);
    ostra_close_file(handle);

    // A shared hold (a clone's source) admits other shared ones, on either drive, and no exclusive
    // one until the last of them is closed; it reads and does not write.
    DEVICE_HANDLE shared[2] = {OSTRA_INVALID_HANDLE, OSTRA_INVALID_HANDLE};
    ASSERT_EQ(ostra_open_disk_shared(drivePath(1).c_str(), &shared[0]), ST_OK);
    ASSERT_EQ(ostra_open_disk_shared(drivePath(2).c_str(), &shared[1]), ST_OK);
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(1).c_str(), &other, busy, sizeof busy), ERR_BUSY);
    alignas(4096) static uint8_t sector[4096];
    uint32_t bytes = 0;
    EXPECT_EQ(ostra_opsata_read_phydiskfile(shared[0], sector, 512, 0, 0, nullptr, &bytes), ST_OK);
    EXPECT_NE(ostra_opsata_write_phydiskfile(shared[0], sector, 512, 0, &bytes), ST_OK);
    ostra_close_file(shared[0]);
    EXPECT_EQ(ostra_open_disk_exclusive(drivePath(2).c_str(), &other, busy, sizeof busy), ERR_BUSY);
    ostra_close_file(shared[1]);
    ASSERT_EQ(ostra_open_disk_exclusive(drivePath(2).c_str(), &other, busy, sizeof busy), ST_OK);
    ostra_close_file(other);
}

TEST(MigrationPlan, anMbrDisksBootGapIsCopied)
{
    // Boot code in sector 0 and a boot loader's core in sectors 1 to 2047 before the first
    // partition, in both modes; a first partition further out gets the first 1 MiB copied apart.
    struct Case {
        const char *name;
        Mode mode;
        std::vector<PartitionSpan> partitions;
        uint64_t firstCopied;
        uint64_t gapEnd;
        uint64_t partitionCopied; // a partition's first sector that the clone copies
    };
    const Case cases[] = {
        {"whole disk", Mode::WholeDisk, {{2048, 8191}, {8192, 12287}}, 1, 0, 8192},
        {"system partition 1", Mode::System, {{2048, 8191}, {8192, 12287}}, 1, 0, 2048},
        {"first partition at 4 MiB", Mode::WholeDisk, {{8192, 12287}}, 8192, 2047, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LabPair pair;
        auto mbr = mbrSector(c.partitions);
        for (int i = 0; i < 440; ++i) {
            mbr[i] = static_cast<uint8_t>(0xB0 ^ i);
        }
        ASSERT_TRUE(writeLabSectors(0, 0, toBytes(mbr)));
        ASSERT_TRUE(writeLabSectors(0, 1, sectorPattern(1, 12287, 'S')));

        MigrationRequest request = wholeDisk(0, 1);
        request.mode = c.mode;
        request.systemDiskNumber = c.mode == Mode::System ? 0 : 9;
        MigrationPlan plan;
        QString detail;
        ASSERT_EQ(planMigration(request, plan, &detail), MigrationRefusal::None);
        EXPECT_EQ(plan.range.start, c.firstCopied);
        EXPECT_EQ(plan.bootGap.end, c.gapEnd);

        SourceJob source = mbrJob(plan.range.start, plan.range.end);
        source.mode = c.mode;
        source.bootGap = plan.bootGap;
        source.keepPartitions = plan.sysPartition;
        Clone clone(source, targetJob(plan.needSectors));
        clone.start();
        clone.finish();
        ASSERT_EQ(clone.writerResult, Result::Done);
        EXPECT_EQ(readLabSectors(1, 0, 1).left(440), toBytes(mbr).left(440));
        EXPECT_EQ(readLabSectors(1, 1, 2047), sectorPattern(1, 2047, 'S'));
        EXPECT_EQ(readLabSectors(1, c.partitionCopied, 4096), sectorPattern(c.partitionCopied, 4096, 'S'));
    }
}
