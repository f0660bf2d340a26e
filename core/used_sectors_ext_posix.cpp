// SPDX-License-Identifier: GPL-3.0-or-later
// ext2/3/4 through libext2fs, with an I/O manager of our own over a PartitionReader: the library
// opens a "device" whose name is a key into the readers open here, reads through it and never
// writes (every write is refused).
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <ext2fs/ext2fs.h>

#include "used_sectors_reader.h"

namespace core::migration {

namespace {

// Reads the block bitmaps of an ext file system through libext2fs and turns runs of set bits into
// sector ranges. extUse lists its SectorSource under a unique name and opens that name with the
// manager below; openChannel looks it up and keeps the pointer in the channel. From then on the
// library's reads arrive in readBlocks64, which passes them to the source. The mutex guards the
// shared map only, not the reads, so separate sources can be read side by side.
std::mutex readersMutex;
std::map<std::string, SectorSource *> &readers()
{
    static std::map<std::string, SectorSource *> map;
    return map;
}

struct Channel {
    SectorSource *reader = nullptr;
};

// Declared ahead because openChannel stores the manager's address, while makeManager in turn needs
// openChannel.
extern struct_io_manager manager;

SectorSource *readerOf(io_channel channel)
{
    return static_cast<Channel *>(channel->private_data)->reader;
}

errcode_t openChannel(const char *name, int flags, io_channel *out)
{
    if (name == nullptr || (flags & IO_FLAG_RW) != 0) {
        return EXT2_ET_BAD_DEVICE_NAME;
    }
    SectorSource *reader = nullptr;
    {
        std::lock_guard<std::mutex> lock(readersMutex);
        const auto it = readers().find(name);
        if (it == readers().end()) {
            return EXT2_ET_BAD_DEVICE_NAME;
        }
        reader = it->second;
    }
    // The three allocations are checked together, which works because free and delete accept null.
    // Each is released by its own counterpart here and in closeChannel: free for calloc and
    // strdup, delete for new.
    auto *channel = static_cast<io_channel>(std::calloc(1, sizeof(struct_io_channel)));
    auto *state = new (std::nothrow) Channel{reader};
    char *copy = strdup(name);
    if (channel == nullptr || state == nullptr || copy == nullptr) {
        std::free(channel);
        delete state;
        std::free(copy);
        return EXT2_ET_NO_MEMORY;
    }
    channel->magic = EXT2_ET_MAGIC_IO_CHANNEL;
    channel->manager = &manager;
    channel->name = copy;
    // The starting unit until the library sets the file system's own block size through
    // setBlockSize.
    channel->block_size = 1024;
    channel->refcount = 1;
    channel->private_data = state;
    *out = channel;
    return 0;
}

// The channel is counted, and only the last close releases it. The SectorSource belongs to
// extUse's caller and is left alone.
errcode_t closeChannel(io_channel channel)
{
    if (--channel->refcount > 0) {
        return 0;
    }
    delete static_cast<Channel *>(channel->private_data);
    std::free(channel->name);
    std::free(channel);
    return 0;
}

errcode_t setBlockSize(io_channel channel, int bytes)
{
    channel->block_size = bytes;
    return 0;
}

// The offset uses the channel's block size even when count gives bytes: block 1 with count -1024
// at block size 1024 reads bytes 1024 to 2047, where the superblock lies. Widening count before
// negating it keeps the smallest int from overflowing.
errcode_t readBlocks64(io_channel channel, unsigned long long block, int count, void *data)
{
    // A negative count is a length in bytes.
    const uint64_t len = count < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(count))
                                   : static_cast<uint64_t>(count) * static_cast<uint64_t>(channel->block_size);
    const uint64_t offset = static_cast<uint64_t>(block) * static_cast<uint64_t>(channel->block_size);
    if (!readerOf(channel)->read(offset, data, static_cast<size_t>(len))) {
        return EXT2_ET_SHORT_READ;
    }
    return 0;
}

errcode_t readBlocks(io_channel channel, unsigned long block, int count, void *data)
{
    return readBlocks64(channel, block, count, data);
}

errcode_t refuseWrite(io_channel, unsigned long, int, const void *)
{
    return EXT2_ET_RO_FILSYS;
}

errcode_t refuseWrite64(io_channel, unsigned long long, int, const void *)
{
    return EXT2_ET_RO_FILSYS;
}

errcode_t refuseWriteByte(io_channel, unsigned long, int, const void *)
{
    return EXT2_ET_RO_FILSYS;
}

errcode_t flushNothing(io_channel)
{
    return 0;
}

errcode_t noOption(io_channel, const char *, const char *)
{
    return EXT2_ET_INVALID_ARGUMENT;
}

struct_io_manager makeManager()
{
    struct_io_manager m{};
    m.magic = EXT2_ET_MAGIC_IO_MANAGER;
    m.name = "tarnwell raw sectors";
    m.open = openChannel;
    m.close = closeChannel;
    m.set_blksize = setBlockSize;
    m.read_blk = readBlocks;
    m.write_blk = refuseWrite;
    m.flush = flushNothing;
    m.write_byte = refuseWriteByte;
    m.set_option = noOption;
    m.read_blk64 = readBlocks64;
    m.write_blk64 = refuseWrite64;
    return m;
}

struct_io_manager manager = makeManager();

// A reader listed under a name of its own while the file system is open.
class Listed {
public:
    // The source's address makes the name unique among live sources, so the same source must not
    // be listed twice at once: the first to finish would remove the other's entry.
    explicit Listed(SectorSource &reader)
        : name_("tarnwell-raw:" + std::to_string(reinterpret_cast<uintptr_t>(&reader)))
    {
        std::lock_guard<std::mutex> lock(readersMutex);
        readers()[name_] = &reader;
    }
    ~Listed()
    {
        std::lock_guard<std::mutex> lock(readersMutex);
        readers().erase(name_);
    }
    Listed(const Listed &) = delete;
    Listed &operator=(const Listed &) = delete;
    const std::string &name() const { return name_; }

private:
    std::string name_;
};

std::string errorText(const char *what, errcode_t err)
{
    return std::string(what) + ": " + error_message(err);
}

} // namespace

bool extUse(SectorSource &reader, FsUse &use, std::string &why)
{
    // Must come before the open, since openChannel finds the source by this name. The destructor
    // takes it off the list on every return.
    const Listed listed(reader);
    ext2_filsys fs = nullptr;
    errcode_t err = ext2fs_open2(listed.name().c_str(), nullptr, EXT2_FLAG_64BITS, 0, 0, &manager, &fs);
    if (err != 0) {
        why = errorText("the ext file system cannot be opened", err);
        return false;
    }
    // A journal not yet replayed may hold allocations that the bitmaps on disk lack: the blocks they
    // gave out would be left behind. (A mounted file system always needs recovery; frozen, not.)
    if ((fs->super->s_feature_incompat & EXT3_FEATURE_INCOMPAT_RECOVER) != 0) {
        why = "the ext file system's journal needs recovery (it is mounted, or was not unmounted cleanly)";
        ext2fs_close_free(&fs);
        return false;
    }
    err = ext2fs_read_block_bitmap(fs);
    if (err != 0) {
        why = errorText("the ext file system's block bitmaps cannot be read", err);
        ext2fs_close_free(&fs);
        return false;
    }
    // Blocks become 512-byte sectors: with 4096-byte blocks perBlock is 8, and a run of blocks 100
    // to 101 gives sectors 800 to 815.
    const uint64_t perBlock = fs->blocksize / kSectorBytes;
    const blk64_t last = ext2fs_blocks_count(fs->super) - 1;
    use.fsSectors = (last + 1) * perBlock;
    // With 1 KiB blocks this is usually 1, as the superblock sits in block 1. Block 0 is then not
    // in the bitmap, but usedSectorsOf adds its two sectors as the boot area.
    blk64_t next = fs->super->s_first_data_block;
    while (next <= last) {
        blk64_t start = 0;
        if (ext2fs_find_first_set_block_bitmap2(fs->block_map, next, last, &start) != 0) {
            break;
        }
        blk64_t end = last;
        blk64_t zero = 0;
        // The search for a free block starts after start, so it is skipped when start is the last
        // block and nothing is left to search. When no free block is found, the run reaches to the
        // end of the file system.
        if (start < last && ext2fs_find_first_zero_block_bitmap2(fs->block_map, start + 1, last, &zero) == 0) {
            end = zero - 1;
        }
        use.used.push_back({start * perBlock, (end + 1) * perBlock - 1});
        next = end + 1;
        if (end == last) {
            break;
        }
    }
    ext2fs_close_free(&fs);
    return true;
}

} // namespace core::migration
