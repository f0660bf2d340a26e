/* SPDX-License-Identifier: LGPL-2.1-or-later */
// One simulated drive: its configuration, its image and the state its models share. Every request
// to a drive runs under the drive's own mutex, so that different drives work in parallel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/sim/lab.h"
#include "platform/sim/lab_config.h"
#include "platform/sim/lab_image.h"

namespace ostra::lab {

class SataModel;
class NvmeModel;
class ScsiModel;
class SelfTestRunner;

struct Drive {
    // lock: the mutex of the controller whose namespace the drive is, shared with its other
    // namespaces; null for a drive of its own.
    Drive(DriveConfig cfg, std::string folder, std::shared_ptr<std::mutex> lock = nullptr);
    ~Drive();

    DriveConfig config;
    std::string labDir; // the lab's folder: files the drive makes (its microcode output) go only below it
    Image image;

private:
    std::shared_ptr<std::mutex> lock_;

public:
    // The drive's own, or its controller's: a command through one namespace may reach the others.
    std::mutex &mutex;

    // The models this drive's bus carries; null where the bus has none.
    std::unique_ptr<SataModel> sata;
    std::unique_ptr<NvmeModel> nvme;
    std::unique_ptr<ScsiModel> scsi;
    // The self-test the drive runs in the background, whichever command set starts it.
    std::unique_ptr<SelfTestRunner> selfTest;

    // Usage counters behind the S.M.A.R.T. and health figures, in 512-byte sectors and commands.
    uint64_t sectorsRead = 0;
    uint64_t sectorsWritten = 0;
    uint64_t readCommands = 0;
    uint64_t writeCommands = 0;

    // What reached the drive through the backend, for tests: opens by kind and device commands.
    std::atomic<uint32_t> readOnlyOpens{0};
    std::atomic<uint32_t> writableOpens{0};
    std::atomic<uint64_t> commandsReceived{0};
    // The latest writes, flushes and reloads that succeeded (under mutex), oldest first.
    std::deque<MediaEvent> mediaEvents;

private:
    std::mutex linkMutex_;
    std::chrono::steady_clock::time_point linkFree_{};

public:
    uint64_t blockSize() const { return config.sectorSize; }
    uint64_t blockCount() const { return config.sizeBytes / config.sectorSize; }
    bool blocksInRange(uint64_t first, uint64_t count) const
    {
        return first <= blockCount() && count <= blockCount() - first;
    }

    // True when [offset, offset + len) touches one of the given 512-byte sectors.
    static bool touches(const std::set<uint64_t> &sectors, uint64_t offset, uint64_t len);
    // True when [offset, offset + len) touches a sector of a passing fault that has failures left;
    // the request fails now and uses up one failure of the first such sector.
    static bool passingFault(std::map<uint64_t, uint32_t> &sectors, uint64_t offset, uint64_t len);
    // True when a command fails now: always (the lasting faults) or while failures are left (the
    // passing ones, of which it uses one up).
    static bool commandFails(const std::set<uint8_t> &lasting, std::map<uint8_t, uint32_t> &passing, uint8_t code);
    // True when a count of failures left is not yet used up; uses one.
    static bool countFails(uint32_t &failuresLeft);

    // With a throughput limit: the moment a raw transfer of bytes, queued behind the ones before it,
    // has crossed the drive's link (reads and writes share it); the time-point's epoch without one.
    std::chrono::steady_clock::time_point reserveLink(uint64_t bytes);

    // Records a request that succeeded; called under mutex.
    void record(MediaEvent::Kind kind, uint64_t firstSector = 0, uint64_t sectors = 0);

    // Media access in logical blocks, counted; 0 or an errno.
    int readBlocks(uint64_t first, uint64_t count, uint8_t *buf);
    int writeBlocks(uint64_t first, uint64_t count, const uint8_t *buf);
    int zeroBlocks(uint64_t first, uint64_t count);
};

// One raw transfer's time on its drive's link: made before the drive's mutex is taken, it waits in
// its destructor, after the mutex is released, until the transfer has crossed the link. The image
// file's own time is thus hidden inside the link's, as a drive's media time is inside its
// transfer, and the other side of a copy is not held up by the wait.
class LinkTransfer {
public:
    LinkTransfer(Drive &drive, uint64_t bytes) : done_(drive.reserveLink(bytes)) {}
    ~LinkTransfer();
    LinkTransfer(const LinkTransfer &) = delete;
    LinkTransfer &operator=(const LinkTransfer &) = delete;

private:
    std::chrono::steady_clock::time_point done_;
};

} // namespace ostra::lab
