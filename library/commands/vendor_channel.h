/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Values that the maker's drive firmware fixes for its vendor command channel. The drives answer to
// exactly these; the virtual lab's maker drive uses the same constants.
#pragma once

#include <cstdint>

namespace ostra::vendor {

// SET FEATURES subcommand (features register) that switches the drive into vendor mode.
constexpr uint8_t kSubcommand = 0xFA;
// Unlock value carried in the sector count register of that SET FEATURES.
constexpr uint8_t kUnlockValue = 0x5A;
// Signature of the vendor transfer commands 86h/88h: LBA mid, then LBA high.
constexpr uint8_t kSignatureMid = 0x4B;
constexpr uint8_t kSignatureHigh = 0x5A;
// LBA low of the command-block phase.
constexpr uint8_t kCommandBlockLbaLow = 0xFF;
// The 3-character controller name prefix of the family-1 controllers.
constexpr char kFamily1ControllerName[4] = "RQ5";

} // namespace ostra::vendor
