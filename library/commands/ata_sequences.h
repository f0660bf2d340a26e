/* SPDX-License-Identifier: LGPL-2.1-or-later */
// ATA command sequences used by the firmware update and the firmware log. Internal, not exported.
// Each returns the first non-zero transport status, or 0.
#pragma once

#include <cstdint>

#include "ostraAPI.h"

namespace ostra {

// DOWNLOAD MICROCODE (with offsets and save) over the whole image, in chunks of at most 8 blocks of
// 512 bytes; a partial last block is sent padded with zeros (from a copy, never read past image+len).
int download_microcode(DEVICE_HANDLE handle, const uint8_t *image, uint32_t len);

// SET FEATURES with the vendor subcommand and unlock value: switches the drive into vendor mode.
int vendor_mode_on(DEVICE_HANDLE handle);

// The two-phase vendor transfer: the 512-byte vendor command block to the drive (88h), then, when
// sectors is not 0, sectors * 512 bytes from the drive (86h, direction 1) or to it (88h).
int vendor_transfer(DEVICE_HANDLE handle, int direction, const uint8_t *commandBlock, uint8_t *data, uint8_t sectors);

} // namespace ostra
