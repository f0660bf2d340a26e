/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The SCSI side of a lab drive: ATA PASS-THROUGH onto the SATA model (a SATA disk under libata, a
// USB-SATA bridge), the USB-NVMe bridge's vendor tunnel and its standard commands.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"

namespace ostra::lab {

struct Drive;

constexpr uint8_t kScsiGood = 0x00;
constexpr uint8_t kScsiCheckCondition = 0x02;

class ScsiModel {
public:
    explicit ScsiModel(Drive &drive) : drive_(drive) {}

    // Runs one command block; returns the SCSI status and puts the sense data it returns, if any,
    // into sense (ScsiOutcome::kSenseCapacity bytes), its length into senseLen. The caller holds the
    // drive's mutex.
    uint8_t execute(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len, uint8_t *sense,
                    uint32_t *senseLen);

private:
    uint8_t ataPassThrough(DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf, uint32_t len,
                           uint8_t *sense, uint32_t *senseLen);
    uint8_t nvmeTunnel(DataDirection dir, const uint8_t *cdb, uint8_t *buf, uint32_t len, uint8_t *sense,
                       uint32_t *senseLen);
    uint8_t unmap(const uint8_t *cdb, const uint8_t *buf, uint32_t len);

    Drive &drive_;
    bool tunnelPending_ = false;
    std::array<uint8_t, 64> tunnelCommand_{};
};

} // namespace ostra::lab
