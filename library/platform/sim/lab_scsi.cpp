// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_scsi.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ata_return.h"
#include "platform/sim/lab_bytes.h"
#include "platform/sim/lab_drive.h"
#include "platform/sim/lab_nvme.h"
#include "platform/sim/lab_sata.h"

namespace ostra::lab {

namespace {

constexpr uint8_t kAtaPassThrough12 = 0xA1;
constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr uint8_t kUnmap = 0x42;
constexpr uint8_t kExtend = 0x01; // byte 1 of ATA PASS-THROUGH (16)
constexpr uint8_t kCkCond = 0x20; // byte 2

// Byte 1 of an A1h block with bit 7 set belongs to the bridge's NVMe tunnel, not to SAT.
constexpr uint8_t kTunnelFlag = 0x80;
constexpr uint8_t kTunnelHeaderOut = 0x00;
constexpr uint8_t kTunnelNonData = 0x01;
constexpr uint8_t kTunnelDataIn = 0x02;
constexpr size_t kTunnelHeaderLen = 512;
constexpr size_t kTunnelCommandOffset = 8;

// SAT protocols (byte 1 bits 4:1).
enum SatProtocol : uint8_t {
    kNonData = 3,
    kPioDataIn = 4,
    kPioDataOut = 5,
    kDma = 6,
    kUdmaDataIn = 10,
    kUdmaDataOut = 11,
};

// A bridge that keeps a command to itself: CHECK CONDITION with fixed-format sense ILLEGAL REQUEST,
// INVALID FIELD IN CDB, and nothing sent to the drive.
uint8_t refuseField(uint8_t *sense, uint32_t *senseLen)
{
    constexpr uint32_t kFixedSenseLen = 18;
    std::memset(sense, 0, kFixedSenseLen);
    sense[0] = 0x70;
    sense[2] = 0x05;
    sense[7] = kFixedSenseLen - 8;
    sense[12] = 0x24;
    *senseLen = kFixedSenseLen;
    return kScsiCheckCondition;
}

// The opcode alone is ambiguous: A1h with byte 1 = 82h is a tunnel data-in, with 08h a SAT PIO
// data-in.
bool isTunnel(const uint8_t *cdb, uint8_t cdbLen)
{
    return cdbLen >= 12 && cdb[0] == kAtaPassThrough12 && (cdb[1] & kTunnelFlag) != 0;
}

} // namespace

uint8_t ScsiModel::execute(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len,
                           uint8_t *sense, uint32_t *senseLen)
{
    *senseLen = 0;
    if (cdbLen == 0 || Drive::commandFails(drive_.config.faults.failCommands.scsi,
                                           drive_.config.faults.passingFailCommands.scsi, cdb[0])) {
        return kScsiCheckCondition;
    }
    switch (drive_.config.bus) {
    case Bus::Sata:
    case Bus::UsbSata:
        // libata and the USB-SATA bridge translate ATA PASS-THROUGH; neither knows the NVMe tunnel.
        if (isTunnel(cdb, cdbLen)) {
            return kScsiCheckCondition;
        }
        return ataPassThrough(dir, cdb, cdbLen, buf, len, sense, senseLen);
    case Bus::UsbNvme:
        if (isTunnel(cdb, cdbLen)) {
            return nvmeTunnel(dir, cdb, buf, len, sense, senseLen);
        }
        if (cdb[0] == kSynchronizeCache10 && cdbLen >= 10) {
            return kScsiGood;
        }
        if (cdb[0] == kUnmap && cdbLen >= 10 && dir == DataDirection::Out) {
            return unmap(cdb, buf, len);
        }
        return kScsiCheckCondition; // SAT blocks included: the bridge has no ATA device behind it
    case Bus::Nvme:
    case Bus::Other:
        break;
    }
    return kScsiCheckCondition;
}

uint8_t ScsiModel::ataPassThrough(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len,
                                  uint8_t *sense, uint32_t *senseLen)
{
    uint8_t regs[8] = {};
    uint8_t previous[5] = {};
    bool extended = false;
    if (cdb[0] == kAtaPassThrough12 && cdbLen >= 12) {
        std::memcpy(regs, cdb + 3, 7);
    } else if (cdb[0] == kAtaPassThrough16 && cdbLen >= 16) {
        // The low byte of each register pair; with the extend bit the high bytes too.
        const uint8_t fromCdb[7] = {cdb[4], cdb[6], cdb[8], cdb[10], cdb[12], cdb[13], cdb[14]};
        std::memcpy(regs, fromCdb, 7);
        extended = (cdb[1] & kExtend) != 0;
        if (extended) {
            const uint8_t high[5] = {cdb[3], cdb[5], cdb[7], cdb[9], cdb[11]};
            std::memcpy(previous, high, sizeof(previous));
        }
    } else {
        return kScsiCheckCondition;
    }

    const uint8_t protocol = (cdb[1] >> 1) & 0x0F;
    DataDirection ataDir = dir;
    bool moves = true;
    switch (protocol) {
    case kNonData:
        moves = false;
        break;
    case kPioDataIn:
    case kUdmaDataIn:
        ataDir = DataDirection::In;
        break;
    case kPioDataOut:
    case kUdmaDataOut:
        ataDir = DataDirection::Out;
        break;
    case kDma:
        ataDir = (cdb[2] & 0x08) != 0 ? DataDirection::In : DataDirection::Out;
        break;
    default:
        return kScsiCheckCondition; // resets, diagnostics, FPDMA: not translated here
    }
    if (moves && len != 0 && ataDir != dir) {
        return kScsiCheckCondition; // the block and the transport disagree on the direction
    }
    constexpr uint8_t kSmart = 0xB0;
    constexpr uint8_t kExecuteOffline = 0xD4;
    if (!drive_.config.selfTest.bridgePasses && regs[6] == kSmart && regs[0] == kExecuteOffline) {
        return refuseField(sense, senseLen);
    }
    uint8_t returned[8] = {};
    const bool ok = drive_.sata->execute(regs, ataDir, moves ? buf : nullptr, moves ? len : 0, returned,
                                         extended ? previous : nullptr);
    // With CK_COND, and for a command the drive failed, the registers come back in descriptor-format
    // sense data (ATA Status Return); CK_COND ends even a good command with CHECK CONDITION.
    const bool checkCondition = (cdb[2] & kCkCond) != 0;
    if (checkCondition || !ok) {
        *senseLen = static_cast<uint32_t>(buildAtaReturnSense(returned, sense));
        return kScsiCheckCondition;
    }
    return kScsiGood;
}

uint8_t ScsiModel::nvmeTunnel(DataDirection dir, const uint8_t *cdb, uint8_t *buf, uint32_t len, uint8_t *sense,
                              uint32_t *senseLen)
{
    constexpr uint8_t kDeviceSelfTest = 0x14;
    const uint8_t phase = cdb[1] & ~kTunnelFlag;
    if (phase == kTunnelHeaderOut) {
        tunnelPending_ = false;
        if (dir != DataDirection::Out || buf == nullptr || len < kTunnelHeaderLen || std::memcmp(buf, "NVME", 4) != 0) {
            return kScsiCheckCondition;
        }
        if (!drive_.config.selfTest.bridgePasses && buf[kTunnelCommandOffset] == kDeviceSelfTest) {
            return refuseField(sense, senseLen);
        }
        std::memcpy(tunnelCommand_.data(), buf + kTunnelCommandOffset, tunnelCommand_.size());
        tunnelPending_ = true;
        return kScsiGood;
    }
    const bool pending = std::exchange(tunnelPending_, false);
    if (!pending || (phase != kTunnelDataIn && phase != kTunnelNonData)) {
        return kScsiCheckCondition;
    }
    NvmeCmd cmd;
    static_assert(sizeof(cmd) == 64, "NvmeCmd is a submission queue entry");
    std::memcpy(&cmd, tunnelCommand_.data(), sizeof(cmd));
    uint32_t result = 0;
    uint16_t status = 0;
    if (phase == kTunnelDataIn) {
        if (dir != DataDirection::In) {
            return kScsiCheckCondition;
        }
        status = drive_.nvme->admin(cmd, buf, len, &result);
    } else {
        status = drive_.nvme->admin(cmd, nullptr, 0, &result);
    }
    return status == nvme_status::kSuccess ? kScsiGood : kScsiCheckCondition;
}

uint8_t ScsiModel::unmap(const uint8_t *cdb, const uint8_t *buf, uint32_t len)
{
    // Clamped to the bytes received, so a length field that is too large cannot push the
    // descriptor reads past buf.
    const uint32_t listLen = std::min<uint32_t>(static_cast<uint32_t>(getBe(cdb + 7, 2)), len);
    if (listLen != 0 && buf == nullptr) {
        return kScsiCheckCondition;
    }
    // An 8-byte header precedes 16-byte descriptors: 40 bytes give 2, and a partial last one is
    // ignored. Below 8 bytes the subtraction would wrap, so the count is 0 and the command
    // succeeds without unmapping.
    const uint32_t descriptors = listLen >= 8 ? (listLen - 8) / 16 : 0;
    // Check every descriptor before unmapping any, so that a bad list changes nothing.
    for (uint32_t i = 0; i < descriptors; ++i) {
        const uint8_t *d = buf + 8 + 16 * i;
        if (!drive_.blocksInRange(getBe(d, 8), getBe(d + 8, 4))) {
            return kScsiCheckCondition; // LBA out of range
        }
    }
    for (uint32_t i = 0; i < descriptors; ++i) {
        const uint8_t *d = buf + 8 + 16 * i;
        // A failure here stops the loop, but ranges from earlier descriptors stay zeroed.
        if (drive_.zeroBlocks(getBe(d, 8), getBe(d + 8, 4)) != 0) {
            return kScsiCheckCondition;
        }
    }
    return kScsiGood;
}

} // namespace ostra::lab
