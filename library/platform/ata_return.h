/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The ATA registers that an ATA PASS-THROUGH command returns in its sense data, as every SCSI/ATA
// translator reports them: libata below SG_IO, a USB bridge, the virtual lab.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostra {

// The returned registers from sense data: the ATA Status Return descriptor (09h) of descriptor-format
// sense; fixed-format sense with the registers in the INFORMATION and COMMAND-SPECIFIC INFORMATION
// fields (VALID set, or ASC/ASCQ 00h/1Dh ATA PASS THROUGH INFORMATION AVAILABLE); or the fixed-format
// sense that libata before Linux 6.10 builds for a failed command, registers from byte 8 and VALID
// clear, taken only when its status shows ERR. False when the sense data carries none of these.
// regs gets AtaCmd layout (byte 0 error, byte 6 status).
bool parseAtaReturn(const uint8_t *sense, size_t senseLen, uint8_t regs[8]);

constexpr uint8_t kSenseKeyIllegalRequest = 0x05;

// Sense key of fixed or descriptor sense data, 0 when there is none.
uint8_t senseKey(const uint8_t *sense, size_t senseLen);

// Descriptor-format sense (72h) holding one ATA Status Return descriptor with the registers in
// regs (AtaCmd layout), as a translator answers CK_COND or a failed command: sense key RECOVERED
// ERROR and ASC/ASCQ 00h/1Dh, or ABORTED COMMAND when the status shows ERR. Returns the length
// written (22 bytes); sense holds at least that.
size_t buildAtaReturnSense(const uint8_t regs[8], uint8_t *sense);

} // namespace ostra
