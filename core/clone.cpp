// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "clone_copy.h"
#include "drive_handle.h"
#include "freeze_guard.h"

namespace core::migration {

namespace {

constexpr uint64_t kCoalescedGapSectors = 256;

// Decides whether a disk clone may start, runs it and words the result. planClone compares the
// disks of the request, has readSource turn the source's first sectors into a ClonePlan, and ends
// at the first refusal. runClone makes a reader job and a writer job from the accepted plan, joins
// them by one ChunkRing and merges their two results into one outcome. The plan must go to
// runClone with the request it was made from, because the paths, the mode and the verify choice
// are taken from the request again.
bool hasSectorSize512(const DriveHandle &disk)
{
    uint32_t bytes = 0;
    // An invalid handle or a failed query counts as a wrong sector size.
    return disk.valid() && ostra_get_sector_size(disk.get(), &bytes) == ST_OK && bytes == kSectorBytes;
}

// The source held shared against every writer that honours the disk lock, for as long as the
// handle is open; a platform without the lock gets an ordinary open. ERR_BUSY while a writer holds it.
int openSource(const std::string &path, DriveHandle &source)
{
    const int status = source.openShared(path.c_str());
    return status == ERR_NOT_SUPPORTED ? source.open(path.c_str()) : status;
}

// The source's table area, read once for the plan and again to see that it still holds the same.
bool readHead(const DriveHandle &source, std::vector<uint8_t> &head)
{
    SectorBuffer buffer(kGptHeadBytes);
    uint32_t bytes = 0;
    if (ostra_opsata_read_phydiskfile(source.get(), buffer.data(), kGptHeadBytes, 0, 0, nullptr, &bytes) != ST_OK ||
        bytes != kGptHeadBytes) {
        return false;
    }
    head.assign(buffer.data(), buffer.data() + kGptHeadBytes);
    return true;
}

// The source's layout and copy range; a refusal that names what is wrong with the source or the
// target when it cannot be planned.
Refusal readSource(const CloneRequest &request, ClonePlan &plan)
{
    DriveHandle source;
    const int opened = openSource(request.source.path, source);
    if (opened != ST_OK) {
        return opened == ERR_BUSY ? Refusal::SourceBusy : Refusal::SourceInfo;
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
    if (!readHead(source, plan.sourceHead)) {
        return Refusal::SourceInfo;
    }
    const SourcePlan layout =
        planSource(plan.sourceHead.data(), plan.sourceHead.size(), request.mode, plan.sysPartition);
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
    planExtents(
        source.get(),
        keptPartitions(plan.sourceHead.data(), plan.sourceHead.size(), layout.style, request.mode, plan.sysPartition),
        plan);
    return Refusal::None;
}

// The library runs on the virtual lab (or cannot say that it does not).
bool onVirtualLab()
{
    int lab = 1;
    return ostra_is_virtual_lab(&lab) != ST_OK || lab != 0;
}

// The partition number at the end of a volume's kernel name ("sda2", "nvme0n1p2"), 0 for none.
int partitionNumber(const std::string &volume)
{
    size_t digits = volume.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(volume[digits - 1])) != 0) {
        --digits;
    }
    if (digits == volume.size() || digits == 0 || volume.compare(0, 3, "dm-") == 0) {
        return 0;
    }
    return std::atoi(volume.c_str() + digits);
}

// The source's mounted file systems that take writes, each with its partition's sectors.
std::vector<MountedFileSystem> mountedFileSystems(const CloneRequest &request, const ClonePlan &plan)
{
    std::vector<MountedFileSystem> found;
    uint32_t count = 0;
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    if (ostra_get_volumeinfo(request.source.number, &count, volumes) != ST_OK) {
        return found;
    }
    for (uint32_t i = 0; i < count && i < OSTRA_MAX_VOLUMES; ++i) {
        MountedFileSystem fs;
        fs.volume.assign(volumes[i].volume, strnlen(volumes[i].volume, sizeof(volumes[i].volume)));
        char path[4096] = {};
        if (ostra_get_volume_mountpoint(request.source.number, fs.volume.c_str(), path, sizeof path) != ST_OK) {
            continue;
        }
        fs.mountPoint = path;
        if (!mountWritable(fs.mountPoint)) {
            continue;
        }
        if (!partitionSpan(plan.sourceHead.data(), plan.sourceHead.size(), plan.style, partitionNumber(fs.volume),
                           fs.sectors)) {
            fs.sectors = plan.range;
        }
        found.push_back(fs);
    }
    return found;
}

// One disk listed twice (two paths to one device, two lab drives on one image) is no pair to clone.
bool sameDisk(const CloneRequest &request)
{
    if (request.source.number == request.target.number) {
        return true;
    }
    int same = 0;
    // Asked only when the numbers differ; a query that fails counts as two different disks.
    return ostra_same_disk(request.source.path.c_str(), request.target.path.c_str(), &same) == ST_OK && same != 0;
}

std::string replaced(std::string text, const std::string &detail)
{
    // Only the first %1 is filled in: "sector %1" with the detail 2048 becomes "sector 2048". A
    // text without the mark comes back unchanged.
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
    plan.mounted = mountedFileSystems(request, plan);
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

// The source as the plan saw it: the same table area and, where the platform counts writes, no
// write since generation was taken (generation null: none taken).
bool sourceAsPlanned(const DriveHandle &source, const ClonePlan &plan, const uint64_t *generation)
{
    std::vector<uint8_t> head;
    if (!readHead(source, head) || head != plan.sourceHead) {
        return false;
    }
    uint64_t now = 0;
    return generation == nullptr || (ostra_disk_write_generation(source.get(), &now) == ST_OK && now == *generation);
}

CloneResult runClone(const CloneRequest &request, const ClonePlan &plan, const CloneProgress &progress,
                     const AbortFlag &abort, std::atomic<bool> *touched)
{
    CloneResult result;
    // The source is held for the whole clone, and checked against the plan before the target is
    // touched: its tables are the ones the target gets.
    DriveHandle source;
    const int opened = openSource(request.source.path, source);
    if (opened != ST_OK) {
        result.outcome = opened == ERR_BUSY ? CloneOutcome::SourceBusy : CloneOutcome::SourceFailed;
        return result;
    }
    uint64_t startGeneration = 0;
    const bool counted = ostra_disk_write_generation(source.get(), &startGeneration) == ST_OK;
    if (!sourceAsPlanned(source, plan, nullptr)) {
        result.outcome = CloneOutcome::SourceChanged;
        return result;
    }
    // A running system's file systems, frozen each while its sectors are read. The lab's mount
    // folders are no file systems of their own: they get a stand-in that freezes nothing.
    FreezeGuard freezer(onVirtualLab() ? labFreezeOps() : systemFreezeOps());
    std::vector<Range> freezeSpans;
    if (request.freeze && !plan.mounted.empty()) {
        std::vector<std::string> mountPoints;
        for (const MountedFileSystem &fs : plan.mounted) {
            mountPoints.push_back(fs.mountPoint);
            freezeSpans.push_back(fs.sectors);
        }
        if (!freezer.start(mountPoints, result.freezeError)) {
            result.outcome = CloneOutcome::FreezeFailed;
            return result;
        }
    }
    auto ring = std::make_shared<ChunkRing>();
    ring->watch(&abort);
    SourceJob sourceJob;
    sourceJob.path = request.source.path;
    sourceJob.handle = source.get();
    sourceJob.plannedHead = plan.sourceHead;
    sourceJob.mode = request.mode;
    sourceJob.style = plan.style;
    sourceJob.range = plan.range;
    sourceJob.bootGap = plan.bootGap;
    sourceJob.keepPartitions = plan.sysPartition;
    sourceJob.targetSectors = plan.targetSectors;
    sourceJob.verify = request.verify;
    if (!freezeSpans.empty()) {
        sourceJob.freezer = &freezer;
        sourceJob.freezeSpans = freezeSpans;
    }
    sourceJob.extents = plan.extents;
    TargetJob target;
    target.path = request.target.path;
    target.totalSectors = plan.needSectors;
    target.targetSectors = plan.targetSectors;
    target.verify = request.verify;
    // Once every copied sector is flushed and before the tables: the source still as planned, and
    // unwritten since the clone began.
    target.sourceUnchanged = [&] { return sourceAsPlanned(source, plan, counted ? &startGeneration : nullptr); };
    target.discard = plan.discard;

    CopyReader reader(ring, sourceJob);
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
    freezer.thawAll();
    for (size_t i = 0; i < freezeSpans.size(); ++i) {
        result.frozenFor.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(freezer.frozenFor(i)));
    }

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
        case WriteFailure::SourceChanged:
            result.outcome = CloneOutcome::SourceChanged;
            break;
        default:
            result.outcome = CloneOutcome::TargetFailed;
            break;
        }
    } else if (readResult == Result::Failed && !reader.freezeError().empty()) {
        result.outcome = CloneOutcome::FreezeFailed;
        result.freezeError = reader.freezeError();
    } else if (readResult == Result::Failed) {
        result.outcome = CloneOutcome::SourceFailed;
    } else {
        result.outcome = CloneOutcome::Stopped;
    }
    return result;
}

long long secondsLeft(double elapsedSeconds, float percent)
{
    constexpr float kLeastPercent = 0.5f;
    if (percent < kLeastPercent || elapsedSeconds <= 0) {
        return -1;
    }
    if (percent >= 100.0f) {
        return 0;
    }
    return static_cast<long long>(elapsedSeconds * (100.0 - percent) / percent + 0.5);
}

std::string clockText(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string mountedText(const ClonePlan &plan)
{
    std::string text;
    for (const MountedFileSystem &fs : plan.mounted) {
        text += (text.empty() ? "" : ", ") + fs.volume + " on " + fs.mountPoint;
    }
    return text;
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
    case Refusal::SourceBusy:
        return "The source disk is held by another writer (an erase, or a migration onto it): the migration "
               "cannot start";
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
    case CloneOutcome::SourceBusy:
        return refusalText(Refusal::SourceBusy);
    case CloneOutcome::SourceChanged:
        return "Migration failed: the source disk changed while it was copied (its partition table, or sectors "
               "written meanwhile); the target has no partition table";
    case CloneOutcome::FreezeFailed:
        return replaced("Migration failed: a file system of the source could not be frozen (%1); the target has "
                        "no partition table",
                        result.freezeError);
    case CloneOutcome::Stopped:
        break;
    }
    return {};
}

} // namespace core::migration
