/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The SATA drive model: the ATA commands a lab SATA drive answers, with the security feature set,
// DOWNLOAD MICROCODE and the maker's vendor channel as state machines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace ostra::lab {

struct Drive;

constexpr uint8_t kAtaStatusGood = 0x50;  // DRDY | DSC
constexpr uint8_t kAtaStatusError = 0x51; // DRDY | DSC | ERR
constexpr uint8_t kAtaErrorAbort = 0x04;  // ABRT

class SataModel {
public:
    // Reads the security state the drive had when it was last powered (its side file).
    explicit SataModel(Drive &drive);

    // Runs one ATA command (registers in AtaCmd layout) with the data phase the transport carries.
    // Fills returned (AtaCmd layout: byte 0 error, byte 6 status); false when the drive aborted it.
    // The caller holds the drive's mutex.
    // previous: the high-order bytes of a 48-bit command (features, count, LBA low, mid, high), null
    // for a 28-bit one.
    bool execute(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len, uint8_t returned[8],
                 const uint8_t *previous = nullptr);

    std::array<uint8_t, 512> identifyData() const;
    std::array<uint8_t, 512> smartData() const;
    std::array<uint8_t, 512> smartThresholds() const;

private:
    bool smart(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len, uint8_t returned[8]);
    // count pages of log logAddress from page into buf: a log the lab file gives, or the directory.
    bool readLog(uint8_t logAddress, uint32_t page, uint32_t count, DataDirection dir, uint8_t *buf,
                 uint32_t len) const;
    bool dataSetManagement(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len);
    bool executeOffline(uint8_t subcommand);
    void putSelfTestFields(uint8_t *smartData) const;
    std::vector<uint8_t> selfTestLog(bool extended) const;
    bool security(uint8_t command, bool prepared, DataDirection dir, const uint8_t *buf, uint32_t len);
    bool downloadMicrocode(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len);
    bool setFeatures(const uint8_t regs[8]);
    bool vendorCommandBlock(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len);
    bool vendorDataIn(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len);
    void discardMicrocode();
    void loadSecurity();
    void saveSecurity();

    Drive &drive_;

    // Security feature set (ATA security states: SEC1 disabled, SEC4 enabled and locked, SEC5
    // enabled and unlocked, SEC2/SEC6 frozen). Security is enabled by a user password only; the
    // master password is kept apart and never enables it.
    bool securityMaximum_ = false; // security level maximum (else high)
    bool securityEnabled_ = false;
    bool securityLocked_ = false;
    bool securityFrozenByCommand_ = false;
    bool erasePrepared_ = false;
    bool hasUserPassword_ = false;
    bool hasMasterPassword_ = false;
    std::array<uint8_t, 32> userPassword_{};
    std::array<uint8_t, 32> masterPassword_{};

    // DOWNLOAD MICROCODE: the next block offset a download in progress expects.
    bool downloading_ = false;
    uint32_t nextMicrocodeBlock_ = 0;

    // Vendor channel.
    bool vendorMode_ = false;
    bool vendorBlockPending_ = false;
    std::array<uint8_t, 12> vendorBlock_{};

    bool standby_ = false;
};

} // namespace ostra::lab
