/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Pure builders and parsers for ATA commands carried in SCSI ATA PASS-THROUGH (16) over SG_IO.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ata_return.h"
#include "platform/backend.h"

namespace ostra::linuxdev {

// ATA PASS-THROUGH protocols (SAT, byte 1 bits 4:1).
enum class AtaProtocol : uint8_t { NonData = 3, PioIn = 4, PioOut = 5, Dma = 6 };

constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kSatExtend = 0x01; // byte 1: a 48-bit command, the high-order register bytes valid
constexpr uint8_t kSatCkCond = 0x20;
constexpr uint8_t kSatTDirIn = 0x08;
constexpr uint8_t kSatBytBlok = 0x04;
constexpr uint8_t kSatTLengthSectorCount = 0x02;

// The vendor transfer commands, which move their data by DMA.
constexpr uint8_t kAtaVendorRead = 0x86;
constexpr uint8_t kAtaVendorWrite = 0x88;

// Commands that never move data, whatever buffer the caller passed with them.
bool isNonDataAtaCommand(uint8_t command);

// The protocol that carries the command: non-data without data, DMA for the vendor transfers, PIO
// in the transport's direction otherwise.
AtaProtocol ataProtocolFor(uint8_t command, DataDirection dir, uint32_t len);

// ATA PASS-THROUGH (16) for 28-bit registers (AtaCmd layout). CK_COND is set so that the device's
// returned registers come back in the sense data, except for PIO data-in: AHCI takes the result of a
// PIO data-in command from the PIO Setup FIS, whose ending status some devices leave with DRQ set,
// and libata then fails a command that succeeded. Without CK_COND a good data-in completion carries
// no registers, and a failed one still returns them.
std::array<uint8_t, 16> buildAtaPassThrough16(const uint8_t regs[8], AtaProtocol protocol, DataDirection dir);
// The same for a 48-bit command: the extend bit set, previous (high-order features, count, LBA low,
// mid, high) in the high byte of each register pair. 48-bit commands that come without their
// high-order bytes (READ LOG EXT) go this way with previous all zero.
std::array<uint8_t, 16> buildAtaPassThrough16Ext(const uint8_t regs[8], const uint8_t previous[5], AtaProtocol protocol,
                                                 DataDirection dir);

// Commands that only exist in the 48-bit form.
bool isExtAtaCommand(uint8_t command);

// The sense data parsers, shared with the SCSI/ATA translation route.
using ostra::parseAtaReturn;
using ostra::senseKey;

} // namespace ostra::linuxdev
