/* SPDX-License-Identifier: GPL-3.0-or-later */
// Byte reads of one partition over the library's raw sector reads, through an aligned buffer (a
// disk opened for direct I/O takes nothing else), for the file system readers of used_sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ostraAPI.h"
#include "clone_layout.h"
#include "used_sectors.h"

namespace core::migration {

class PartitionReader : public SectorSource {
public:
    PartitionReader(DEVICE_HANDLE disk, const Range &partition);
    ~PartitionReader() override;
    PartitionReader(const PartitionReader &) = delete;
    PartitionReader &operator=(const PartitionReader &) = delete;

    uint64_t bytes() const override { return (partition_.end - partition_.start + 1) * kSectorBytes; }
    // len bytes at offset of the partition; false when they lie past its end or cannot be read.
    bool read(uint64_t offset, void *dst, size_t len) override;

private:
    DEVICE_HANDLE disk_;
    Range partition_;
    uint8_t *bounce_ = nullptr;
};

// What a file system reader found, in the partition's own 512-byte sectors: the used sectors (in
// any order) and how many sectors the file system spans from the partition's start.
struct FsUse {
    std::vector<Range> used;
    uint64_t fsSectors = 0;
};

// The file system readers: true with use filled, or false with why set when the file system could
// not be read as sound. The stand-ins of a build without the libraries say so and return false.
bool extUse(SectorSource &reader, FsUse &use, std::string &why);
bool ntfsUse(SectorSource &reader, FsUse &use, std::string &why);

} // namespace core::migration
