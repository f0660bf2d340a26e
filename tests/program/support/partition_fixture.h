/* SPDX-License-Identifier: GPL-3.0-or-later */
// Partition tables written by hand for the clone tests: an MBR sector and a valid GPT head
// (protective MBR, primary header, entry array) for a disk of a given size.
#pragma once

#include <cstdint>
#include <vector>

namespace tarnwelltest {

struct PartitionSpan {
    uint64_t first = 0;
    uint64_t last = 0; // inclusive; for MBR the count is last - first + 1
};

// Sector 0 with the given entries (at most 4), type 83h, boot signature set.
std::vector<uint8_t> mbrSector(const std::vector<PartitionSpan> &entries);

// The first 34 sectors of a GPT disk of diskSectors sectors with the entries at their indexes
// (empty spans, first 0, are left empty). Valid CRCs; the backup header lies at diskSectors - 1.
std::vector<uint8_t> gptHead(uint64_t diskSectors, const std::vector<PartitionSpan> &entries);

} // namespace tarnwelltest
