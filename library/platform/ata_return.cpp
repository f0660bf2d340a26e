// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/ata_return.h"

#include <cstring>

namespace ostra {

namespace {

enum AtaReg { kFeatures = 0, kCount = 1, kLbaLow = 2, kLbaMid = 3, kLbaHigh = 4, kDevice = 5, kCommand = 6 };

constexpr uint8_t kSenseDescriptorCurrent = 0x72;
constexpr uint8_t kSenseDescriptorDeferred = 0x73;
constexpr uint8_t kSenseFixedCurrent = 0x70;
constexpr uint8_t kSenseFixedDeferred = 0x71;
constexpr uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr uint8_t kSenseValid = 0x80;
constexpr uint8_t kAtaStatusErr = 0x01;

// Fixed-format sense of a failed ATA PASS-THROUGH command as libata wrote it before Linux 6.10:
// error, status, device and count in bytes 8 to 11, LBA low, mid and high in bytes 17 to 19 (which
// the 18 bytes it reports cut after LBA low). VALID stays clear.
enum LegacyLibataFixed : size_t {
    kLegacyError = 8,
    kLegacyStatus = 9,
    kLegacyDevice = 10,
    kLegacyCount = 11,
    kLegacyLbaLow = 17,
    kLegacyLbaMid = 18,
    kLegacyLbaHigh = 19
};

constexpr uint8_t kSenseRecoveredError = 0x01;
constexpr uint8_t kSenseAbortedCommand = 0x0B;
constexpr uint8_t kAscqAtaInformationAvailable = 0x1D;
constexpr size_t kAtaReturnDescriptorLength = 14;

} // namespace

bool parseAtaReturn(const uint8_t *sense, size_t senseLen, uint8_t regs[8])
{
    if (sense == nullptr || senseLen < 8) {
        return false;
    }
    const uint8_t response = sense[0] & 0x7F;
    if (response == kSenseDescriptorCurrent || response == kSenseDescriptorDeferred) {
        size_t end = 8 + static_cast<size_t>(sense[7]);
        if (end > senseLen) {
            end = senseLen;
        }
        size_t pos = 8;
        while (pos + 2 <= end) {
            const uint8_t type = sense[pos];
            const size_t descLen = 2 + static_cast<size_t>(sense[pos + 1]);
            if (type == kAtaStatusReturnDescriptor && descLen >= 14 && pos + 14 <= end) {
                const uint8_t *d = sense + pos;
                std::memset(regs, 0, 8);
                regs[kFeatures] = d[3]; // error
                regs[kCount] = d[5];
                regs[kLbaLow] = d[7];
                regs[kLbaMid] = d[9];
                regs[kLbaHigh] = d[11];
                regs[kDevice] = d[12];
                regs[kCommand] = d[13]; // status
                return true;
            }
            pos += descLen;
        }
        return false;
    }
    if ((response != kSenseFixedCurrent && response != kSenseFixedDeferred) || senseLen < 14) {
        return false;
    }
    if ((sense[0] & kSenseValid) != 0 || (sense[12] == 0x00 && sense[13] == 0x1D)) {
        std::memset(regs, 0, 8);
        regs[kFeatures] = sense[3];
        regs[kCommand] = sense[4];
        regs[kDevice] = sense[5];
        regs[kCount] = sense[6];
        regs[kLbaLow] = sense[9];
        regs[kLbaMid] = sense[10];
        regs[kLbaHigh] = sense[11];
        return true;
    }
    // Anything else without the ERR bit where libata puts the status is a translator's own refusal
    // (an unsupported command block, for one), not a device's answer.
    if ((sense[kLegacyStatus] & kAtaStatusErr) == 0) {
        return false;
    }
    std::memset(regs, 0, 8);
    regs[kFeatures] = sense[kLegacyError];
    regs[kCommand] = sense[kLegacyStatus];
    regs[kDevice] = sense[kLegacyDevice];
    regs[kCount] = sense[kLegacyCount];
    regs[kLbaLow] = senseLen > kLegacyLbaLow ? sense[kLegacyLbaLow] : 0;
    regs[kLbaMid] = senseLen > kLegacyLbaMid ? sense[kLegacyLbaMid] : 0;
    regs[kLbaHigh] = senseLen > kLegacyLbaHigh ? sense[kLegacyLbaHigh] : 0;
    return true;
}

uint8_t senseKey(const uint8_t *sense, size_t senseLen)
{
    if (sense == nullptr || senseLen < 3) {
        return 0;
    }
    const uint8_t response = sense[0] & 0x7F;
    if (response == kSenseDescriptorCurrent || response == kSenseDescriptorDeferred) {
        return sense[1] & 0x0F;
    }
    if (response == kSenseFixedCurrent || response == kSenseFixedDeferred) {
        return sense[2] & 0x0F;
    }
    return 0;
}

size_t buildAtaReturnSense(const uint8_t regs[8], uint8_t *sense)
{
    constexpr size_t kHeader = 8;
    std::memset(sense, 0, kHeader + kAtaReturnDescriptorLength);
    sense[0] = kSenseDescriptorCurrent;
    sense[1] = (regs[kCommand] & kAtaStatusErr) != 0 ? kSenseAbortedCommand : kSenseRecoveredError;
    sense[2] = 0x00;
    sense[3] = kAscqAtaInformationAvailable;
    sense[7] = static_cast<uint8_t>(kAtaReturnDescriptorLength);
    uint8_t *d = sense + kHeader;
    d[0] = kAtaStatusReturnDescriptor;
    d[1] = static_cast<uint8_t>(kAtaReturnDescriptorLength - 2);
    d[3] = regs[kFeatures]; // error
    d[5] = regs[kCount];
    d[7] = regs[kLbaLow];
    d[9] = regs[kLbaMid];
    d[11] = regs[kLbaHigh];
    d[12] = regs[kDevice];
    d[13] = regs[kCommand]; // status
    return kHeader + kAtaReturnDescriptorLength;
}

} // namespace ostra
