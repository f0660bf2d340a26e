// SPDX-License-Identifier: GPL-3.0-or-later
// The used sectors of a partition whose bytes are the input: the file system probe, the FAT reader
// and the glue to libext2fs and ntfs-3g over a source in memory. Whatever the bytes, the ranges
// stay inside the partition, sorted and apart.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "used_sectors.h"

namespace {

class MemorySource : public core::migration::SectorSource {
public:
    MemorySource(const uint8_t *data, size_t size) : data_(data, data + size) {}
    uint64_t bytes() const override
    {
        return data_.size() / core::migration::kSectorBytes * core::migration::kSectorBytes;
    }
    bool read(uint64_t offset, void *dst, size_t len) override
    {
        if (offset > bytes() || len > bytes() - offset) {
            return false;
        }
        std::memcpy(dst, data_.data() + offset, len);
        return true;
    }

private:
    std::vector<uint8_t> data_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemorySource source(data, size);
    const core::migration::UsedSectors used = core::migration::usedSectorsOf(source);
    for (size_t i = 0; i < used.used.size(); ++i) {
        const core::migration::Range &r = used.used[i];
        if (r.end < r.start || r.end >= source.sectors() || (i > 0 && r.start <= used.used[i - 1].end + 1)) {
            std::abort();
        }
    }
    return 0;
}
