/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Pure builders and parsers for ATA commands carried in SCSI ATA PASS-THROUGH (16) over SG_IO.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/backend.h"

namespace ostra::linuxdev {

// ATA PASS-THROUGH protocols (SAT, byte 1 bits 4:1).
enum class AtaProtocol : uint8_t { NonData = 3, PioIn = 4, PioOut = 5, Dma = 6 };

constexpr uint8_t kAtaPassThrough16 = 0x85;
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

// The returned registers from sense data: the ATA Status Return descriptor (09h) of descriptor-format
// sense; fixed-format sense with the registers in the INFORMATION and COMMAND-SPECIFIC INFORMATION
// fields (VALID set, or ASC/ASCQ 00h/1Dh ATA PASS THROUGH INFORMATION AVAILABLE); or the fixed-format
// sense that libata before Linux 6.10 builds for a failed command, registers from byte 8 and VALID
// clear, taken only when its status shows ERR. False when the sense data carries none of these.
// regs gets AtaCmd layout (byte 0 error, byte 6 status).
bool parseAtaReturn(const uint8_t *sense, size_t senseLen, uint8_t regs[8]);

// Sense key of fixed or descriptor sense data, 0 when there is none.
uint8_t senseKey(const uint8_t *sense, size_t senseLen);

} // namespace ostra::linuxdev
