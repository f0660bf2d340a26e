// SPDX-License-Identifier: LGPL-2.1-or-later
// The firmware channel's ATA sequences: microcode download in chunks, vendor mode, vendor transfer.
#include "commands/ata_sequences.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "commands/ata_commands.h"
#include "core/errorslot.h"
#include "platform/osdevice.h"

namespace ostra {

namespace {

int writeBlock(DEVICE_HANDLE handle, AtaCmd cmd, uint8_t *buf, uint32_t len)
{
    return os_writeatacommand(handle, &zelerror, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, len);
}

} // namespace

int download_microcode(DEVICE_HANDLE handle, const uint8_t *image, uint32_t len)
{
    if (len == 0) {
        return ST_OK;
    }
    if (image == nullptr) {
        return ERR_NULL_ARG;
    }
    const uint32_t totalBlocks = len / ata::kBlockSize + (len % ata::kBlockSize != 0 ? 1 : 0);
    // The block offset is a 16-bit register pair: a larger image would wrap around and overwrite
    // its own beginning on the drive.
    const uint32_t lastOffset = (totalBlocks - 1) / ata::kMicrocodeChunkBlocks * ata::kMicrocodeChunkBlocks;
    if (lastOffset > ata::kMicrocodeMaxOffset) {
        return ERR_RANGE;
    }

    // Each chunk goes out of a copy, so the zero padding of a partial last block never reads past
    // the caller's image.
    std::array<uint8_t, ata::kMicrocodeChunkBlocks * ata::kBlockSize> chunk{};
    uint32_t offset = 0;
    uint32_t remaining = totalBlocks;
    while (remaining > 0) {
        const uint32_t blocks = std::min(ata::kMicrocodeChunkBlocks, remaining);
        const uint32_t start = offset * ata::kBlockSize;
        const uint32_t bytes = blocks * ata::kBlockSize;
        const uint32_t available = std::min(bytes, len - start);
        std::memcpy(chunk.data(), image + start, available);
        std::memset(chunk.data() + available, 0, bytes - available);

        const int status = writeBlock(
            handle, ata::buildDownloadMicrocode(static_cast<uint16_t>(blocks), static_cast<uint16_t>(offset)),
            chunk.data(), bytes);
        if (status != ST_OK) {
            return status;
        }
        offset += blocks;
        remaining -= blocks;
    }
    return ST_OK;
}

int vendor_mode_on(DEVICE_HANDLE handle)
{
    return writeBlock(handle, ata::buildVendorModeOn(), nullptr, 0);
}

int vendor_transfer(DEVICE_HANDLE handle, int direction, const uint8_t *commandBlock, uint8_t *data, uint8_t sectors)
{
    if (commandBlock == nullptr || (sectors != 0 && data == nullptr)) {
        return ERR_NULL_ARG;
    }
    // The transport takes a writable buffer; the caller's command block stays untouched.
    std::array<uint8_t, ata::kBlockSize> block{};
    std::memcpy(block.data(), commandBlock, block.size());
    int status = writeBlock(handle, ata::buildVendorCommandBlockPhase(), block.data(), ata::kBlockSize);
    if (status != ST_OK || sectors == 0) {
        return status;
    }
    AtaCmd dataPhase = ata::buildVendorDataPhase(direction, sectors, commandBlock[2]);
    const uint32_t bytes = sectors * ata::kBlockSize;
    if (direction == 1) {
        status = os_readatacommand(handle, &zelerror, kCommandTimeoutSec, &dataPhase, sizeof(dataPhase), data, bytes);
    } else {
        status = writeBlock(handle, dataPhase, data, bytes);
    }
    return status;
}

} // namespace ostra
