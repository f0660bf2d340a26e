// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone.h"

#include <memory>
#include <thread>

#include "clone_copy.h"
#include "drive_handle.h"

namespace core::migration {

namespace {

constexpr uint64_t kCoalescedGapSectors = 256;

bool hasSectorSize512(const DriveHandle &disk)
{
    uint32_t bytes = 0;
    return disk.valid() && ostra_get_sector_size(disk.get(), &bytes) == ST_OK && bytes == kSectorBytes;
}

// The source's layout and copy range; a refusal that names what is wrong with the source or the
// target when it cannot be planned.
Refusal readSource(const CloneRequest &request, ClonePlan &plan)
{
    DriveHandle source;
    if (source.open(request.source.path.c_str()) != ST_OK) {
        return Refusal::SourceInfo;
    }
    if (!hasSectorSize512(source)) {
        return Refusal::SourceSectorSize;
    }
    DriveHandle target;
    if (target.open(request.target.path.c_str()) != ST_OK) {
        return Refusal::TargetOpenFailed;
    }
    if (!hasSectorSize512(target)) {
        return Refusal::TargetSectorSize;
    }
    SectorBuffer head(kGptHeadBytes);
    uint32_t bytes = 0;
    if (ostra_opsata_read_phydiskfile(source.get(), head.data(), kGptHeadBytes, 0, 0, nullptr, &bytes) != ST_OK ||
        bytes != kGptHeadBytes) {
        return Refusal::SourceInfo;
    }
    const SourcePlan layout = planSource(head.data(), head.size(), request.mode, plan.sysPartition);
    plan.style = layout.style;
    plan.range = layout.range;
    plan.bootGap = layout.bootGap;
    switch (layout.error) {
    case PlanError::None:
        break;
    case PlanError::SystemPartitionOutside:
        return Refusal::NoSystemPartition;
    case PlanError::Damaged:
        return Refusal::SourceDamaged;
    case PlanError::NoPartitions:
    case PlanError::BadTable:
        return Refusal::SourceInfo;
    }
    // Every sector to copy must lie on the source: a partition past its end would fail the clone
    // after the target was wiped.
    if (!rangeOnSource(plan.range, request.source.size / kSectorBytes)) {
        return Refusal::SourceBeyondEnd;
    }
    planExtents(source.get(), keptPartitions(head.data(), head.size(), layout.style, request.mode, plan.sysPartition),
                plan);
    return Refusal::None;
}

// One disk listed twice (two paths to one device, two lab drives on one image) is no pair to clone.
bool sameDisk(const CloneRequest &request)
{
    if (request.source.number == request.target.number) {
        return true;
    }
    int same = 0;
    return ostra_same_disk(request.source.path.c_str(), request.target.path.c_str(), &same) == ST_OK && same != 0;
}

std::string replaced(std::string text, const std::string &detail)
{
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) {
        text.replace(at, 2, detail);
    }
    return text;
}

} // namespace

// The sectors to copy of the planned range: each kept partition's used sectors, and every sector of
// the range that lies in none of them (a gap, an entry the target drops, an extended partition's
// own records are copied as they are).
void planExtents(DEVICE_HANDLE source, const std::vector<TablePartition> &kept, ClonePlan &plan)
{
    std::vector<Range> spans;
    std::vector<Range> used;
    for (const TablePartition &p : kept) {
        if (p.sectors.start < plan.range.start || p.sectors.end > plan.range.end) {
            continue;
        }
        UsedSectors use = usedSectors(source, p.sectors);
        PartitionPlan part;
        part.number = p.number;
        part.sectors = p.sectors;
        part.kind = use.kind;
        part.fellBack = use.fellBack;
        part.why = std::move(use.why);
        part.usedSectors = rangeSectors(use.used);
        plan.partitions.push_back(std::move(part));
        spans.push_back(p.sectors);
        used.insert(used.end(), use.used.begin(), use.used.end());
    }
    std::vector<Range> extents = subtractRanges({plan.range}, mergedRanges(std::move(spans)));
    extents.insert(extents.end(), used.begin(), used.end());
    // A fragmented file system's short gaps are copied too: one request instead of two costs more
    // than 128 KiB of transfer.
    plan.extents = coalescedRanges(mergedRanges(std::move(extents)), kCoalescedGapSectors);
}

// The target's sectors that the clone leaves without data: all but the tables' areas at both ends
// (which the writer zeroes and then fills), the boot gap and the copied extents.
std::vector<Range> planDiscard(const ClonePlan &plan)
{
    const uint64_t t = plan.targetSectors;
    if (t <= kGptHeadSectors + kGptBackupSectors) {
        return {};
    }
    std::vector<Range> kept = plan.extents;
    kept.push_back({0, kGptHeadSectors - 1});
    kept.push_back({t - kGptBackupSectors, t - 1});
    if (plan.bootGap.end != 0) {
        kept.push_back(plan.bootGap);
    }
    return subtractRanges({{0, t - 1}}, mergedRanges(std::move(kept)));
}

const char *const kCloneSucceededText = "the target holds the copy, and the system has read its new partition table";

Refusal planClone(const CloneRequest &request, ClonePlan &plan, std::string *detail)
{
    plan = ClonePlan{};
    const bool system = request.mode == Mode::System;
    if (system && request.source.number != request.systemDiskNumber) {
        return Refusal::SourceNotSystem;
    }
    if (sameDisk(request)) {
        return Refusal::SameDisk;
    }
    if (request.target.number == request.systemDiskNumber) {
        return Refusal::TargetIsSystem;
    }
    if (system && (ostra_get_system_partition(&plan.sysPartition) != ST_OK || plan.sysPartition <= 0)) {
        return Refusal::NoSystemPartition;
    }
    const Refusal sourceRefusal = readSource(request, plan);
    if (sourceRefusal != Refusal::None) {
        if (sourceRefusal == Refusal::SourceBeyondEnd && detail != nullptr) {
            *detail = std::to_string(request.source.number);
        }
        return sourceRefusal;
    }
    plan.targetSectors = request.target.size / kSectorBytes;
    plan.needSectors = sectorsToWrite(plan.style, plan.range, plan.bootGap) - (plan.range.end - plan.range.start + 1) +
                       rangeSectors(plan.extents);
    plan.discard = planDiscard(plan);
    // The range lands at the same sectors on the target, so its end must lie there.
    if (!rangeFitsTarget(plan.style, plan.range, plan.targetSectors)) {
        return Refusal::TargetTooSmall;
    }
    // Refused now, before anything is written, if a partition of the target is in use. The status
    // says so itself: the error code read afterwards may have been changed by the library's log.
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    char busy[64] = {};
    const int status = ostra_open_disk_exclusive(request.target.path.c_str(), &handle, busy, sizeof(busy));
    const DriveHandle probe(status == ST_OK ? handle : OSTRA_INVALID_HANDLE);
    if (status != ST_OK) {
        if (detail != nullptr) {
            *detail = busy;
        }
        return status == ERR_BUSY ? Refusal::TargetBusy : Refusal::TargetOpenFailed;
    }
    return Refusal::None;
}

CloneResult runClone(const CloneRequest &request, const ClonePlan &plan, const CloneProgress &progress,
                     const AbortFlag &abort, std::atomic<bool> *touched)
{
    auto ring = std::make_shared<ChunkRing>();
    ring->watch(&abort);
    SourceJob source;
    source.path = request.source.path;
    source.mode = request.mode;
    source.style = plan.style;
    source.range = plan.range;
    source.bootGap = plan.bootGap;
    source.keepPartitions = plan.sysPartition;
    source.targetSectors = plan.targetSectors;
    source.verify = request.verify;
    source.extents = plan.extents;
    TargetJob target;
    target.path = request.target.path;
    target.totalSectors = plan.needSectors;
    target.targetSectors = plan.targetSectors;
    target.verify = request.verify;
    target.discard = plan.discard;

    CopyReader reader(ring, source);
    CopyWriter *writerSeen = nullptr;
    // The progress callbacks run on this thread between the writer's steps: the target has been
    // written once the first of them comes (its old layout is gone).
    CopyWriter writer(
        ring, target,
        [&](float percent) {
            if (touched != nullptr && writerSeen != nullptr) {
                touched->store(writerSeen->touched());
            }
            if (progress.copied) {
                progress.copied(percent);
            }
        },
        progress.verified);
    writerSeen = &writer;
    Result readResult = Result::Stopped;
    std::thread readerThread([&] { readResult = reader.run(); });
    const Result writeResult = writer.run();
    if (writeResult != Result::Done) {
        reader.stop();
    }
    readerThread.join();

    CloneResult result;
    result.targetTouched = writer.touched();
    result.discardedSectors = writer.discardedSectors();
    if (touched != nullptr) {
        touched->store(result.targetTouched);
    }
    if (writeResult == Result::Done) {
        // The writer wrote every planned sector, the tables last: a stop that came after that found
        // the clone finished. Its file systems are checked then; one not clean is no success.
        result.outcome = CloneOutcome::Cloned;
        std::vector<CheckedPartition> checked;
        for (const PartitionPlan &p : plan.partitions) {
            checked.push_back({p.number, p.sectors, p.kind});
        }
        result.checks = checkFileSystems(request.target.path, checked, [&abort] { return abort.requested(); });
        for (const FsCheck &check : result.checks) {
            if (!check.clean) {
                result.outcome = CloneOutcome::NotClean;
            }
        }
    } else if (writeResult == Result::Failed) {
        switch (writer.failure()) {
        case WriteFailure::Busy:
            result.outcome = CloneOutcome::TargetBusy;
            result.busyPartition = writer.busyPartition();
            break;
        case WriteFailure::Verify:
            result.outcome = CloneOutcome::VerifyFailed;
            result.firstDifference = writer.firstDifference();
            break;
        default:
            result.outcome = CloneOutcome::TargetFailed;
            break;
        }
    } else if (readResult == Result::Failed) {
        result.outcome = CloneOutcome::SourceFailed;
    } else {
        result.outcome = CloneOutcome::Stopped;
    }
    return result;
}

std::string checksText(const std::vector<FsCheck> &checks)
{
    std::string text;
    for (const FsCheck &c : checks) {
        text += text.empty() ? "" : ", ";
        text += "partition " + std::to_string(c.number) + " (" + fsKindName(c.kind) + "): ";
        text += c.clean ? "clean" : "not clean (" + c.checker + ": " + c.detail + ")";
    }
    return text;
}

std::vector<std::string> fallbackTexts(const ClonePlan &plan)
{
    std::vector<std::string> lines;
    for (const PartitionPlan &p : plan.partitions) {
        if (p.fellBack) {
            lines.push_back("partition " + std::to_string(p.number) + " (" + fsKindName(p.kind) +
                            ") is copied sector by sector: " + p.why);
        }
    }
    return lines;
}

std::string refusalText(Refusal refusal, const std::string &detail)
{
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::SourceNotSystem:
        return "The source is not the system disk: system migration is not possible";
    case Refusal::SameDisk:
        return "The source and the target must be different disks";
    case Refusal::TargetIsSystem:
        return "The system disk cannot be the target";
    case Refusal::NoSystemPartition:
        return "The system partition could not be found";
    case Refusal::SourceInfo:
        return "The source disk's information could not be read";
    case Refusal::TargetTooSmall:
        return "The target disk is too small for the migration";
    case Refusal::TargetBusy:
        return detail.empty() ? "The target disk is in use (mounted or held): unmount it before the migration"
                              : replaced("Partition %1 of the target disk is in use (mounted or held): unmount it "
                                         "before the migration",
                                         detail);
    case Refusal::SourceDamaged:
        return "The partition table of the source disk is damaged (partitions overlap or lie in the partition "
               "table's own area): it cannot be migrated";
    case Refusal::SourceBeyondEnd:
        return replaced("A partition of the source disk (physical disk %1) ends past the end of that disk: its "
                        "partition table is damaged and it cannot be migrated",
                        detail);
    case Refusal::SourceSectorSize:
        return "The source disk's sectors are not 512 bytes: it cannot be migrated";
    case Refusal::TargetSectorSize:
        return "The target disk's sectors are not 512 bytes: it cannot be migrated to";
    case Refusal::TargetOpenFailed:
        return "The target disk cannot be opened: the migration cannot start";
    }
    return {};
}

std::string outcomeText(const CloneResult &result)
{
    const std::string checks = checksText(result.checks);
    switch (result.outcome) {
    case CloneOutcome::Cloned:
        return checks.empty() ? std::string(kCloneSucceededText)
                              : std::string(kCloneSucceededText) + "; its file systems: " + checks;
    case CloneOutcome::NotClean:
        return "Migration failed: a file system on the target is not clean after the copy: " + checks;
    case CloneOutcome::SourceFailed:
        return "Migration failed: check the source disk";
    case CloneOutcome::TargetFailed:
        return "Migration failed: check the target disk";
    case CloneOutcome::TargetBusy:
        return refusalText(Refusal::TargetBusy, result.busyPartition);
    case CloneOutcome::VerifyFailed:
        return replaced("Migration failed: sector %1 of the target differs from the source when read back; check "
                        "the target disk",
                        std::to_string(result.firstDifference));
    case CloneOutcome::Stopped:
        break;
    }
    return {};
}

} // namespace core::migration
