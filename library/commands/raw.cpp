// SPDX-License-Identifier: LGPL-2.1-or-later
// Raw sector access, test-buffer helpers, the ATA TRIM range filler and the identify dispatcher.
#include <cstring>

#include "commands/export_args.h"
#include "core/bytes.h"
#include "core/errorslot.h"
#include "core/log.h"
#include "platform/osdevice.h"

namespace ostra {

namespace {

// Sector reads and writes go to the OS layer with zelerror as the error slot, and a read can be
// compared with expected data afterwards. The buffer helpers work in memory alone: two fill
// eight-byte slots with big-endian patterns, one finds the first differing byte, and one writes a
// single little-endian TRIM range entry per call. The identify call picks the export that fits the
// bus type. Argument checks come before any device call or memory write.
constexpr uint32_t kSlotSize = 8;
constexpr uint32_t kTrimEntrySize = 8;
constexpr uint32_t kTrimEntriesPerBlock = 64;
constexpr int kTrimMaxRangeLength = 0xFFFF;
constexpr uint64_t kLba48Mask = 0xFFFFFFFFFFFFull;

enum PatternMode { kPatternValue = 0, kPatternSectorAddress = 1 };

// Eight bytes from position i, most significant first; bytes at or past len count as zero so the
// window never reads beyond the compared length.
uint64_t window(const uint8_t *bytes, uint32_t i, uint32_t len)
{
    uint64_t value = 0;
    for (uint32_t k = 0; k < kSlotSize; ++k) {
        // The sum is 64-bit because i + k could wrap in 32 bits and pass the length test with a
        // small index. For the bytes AA BB with i = 0 and len = 2 the result is AABB000000000000h.
        const uint64_t pos = static_cast<uint64_t>(i) + k;
        value = (value << 8) | (pos < len ? bytes[pos] : 0);
    }
    return value;
}

} // namespace

} // namespace ostra

using namespace ostra;

extern "C" {

OSTRA_API int ostra_opsata_read_phydiskfile(DEVICE_HANDLE handle, unsigned char *buf, uint32_t count,
                                            uint64_t firstSector, int verify, const unsigned char *expected,
                                            uint32_t *bytesRead)
{
    // A null pointer is accepted when count is 0, and expected matters only when verify is on.
    if ((buf == nullptr && count != 0) || (verify != 0 && expected == nullptr && count != 0)) {
        return ERR_NULL_ARG;
    }
    const int status = os_readdiskfile(handle, &zelerror, firstSector, buf, count, bytesRead);
    if (status != ST_OK) {
        log_error("Read operation failed, close handle. ret: %ld", static_cast<long>(status));
        return status;
    }
    // After a mismatch buf keeps the data read, so ostra_opsata_compare_buf_data can locate the
    // first difference.
    if (verify != 0 && count != 0 && std::memcmp(buf, expected, count) != 0) {
        log_error("Verify Fail!!!");
        return ERR_VERIFY;
    }
    return ST_OK;
}

OSTRA_API int ostra_opsata_write_phydiskfile(DEVICE_HANDLE handle, const unsigned char *data, int count,
                                             uint64_t firstSector, uint32_t *bytesWritten)
{
    // This must pass before count, a signed value, is converted to unsigned for the OS call.
    const int argStatus = checkCallerBuffer(data, count);
    if (argStatus != ST_OK) {
        return argStatus;
    }
    const int status =
        os_writediskfile(handle, &zelerror, firstSector, data, static_cast<uint32_t>(count), bytesWritten);
    if (status != ST_OK) {
        log_error("Write operation failed, close handle. ret: %ld", static_cast<long>(status));
    }
    return status;
}

OSTRA_API int ostra_opsata_set_rwbuf(unsigned char *buf, uint32_t len, uint64_t address, uint64_t pattern, int mode)
{
    // Below eight bytes no slot is written, so a null buffer passes for len 0 to 7.
    if (buf == nullptr && len >= kSlotSize) {
        return ERR_NULL_ARG;
    }
    if (mode != kPatternValue && mode != kPatternSectorAddress) {
        return ST_OK;
    }
    // The 64-bit offset keeps offset + 8 from wrapping when len is near the 32-bit limit. Trailing
    // bytes that fill no whole slot keep their content: len 20 writes bytes 0 to 15.
    for (uint64_t offset = 0; offset + kSlotSize <= len; offset += kSlotSize) {
        uint8_t *slot = buf + offset;
        if (mode == kPatternValue) {
            putBe(slot, pattern, 8);
        } else {
            // Slots within one sector get the same address. With pattern ABCDh and address 100h,
            // the slot at offset kSectorSize becomes AB CD 00 00 00 00 01 01.
            putBe(slot, pattern & 0xFFFF, 2);
            putBe(slot + 2, (address + offset / kSectorSize) & kLba48Mask, 6);
        }
    }
    return ST_OK;
}

OSTRA_API int ostra_opsata_set_rwbuf_logic(unsigned char *buf, uint32_t len, uint32_t first, uint32_t second)
{
    if (buf == nullptr && len >= kSlotSize) {
        return ERR_NULL_ARG;
    }
    for (uint64_t offset = 0; offset + kSlotSize <= len; offset += kSlotSize) {
        putBe(buf + offset, first, 4);
        putBe(buf + offset + 4, second, 4);
    }
    return ST_OK;
}

OSTRA_API int ostra_opsata_compare_buf_data(uint32_t len, const unsigned char *expected, const unsigned char *actual,
                                            uint64_t *expectedWindow, uint64_t *actualWindow)
{
    if (len != 0 && (expected == nullptr || actual == nullptr)) {
        return ERR_NULL_ARG;
    }
    for (uint32_t i = 0; i < len; ++i) {
        if (expected[i] != actual[i]) {
            if (expectedWindow != nullptr) {
                *expectedWindow = window(expected, i, len);
            }
            if (actualWindow != nullptr) {
                *actualWindow = window(actual, i, len);
            }
            return static_cast<int>(i);
        }
    }
    // Reached when the ranges are equal or len is 0; both window outputs are then left untouched.
    return -1;
}

OSTRA_API int ostra_opsata_data_set_managment_Buf(unsigned char *buf, uint64_t startLba, int rangeLength, int index,
                                                  int blocks)
{
    // Widened to 64 bits so that a large blocks cannot overflow. Two blocks allow index 0 to 127;
    // zero or negative blocks reject every index.
    const int64_t entries = static_cast<int64_t>(kTrimEntriesPerBlock) * blocks;
    if (rangeLength < 0 || rangeLength > kTrimMaxRangeLength || index < 0 || index >= entries) {
        return ERR_RANGE;
    }
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    // Index 65 lands at byte 520, the second entry of the second 512-byte block. Start 1000h with
    // length 8 is stored as 00 10 00 00 00 00 08 00.
    uint8_t *entry = buf + static_cast<size_t>(index) * kTrimEntrySize;
    putLe(entry, startLba & kLba48Mask, 6);
    putLe(entry + 6, static_cast<uint32_t>(rangeLength), 2);
    return ST_OK;
}

OSTRA_API int ostra_identify_device(int busType, DEVICE_HANDLE handle, unsigned char *buf, int len)
{
    switch (busType) {
    case BUS_SATA:
        return ostra_opsata_ata_identify_device(handle, buf, len);
    case BUS_USB2SATA:
        return ostra_scsi_ata_translation_identify_device(handle, buf, len);
    case BUS_NVME:
        return ostra_opnvme_admin_identify_device(handle, buf, len);
    case BUS_USB2NVME:
        return ostra_scsi_nvme_translation_identify_device(handle, buf, len);
    default:
        return ST_OK;
    }
}

} // extern "C"
