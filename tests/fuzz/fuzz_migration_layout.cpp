// SPDX-License-Identifier: GPL-3.0-or-later
// A clone's planning from the source's first sectors, as the checks before a clone and the reader
// do it: the layout and range read from the tables, the fit on the target, and the table areas the
// target receives. Input: byte 0 the mode (bit 0 set: system), byte 1 the system partition number
// less 2, bytes 2-9 the target's size in sectors (little-endian), then the source's first sectors
// (protective MBR, GPT header, entry array), in a buffer of exactly their length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clone_layout.h"

using namespace core::migration;

namespace {

constexpr size_t kControlBytes = 10;
constexpr size_t kMbrTable = 446;
constexpr size_t kMbrTableBytes = 4 * 16;

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

// The target's tables describe the range that is copied, as a whole disk: exactly for GPT; up to
// the same end for MBR, whose boot gap may join the range on a target that keeps fewer entries.
void checkReplans(const uint8_t *targetHead, size_t len, Style style, const Range &range)
{
    const SourcePlan replan = planSource(targetHead, len, Mode::WholeDisk, 0);
    check(replan.style == style && replan.error == PlanError::None);
    check(replan.range.end == range.end);
    check(style == Style::Mbr || replan.range.start == range.start);
}

// Every entry of the target's MBR other than the protective one names sectors inside a partition
// that the target's GPT keeps.
void checkHybridEntries(const uint8_t *head)
{
    for (uint32_t i = 0; i < kMbrEntries; ++i) {
        const uint8_t *e = head + kMbrTable + 16 * i;
        const uint64_t start = getLe(e + 8, 4);
        const uint64_t count = getLe(e + 12, 4);
        if (e[4] == 0 || e[4] == 0xEE || count == 0) {
            continue;
        }
        bool inside = false;
        for (uint32_t k = 0; k < kGptEntries && !inside; ++k) {
            const uint8_t *g = head + 2 * kSectorBytes + k * kGptEntryBytes;
            bool used = false;
            for (int b = 0; b < 16; ++b) {
                used = used || g[b] != 0;
            }
            inside = used && start >= getLe(g + 32, 8) && start + count - 1 <= getLe(g + 40, 8);
        }
        check(inside);
    }
}

void checkMbrTarget(const uint8_t *source, Mode mode, int sysPartition, const Range &range)
{
    const std::vector<uint8_t> sector = mbrTargetSector(source, mode, sysPartition);
    check(sector.size() == kSectorBytes);
    // Only the partition entries may differ from the source.
    check(std::memcmp(sector.data(), source, kMbrTable) == 0);
    check(std::memcmp(sector.data() + kMbrTable + kMbrTableBytes, source + kMbrTable + kMbrTableBytes,
                      kSectorBytes - kMbrTable - kMbrTableBytes) == 0);
    checkReplans(sector.data(), sector.size(), Style::Mbr, range);
}

void checkGptTarget(const uint8_t *source, uint64_t targetSectors, Mode mode, int sysPartition, const Range &range)
{
    const GptTargetArea area = gptTargetArea(source, targetSectors, mode, sysPartition);
    check(area.head.size() == kGptHeadBytes);
    check(area.backup.size() == kGptBackupSectors * kSectorBytes);
    check(area.backupStart == targetSectors - kGptBackupSectors && area.backupStart > range.end);
    checkReplans(area.head.data(), area.head.size(), Style::Gpt, range);
    checkHybridEntries(area.head.data());

    // The backup header: at the last sector, pointing at the primary and at its own entry array,
    // which is the primary's, with valid CRCs.
    const uint8_t *array = area.backup.data();
    const size_t arrayBytes = kGptEntries * kGptEntryBytes;
    std::vector<uint8_t> header(area.backup.begin() + static_cast<std::ptrdiff_t>(arrayBytes), area.backup.end());
    check(std::memcmp(array, area.head.data() + 2 * kSectorBytes, arrayBytes) == 0);
    check(getLe(header.data() + 24, 8) == targetSectors - 1);
    check(getLe(header.data() + 32, 8) == 1);
    check(getLe(header.data() + 72, 8) == area.backupStart);
    check(getLe(header.data() + 88, 4) == crc32(array, arrayBytes));
    const uint32_t headerBytes = static_cast<uint32_t>(getLe(header.data() + 12, 4));
    check(headerBytes >= 92 && headerBytes <= kSectorBytes);
    const uint32_t sealed = static_cast<uint32_t>(getLe(header.data() + 16, 4));
    putLe(header.data() + 16, 0, 4);
    check(crc32(header.data(), headerBytes) == sealed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kControlBytes) {
        return 0;
    }
    const Mode mode = (data[0] & 1) != 0 ? Mode::System : Mode::WholeDisk;
    const int sysPartition = static_cast<int>(data[1]) - 2;
    const uint64_t targetSectors = getLe(data + 2, 8);
    // Exactly the bytes given, so that the sanitizer sees a read past them.
    const std::vector<uint8_t> head(data + kControlBytes, data + size);

    const SourcePlan plan = planSource(head.data(), head.size(), mode, sysPartition);
    if (plan.error != PlanError::None) {
        return 0;
    }
    check(plan.style != Style::None);
    check(plan.range.start != 0 && plan.range.start <= plan.range.end);
    if (plan.style == Style::Mbr) {
        // 32-bit start and count.
        check(plan.range.end < (uint64_t{1} << 33));
        // The boot gap lies between sector 0 and the range, within the first 1 MiB.
        check(plan.bootGap.end == 0 ||
              (plan.bootGap.start == 1 && plan.bootGap.end < kBootGapLimit && plan.bootGap.end < plan.range.start));
    } else {
        // The copied range lies in the source header's usable sectors.
        check(plan.bootGap.end == 0);
        check(plan.range.start >= getLe(head.data() + kSectorBytes + 40, 8) &&
              plan.range.end <= getLe(head.data() + kSectorBytes + 48, 8));
    }
    if (!rangeFitsTarget(plan.style, plan.range, targetSectors)) {
        return 0;
    }
    // Everything written lies on the target, and the range stays clear of the table areas.
    check(plan.range.end < targetSectors);
    check(sectorsToWrite(plan.style, plan.range, plan.bootGap) <= targetSectors);
    if (plan.style == Style::Gpt) {
        // At the latest the range ends at the target's last usable sector, T - 34.
        check(plan.range.start >= kGptHeadSectors && plan.range.end <= targetSectors - kGptHeadSectors);
        checkGptTarget(head.data(), targetSectors, mode, sysPartition, plan.range);
    } else {
        checkMbrTarget(head.data(), mode, sysPartition, plan.range);
    }
    return 0;
}
