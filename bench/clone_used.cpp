// SPDX-License-Identifier: GPL-3.0-or-later
// A whole-disk clone of one disk image file onto another as the clone does it, by the sectors its
// file systems use: the source's table read, each partition's used sectors read through the
// library (libext2fs over the raw reads for ext4), then the copy threads over those extents and
// the new tables, flushed. The time covers all of it; the read-only check of the target's file
// systems that follows a clone is timed apart. Prints the MiB copied, the seconds of the clone and
// of the check.
// Usage: bench_clone_used SOURCE TARGET
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "clone.h"
#include "clone_copy.h"
#include "copy_threads.h"

namespace migration = core::migration;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
        return 2;
    }
    const char *sourcePath = argv[1];
    const char *targetPath = argv[2];
    const auto start = std::chrono::steady_clock::now();

    core::DriveHandle source;
    if (source.open(sourcePath) != ST_OK) {
        std::fprintf(stderr, "cannot open %s\n", sourcePath);
        return 1;
    }
    migration::SectorBuffer head(migration::kGptHeadBytes);
    uint32_t got = 0;
    uint64_t sourceBytes = 0;
    FILE *f = std::fopen(targetPath, "rb");
    if (f != nullptr) {
        std::fseek(f, 0, SEEK_END);
        sourceBytes = static_cast<uint64_t>(std::ftell(f));
        std::fclose(f);
    }
    if (ostra_opsata_read_phydiskfile(source.get(), head.data(), migration::kGptHeadBytes, 0, 0, nullptr, &got) !=
            ST_OK ||
        got != migration::kGptHeadBytes || sourceBytes == 0) {
        std::fprintf(stderr, "cannot read %s or size %s\n", sourcePath, targetPath);
        return 1;
    }
    const migration::SourcePlan layout = migration::planSource(head.data(), head.size(), migration::Mode::WholeDisk, 0);
    if (layout.error != migration::PlanError::None) {
        std::fprintf(stderr, "%s holds no partition table to clone\n", sourcePath);
        return 1;
    }
    migration::ClonePlan plan;
    plan.style = layout.style;
    plan.range = layout.range;
    plan.bootGap = layout.bootGap;
    plan.targetSectors = sourceBytes / migration::kSectorBytes;
    migration::planExtents(
        source.get(), migration::keptPartitions(head.data(), head.size(), layout.style, migration::Mode::WholeDisk, 0),
        plan);
    source.reset();
    const uint64_t copied = migration::rangeSectors(plan.extents);
    plan.needSectors = migration::sectorsToWrite(plan.style, plan.range, plan.bootGap) -
                       (plan.range.end - plan.range.start + 1) + copied;

    migration::SourceJob sourceJob;
    sourceJob.path = sourcePath;
    sourceJob.mode = migration::Mode::WholeDisk;
    sourceJob.style = plan.style;
    sourceJob.range = plan.range;
    sourceJob.bootGap = plan.bootGap;
    sourceJob.targetSectors = plan.targetSectors;
    sourceJob.extents = plan.extents;
    migration::TargetJob targetJob;
    targetJob.path = targetPath;
    targetJob.totalSectors = plan.needSectors;
    targetJob.targetSectors = plan.targetSectors;
    targetJob.reloadLayout = false;
    targetJob.discard = migration::planDiscard(plan);
    if (!bench::runCopyThreads(sourceJob, targetJob)) {
        return 1;
    }
    const auto copiedAt = std::chrono::steady_clock::now();

    std::vector<migration::CheckedPartition> checked;
    for (const migration::PartitionPlan &p : plan.partitions) {
        checked.push_back({p.number, p.sectors, p.kind});
    }
    const std::vector<migration::FsCheck> checks =
        migration::checkFileSystems(targetPath, checked, [] { return false; });
    const auto checkedAt = std::chrono::steady_clock::now();
    for (const migration::FsCheck &c : checks) {
        if (!c.clean) {
            std::fprintf(stderr, "partition %d not clean: %s\n", c.number, c.detail.c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(copiedAt - start).count();
    const double checkSeconds = std::chrono::duration<double>(checkedAt - copiedAt).count();
    std::printf("%.1f MiB copied in %.3f s, checked in %.3f s (%zu extents)\n",
                static_cast<double>(copied) * migration::kSectorBytes / 1048576.0, seconds, checkSeconds,
                plan.extents.size());
    return 0;
}
