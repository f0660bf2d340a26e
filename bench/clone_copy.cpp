// SPDX-License-Identifier: GPL-3.0-or-later
// The clone's copy threads on two files or two lab drives: sectors 2048 to 2048 + MIB MiB - 1 of
// SOURCE written at the same place in TARGET (and sector 0, the table area of an MBR disk), through
// the library's direct transfers, as a clone of a disk does. Prints the MiB copied, the seconds and
// MB/s (of the copied range; a verify's read-back is in the time, not in the MiB).
//   --verify      the clone reads the range back and compares it, as clone --verify does
//   --sequential  instead of the clone: one thread that reads a chunk, then writes it, and so on,
//                 then flushes: a copy whose reads and writes never overlap, the yardstick for
//                 the clone's two threads
// Usage: bench_clone_copy [--verify | --sequential] SOURCE TARGET MIB
// With TARNWELL_LAB set, SOURCE and TARGET are the lab's drive paths (\\.\PHYSICALDRIVE0, ...).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>

#include "clone_copy.h"
#include "copy_threads.h"

namespace migration = core::migration;

namespace {

constexpr uint64_t kFirst = 2048;

bool sequentialCopy(const char *sourcePath, const char *targetPath, uint64_t sectors)
{
    core::DriveHandle source;
    core::DriveHandle target;
    if (source.open(sourcePath) != ST_OK || target.open(targetPath) != ST_OK) {
        std::fprintf(stderr, "cannot open %s or %s\n", sourcePath, targetPath);
        return false;
    }
    migration::SectorBuffer buf;
    for (uint64_t next = kFirst; next < kFirst + sectors; next += migration::kChunkSectors) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<uint64_t>(migration::kChunkSectors, kFirst + sectors - next));
        const uint32_t bytes = count * migration::kSectorBytes;
        uint32_t done = 0;
        if (ostra_opsata_read_phydiskfile(source.get(), buf.data(), bytes, next, 0, nullptr, &done) != ST_OK ||
            done != bytes ||
            ostra_opsata_write_phydiskfile(target.get(), buf.data(), static_cast<int>(bytes), next, &done) != ST_OK ||
            done != bytes) {
            std::fprintf(stderr, "copy failed at sector %llu\n", static_cast<unsigned long long>(next));
            return false;
        }
    }
    return ostra_flush_disk(target.get()) == ST_OK;
}

} // namespace

int main(int argc, char **argv)
{
    bool verify = false;
    bool sequential = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        verify = verify || std::strcmp(argv[arg], "--verify") == 0;
        sequential = sequential || std::strcmp(argv[arg], "--sequential") == 0;
    }
    if (argc - arg != 3) {
        std::fprintf(stderr, "usage: %s [--verify | --sequential] SOURCE TARGET MIB\n", argv[0]);
        return 2;
    }
    const char *sourcePath = argv[arg];
    const char *targetPath = argv[arg + 1];
    const uint64_t mib = std::strtoull(argv[arg + 2], nullptr, 10);
    const uint64_t sectors = mib * 2048;

    const auto start = std::chrono::steady_clock::now();
    if (sequential) {
        if (!sequentialCopy(sourcePath, targetPath, sectors)) {
            return 1;
        }
    } else {
        migration::SourceJob source;
        source.path = sourcePath;
        source.mode = migration::Mode::WholeDisk;
        source.style = migration::Style::Mbr;
        source.range = {kFirst, kFirst + sectors - 1};
        source.verify = verify;
        migration::TargetJob target;
        target.path = targetPath;
        target.totalSectors = migration::sectorsToWrite(migration::Style::Mbr, source.range);
        target.targetSectors = kFirst + sectors;
        target.reloadLayout = false;
        target.verify = verify;
        if (!bench::runCopyThreads(source, target)) {
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu MiB in %.3f s, %.1f MB/s\n", static_cast<unsigned long long>(mib), seconds,
                static_cast<double>(mib) * 1048576.0 / 1e6 / seconds);
    return 0;
}
