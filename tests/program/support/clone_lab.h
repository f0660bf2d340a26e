/* SPDX-License-Identifier: GPL-3.0-or-later */
// A clone's reader and writer on standard threads between two lab drives: drive 0 the source,
// drive 1 the target, and the jobs and sector patterns the clone tests share.
#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "program_test_support.h"
#include "clone_copy.h"

namespace migration = core::migration;

namespace tarnwelltest {

constexpr quint64 kCloneDiskBytes = 64ull << 20; // 131072 sectors
constexpr uint64_t kCloneDiskSectors = kCloneDiskBytes / 512;
// Longer than any of these clones takes, even under the sanitizer; only a hang reaches it.
constexpr std::chrono::seconds kCloneHangLimit{90};

QByteArray toBytes(const std::vector<uint8_t> &v);

// Sectors whose bytes tell the sector and the source apart.
QByteArray sectorPattern(uint64_t first, uint32_t sectors, char source);

// A lab drive of this number and size, without faults.
LabDrive cloneDrive(int number, quint64 sizeBytes = kCloneDiskBytes);

// Drives 0 (source) and 1 (target), 64 MiB each unless given otherwise, installed.
struct LabPair {
    explicit LabPair(LabDrive target = cloneDrive(1)) : LabPair(cloneDrive(0), std::move(target)) {}
    LabPair(LabDrive source, LabDrive target) : lab({std::move(source), std::move(target)}) { lab.install(); }
    static LabDrive makeDrive(int number) { return cloneDrive(number); }
    TestLab lab;
};

std::string drivePath(int number);

// Drive 0's range as an MBR source; the target is drive 1 of targetSectors sectors.
migration::SourceJob mbrJob(uint64_t start, uint64_t end, uint64_t targetSectors = kCloneDiskSectors);
migration::TargetJob targetJob(uint64_t total, uint64_t targetSectors = kCloneDiskSectors);

// Runs a reader and a writer to their ends; a side that does not end within the hang limit fails
// the test, and the ring is then closed so that the test itself ends.
struct Clone {
    Clone(migration::SourceJob source, migration::TargetJob target);
    void start();
    // Both sides told to stop, as the page's stop button does.
    void stop();
    void finish();
    std::shared_ptr<migration::ChunkRing> ring;
    migration::CopyReader reader;
    migration::CopyWriter writer;
    std::future<migration::Result> readerDone, writerDone;
    migration::Result readerResult = migration::Result::Failed, writerResult = migration::Result::Failed;
};

} // namespace tarnwelltest
