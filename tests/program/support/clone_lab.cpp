// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone_lab.h"

#include <gtest/gtest.h>

namespace tarnwelltest {

using namespace migration;

// Prepares the drives, jobs and marked sectors of the clone tests and runs a reader and a writer
// against one shared ring. A test builds Clone from a source and a target job, calls start, may
// call stop, and ends with finish, which stores both results. finish needs start first, because it
// waits on the futures that start creates.
QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<int>(v.size()));
}

QByteArray sectorPattern(uint64_t first, uint32_t sectors, char source)
{
    QByteArray bytes(static_cast<int>(sectors) * 512, source);
    for (uint32_t i = 0; i < sectors; ++i) {
        const QByteArray number = QByteArray::number(static_cast<qulonglong>(first + i));
        // Replaces exactly as many bytes as the number has digits, so the length stays: sector 12
        // from 'S' reads "12" and then 510 times 'S'.
        bytes.replace(static_cast<int>(i) * 512, number.size(), number);
    }
    return bytes;
}

LabDrive cloneDrive(int number, quint64 sizeBytes)
{
    LabDrive d;
    d.number = number;
    d.sizeBytes = sizeBytes;
    return d;
}

std::string drivePath(int number)
{
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

SourceJob mbrJob(uint64_t start, uint64_t end, uint64_t targetSectors)
{
    SourceJob job;
    job.path = drivePath(0);
    job.style = Style::Mbr;
    job.range = {start, end};
    job.targetSectors = targetSectors;
    return job;
}

TargetJob targetJob(uint64_t total, uint64_t targetSectors)
{
    TargetJob job;
    job.path = drivePath(1);
    job.totalSectors = total;
    job.targetSectors = targetSectors;
    return job;
}

// The ring is declared before both sides, so it exists when they receive it.
Clone::Clone(SourceJob source, TargetJob target)
    : ring(std::make_shared<ChunkRing>()), reader(ring, std::move(source)), writer(ring, std::move(target))
{
}

void Clone::start()
{
    // A deferred task would never become ready in finish's timed waits, so the async policy is
    // required.
    readerDone = std::async(std::launch::async, [this] { return reader.run(); });
    writerDone = std::async(std::launch::async, [this] { return writer.run(); });
}

void Clone::stop()
{
    reader.stop();
    writer.stop();
}

void Clone::finish()
{
    if (readerDone.wait_for(kCloneHangLimit) != std::future_status::ready ||
        writerDone.wait_for(kCloneHangLimit) != std::future_status::ready) {
        ADD_FAILURE() << "a side of the clone did not end";
        ring->close();
    }
    // get blocks without a limit, hence the ring is closed first after a hang. It also empties the
    // future, so finish works once per start.
    readerResult = readerDone.get();
    writerResult = writerDone.get();
}

} // namespace tarnwelltest
