/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The NVMe drive model: the admin and I/O commands a lab NVMe drive answers, on its image.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ostraAPI.h"

namespace ostra::lab {

struct Drive;

// Completion status: status code in bits 7:0, status code type in bits 10:8.
namespace nvme_status {
constexpr uint16_t kSuccess = 0x0000;
constexpr uint16_t kInvalidOpcode = 0x0001;
constexpr uint16_t kInvalidField = 0x0002;
constexpr uint16_t kInternalError = 0x0006;
constexpr uint16_t kInvalidNamespace = 0x000B;
constexpr uint16_t kSanitizeFailed = 0x001C;
constexpr uint16_t kSanitizeInProgress = 0x001D;
constexpr uint16_t kLbaOutOfRange = 0x0080;
constexpr uint16_t kInvalidFirmwareSlot = 0x0106;
constexpr uint16_t kSelfTestInProgress = 0x011D;
constexpr uint16_t kInvalidFirmwareImage = 0x0107;
constexpr uint16_t kInvalidLogPage = 0x0109;
constexpr uint16_t kInvalidFormat = 0x010A;
constexpr uint16_t kWriteFault = 0x0280;
constexpr uint16_t kUnrecoveredReadError = 0x0281;
constexpr uint16_t kCompareFailure = 0x0285;
} // namespace nvme_status

class NvmeModel {
public:
    explicit NvmeModel(Drive &drive);

    // Each returns the completion status and sets result to completion dword 0. buf holds len bytes
    // (the data the opcode's direction moves). The caller holds the drive's mutex.
    uint16_t admin(const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t *result);
    uint16_t io(const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t *result);

    // Makes the drive another namespace of first's controller: one sanitize state, and a sanitize
    // or a format of every namespace erases them all. The caller gives both drives one mutex.
    void joinController(NvmeModel &first);

    std::array<uint8_t, 4096> identifyController() const;
    std::array<uint8_t, 4096> identifyNamespace() const;
    std::array<uint8_t, 512> healthLog() const;

private:
    uint16_t identify(const NvmeCmd &cmd, uint8_t *buf, uint32_t len);
    uint16_t getLogPage(const NvmeCmd &cmd, uint8_t *buf, uint32_t len);
    uint8_t errorLogLastEntry() const;
    uint16_t getFeatures(const NvmeCmd &cmd, uint32_t *result);
    uint16_t setFeatures(const NvmeCmd &cmd, uint32_t *result);
    uint16_t firmwareCommit(const NvmeCmd &cmd);
    uint16_t deviceSelfTest(const NvmeCmd &cmd);
    uint16_t eraseAll();
    // The secure erase: the whole range zeroed, or random bytes for a crypto erase that leaves
    // them; with the lab's half-way fault only the first half, and false.
    bool secureErase(bool crypto);
    uint16_t format(const NvmeCmd &cmd);
    uint16_t sanitize(const NvmeCmd &cmd);
    // A sanitize that has run its time ends: its erase happens, its status is set.
    void advanceSanitize();
    std::vector<uint8_t> sanitizeStatusLog();
    std::vector<uint8_t> selfTestLog() const;
    bool anyUncorrectable(uint64_t first, uint64_t count) const;
    void clearUncorrectable(uint64_t first, uint64_t count);

    // The drive of namespace nsid of this controller; null when it has none.
    Drive *namespaceDrive(uint32_t nsid) const;

    Drive &drive_;
    std::set<uint64_t> uncorrectable_;    // blocks marked by WRITE UNCORRECTABLE
    std::map<uint8_t, uint32_t> current_; // feature values set since start
    std::map<uint8_t, uint32_t> saved_;
    bool firmwareImageReceived_ = false;
    // The sanitize status log's state: SSTAT bits 2:0 and the last sanitize's CDW10.
    enum SanitizeState : uint16_t { kNeverSanitized = 0, kSanitized = 1, kSanitizing = 2, kSanitizeFailedState = 3 };
    // What the namespaces of one controller share.
    struct Controller {
        std::vector<Drive *> namespaces; // by namespace id
        uint16_t sanitizeState = kNeverSanitized;
        uint32_t sanitizeCdw10 = 0;
        std::chrono::steady_clock::time_point sanitizeStart;
    };
    std::shared_ptr<Controller> controller_;
    uint8_t formatIndex_ = 0; // the LBA format in use (FLBAS), as the last format set it
};

} // namespace ostra::lab
