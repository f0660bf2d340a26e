// SPDX-License-Identifier: GPL-3.0-or-later
// SCSI sense data as the kernel hands it back after an ATA pass-through.
#include <cstddef>
#include <cstdint>

#include "platform/linux/sgio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t regs[8];
    ostra::linuxdev::parseAtaReturn(data, size, regs);
    ostra::linuxdev::senseKey(data, size);
    return 0;
}
