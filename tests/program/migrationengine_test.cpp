// SPDX-License-Identifier: GPL-3.0-or-later
// The migration page's clone engine (Migration) on lab drives: one engine object runs a clone that
// is stopped while its copy is under way and then a second clone, as the page does when the user
// stops and starts again.
#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "partition_fixture.h"
#include "program_test_support.h"
#include "work/migration.h"

using tarnwelltest::LabDrive;
using tarnwelltest::readLabSectors;
using tarnwelltest::TestLab;
using tarnwelltest::writeLabSectors;

namespace {

constexpr quint64 kDiskBytes = 64ull << 20;
constexpr quint64 kDiskSectors = kDiskBytes / 512;

QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<int>(v.size()));
}

// Sectors whose bytes tell the sector and the fill apart.
QByteArray pattern(quint64 first, quint32 sectors, char fill)
{
    QByteArray bytes(static_cast<int>(sectors) * 512, fill);
    for (quint32 i = 0; i < sectors; ++i) {
        const quint64 sector = first + i;
        std::memcpy(bytes.data() + i * 512, &sector, sizeof sector);
    }
    return bytes;
}

MigrationRequest wholeDisk()
{
    MigrationRequest request;
    request.mode = migration::Mode::WholeDisk;
    for (auto [disk, number] : {std::pair{&request.source, 0}, std::pair{&request.target, 1}}) {
        disk->number = number;
        disk->path = "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
        disk->size = kDiskBytes;
    }
    request.systemDiskNumber = -1;
    return request;
}

} // namespace

class MigrationEngineTest : public QObject {
    Q_OBJECT

private slots:
    void aCloneAfterAStoppedOneWritesOnlyItsOwnChunks();
};

void MigrationEngineTest::aCloneAfterAStoppedOneWritesOnlyItsOwnChunks()
{
    LabDrive source;
    source.number = 0;
    source.sizeBytes = kDiskBytes;
    LabDrive target = source;
    target.number = 1;
    target.serial = QStringLiteral("SN0002");
    // The target's last sector refuses three writes: the first clone's writer sits in its retry
    // pauses while its reader fills the ring, and is stopped there; the second clone's writer
    // gets past it on its retries.
    target.moreFaults = QJsonObject{
        {"passingWriteErrors", QJsonArray{QJsonObject{{"sector", double(kDiskSectors - 1)}, {"times", 3}}}}};
    TestLab lab({source, target}, -1);
    lab.install();

    QVERIFY(writeLabSectors(0, 0, toBytes(tarnwelltest::mbrSector({{2048, 60000}}))));
    QVERIFY(writeLabSectors(0, 1, pattern(1, 60000, 'A')));
    Migration engine;
    QSignalSpy succeeded(&engine, &Migration::succeeded);
    QSignalSpy failed(&engine, &Migration::failed);
    QSignalSpy ended(&engine, &Migration::ended);

    MigrationPlan first;
    QCOMPARE(planMigration(wholeDisk(), first, nullptr), MigrationRefusal::None);
    engine.start(wholeDisk(), first);
    // The reader fills the ring within this time; the writer is held at the target's end.
    QTest::qWait(500);
    engine.stop();
    engine.wait();
    QVERIFY(ended.wait(5000) || ended.count() == 1);
    QCOMPARE(succeeded.count(), 0);
    QCOMPARE(failed.count(), 0);
    ended.clear();

    // A smaller source with other bytes, on a blank target.
    QVERIFY(writeLabSectors(1, 0, QByteArray(70000 * 512, '\0')));
    QVERIFY(writeLabSectors(0, 0, toBytes(tarnwelltest::mbrSector({{2048, 30099}}))));
    QVERIFY(writeLabSectors(0, 1, pattern(1, 30099, 'B')));
    MigrationPlan second;
    QCOMPARE(planMigration(wholeDisk(), second, nullptr), MigrationRefusal::None);
    const quint32 end = static_cast<quint32>(second.range.end);
    QVERIFY2(end >= 30099 && end < first.range.end, "the second clone copies less than the first");
    engine.start(wholeDisk(), second);
    QVERIFY(ended.wait(60000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(succeeded.count(), 1);
    // Only the second clone's sectors, each where it belongs, and nothing of the first clone.
    // An MBR disk's copy begins right after the MBR: the boot gap before the first partition
    // belongs to it.
    const quint32 start = static_cast<quint32>(second.range.start);
    QCOMPARE(start, 1u);
    QCOMPARE(readLabSectors(1, start, end - start + 1), readLabSectors(0, start, end - start + 1));
    QCOMPARE(readLabSectors(1, end + 1, 70000 - end - 1), QByteArray(static_cast<int>(70000 - end - 1) * 512, '\0'));
}

QTEST_MAIN(MigrationEngineTest)
#include "migrationengine_test.moc"
