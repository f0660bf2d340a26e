// The clone's copy threads on two files: sectors 2048 to 2048 + MIB MiB - 1 of SOURCE written at the
// same place in TARGET (and sector 0, the table area of an MBR disk), through the library's direct
// transfers, as a clone of a disk does. Prints the MiB copied, the seconds and MB/s.
// Usage: bench_clone_copy SOURCE TARGET MIB
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "work/migration_copy.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET MIB\n", argv[0]);
        return 2;
    }
    const uint64_t mib = std::strtoull(argv[3], nullptr, 10);
    constexpr uint64_t kFirst = 2048;
    const uint64_t sectors = mib * 2048;

    auto ring = std::make_shared<migration::ChunkRing>();
    migration::SourceJob source;
    source.path = argv[1];
    source.mode = migration::Mode::WholeDisk;
    source.style = migration::Style::Mbr;
    source.range = {kFirst, kFirst + sectors - 1};
    migration::TargetJob target;
    target.path = argv[2];
    target.totalSectors = migration::sectorsToWrite(migration::Style::Mbr, source.range);
    target.targetSectors = kFirst + sectors;
    target.reloadLayout = false;
    migration::CopyReader reader(ring, source);
    migration::CopyWriter writer(ring, target);

    const auto start = std::chrono::steady_clock::now();
    auto read = std::async(std::launch::async, [&] { return reader.run(); });
    const migration::Result written = writer.run();
    const migration::Result readResult = read.get();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (written != migration::Result::Done || readResult != migration::Result::Done) {
        std::fprintf(stderr, "copy failed: reader %d, writer %d (step %d)\n", static_cast<int>(readResult),
                     static_cast<int>(written), static_cast<int>(writer.failure()));
        return 1;
    }
    std::printf("%llu MiB in %.3f s, %.1f MB/s\n", static_cast<unsigned long long>(mib), seconds,
                static_cast<double>(mib) * 1048576.0 / 1e6 / seconds);
    return 0;
}
