// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/linux/sgio.h"

#include <cstring>

namespace ostra::linuxdev {

namespace {

enum AtaReg { kFeatures = 0, kCount = 1, kLbaLow = 2, kLbaMid = 3, kLbaHigh = 4, kDevice = 5, kCommand = 6 };

} // namespace

bool isNonDataAtaCommand(uint8_t command)
{
    switch (command) {
    case 0x03: // CFA REQUEST EXTENDED ERROR CODE
    case 0x08: // DEVICE RESET
    case 0xC0: // CFA ERASE SECTORS
    case 0xE0: // STANDBY IMMEDIATE
    case 0xE1: // IDLE IMMEDIATE
    case 0xE6: // SLEEP
    case 0xE7: // FLUSH CACHE
    case 0xEF: // SET FEATURES
    case 0xF3: // SECURITY ERASE PREPARE
    case 0xF5: // SECURITY FREEZE LOCK
        return true;
    default:
        return false;
    }
}

AtaProtocol ataProtocolFor(uint8_t command, DataDirection dir, uint32_t len)
{
    if (len == 0 || isNonDataAtaCommand(command)) {
        return AtaProtocol::NonData;
    }
    if (command == kAtaVendorRead || command == kAtaVendorWrite) {
        return AtaProtocol::Dma;
    }
    return dir == DataDirection::In ? AtaProtocol::PioIn : AtaProtocol::PioOut;
}

std::array<uint8_t, 16> buildAtaPassThrough16(const uint8_t regs[8], AtaProtocol protocol, DataDirection dir)
{
    std::array<uint8_t, 16> cdb{};
    cdb[0] = kAtaPassThrough16;
    cdb[1] = static_cast<uint8_t>(static_cast<uint8_t>(protocol) << 1);
    uint8_t flags = protocol == AtaProtocol::PioIn ? 0 : kSatCkCond;
    if (protocol != AtaProtocol::NonData) {
        flags |= kSatBytBlok | kSatTLengthSectorCount;
        if (dir == DataDirection::In) {
            flags |= kSatTDirIn;
        }
    }
    cdb[2] = flags;
    // 16-byte layout: each register in the low byte of its pair (28-bit commands leave the high
    // bytes zero).
    cdb[4] = regs[kFeatures];
    cdb[6] = regs[kCount];
    cdb[8] = regs[kLbaLow];
    cdb[10] = regs[kLbaMid];
    cdb[12] = regs[kLbaHigh];
    cdb[13] = regs[kDevice];
    cdb[14] = regs[kCommand];
    return cdb;
}

std::array<uint8_t, 16> buildAtaPassThrough16Ext(const uint8_t regs[8], const uint8_t previous[5], AtaProtocol protocol,
                                                 DataDirection dir)
{
    std::array<uint8_t, 16> cdb = buildAtaPassThrough16(regs, protocol, dir);
    cdb[1] = static_cast<uint8_t>(cdb[1] | kSatExtend);
    cdb[3] = previous[kFeatures];
    cdb[5] = previous[kCount];
    cdb[7] = previous[kLbaLow];
    cdb[9] = previous[kLbaMid];
    cdb[11] = previous[kLbaHigh];
    return cdb;
}

bool isExtAtaCommand(uint8_t command)
{
    switch (command) {
    case 0x2F: // READ LOG EXT
    case 0x3F: // WRITE LOG EXT
        return true;
    default:
        return false;
    }
}

} // namespace ostra::linuxdev
