// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_drive.h"

#include <algorithm>
#include <thread>

#include "platform/sim/lab_nvme.h"
#include "platform/sim/lab_sata.h"
#include "platform/sim/lab_scsi.h"
#include "platform/sim/lab_selftest.h"

namespace ostra::lab {

// Builds a simulated drive and does the work its command models share: link pacing, injected
// faults and block access. The bus decides between a SATA model, an NVMe model or neither, while a
// SCSI model and a self-test runner are made for every drive; each is handed the drive itself. The
// fault checks are static and change the caller's counts, so asking is what uses a failure up.
// Block calls go through the image and touch the counters only on success. A drive given its
// controller's lock shares it; otherwise it makes its own.
Drive::Drive(DriveConfig cfg, std::string folder, std::shared_ptr<std::mutex> lock)
    : config(std::move(cfg)), labDir(std::move(folder)), lock_(lock ? std::move(lock) : std::make_shared<std::mutex>()),
      mutex(*lock_)
{
    switch (config.bus) {
    case Bus::Sata:
    case Bus::UsbSata:
        sata = std::make_unique<SataModel>(*this);
        break;
    case Bus::Nvme:
    case Bus::UsbNvme:
        nvme = std::make_unique<NvmeModel>(*this);
        break;
    case Bus::Other:
        break;
    }
    scsi = std::make_unique<ScsiModel>(*this);
    selfTest = std::make_unique<SelfTestRunner>(*this);
}

// Defined here because the header only forward-declares the models, and unique_ptr needs their
// complete types to delete them.
Drive::~Drive() = default;

std::chrono::steady_clock::time_point Drive::reserveLink(uint64_t bytes)
{
    const uint64_t rate = config.throughputBytesPerSecond;
    if (rate == 0 || bytes == 0) {
        return {};
    }
    // Bytes over rate, in nanoseconds: 1,000,000 bytes at 100,000,000 a second take 10,000,000 ns,
    // or 10 ms.
    const auto transfer = std::chrono::nanoseconds(static_cast<int64_t>(bytes * 1e9 / static_cast<double>(rate)));
    std::lock_guard<std::mutex> lock(linkMutex_);
    // A busy link queues this transfer behind the earlier ones; an idle one starts from now, so
    // unused time is not saved up.
    linkFree_ = std::max(linkFree_, std::chrono::steady_clock::now()) + transfer;
    return linkFree_;
}

LinkTransfer::~LinkTransfer()
{
    if (done_ != std::chrono::steady_clock::time_point{}) {
        std::this_thread::sleep_until(done_);
    }
}

bool Drive::touches(const std::set<uint64_t> &sectors, uint64_t offset, uint64_t len)
{
    if (len == 0 || sectors.empty()) {
        return false;
    }
    const uint64_t first = offset / 512;
    // The last byte's sector, inclusive: offset 1000 with length 100 covers sectors 1 to 2. A zero
    // length would wrap at offset 0, hence the early return.
    const uint64_t last = (offset + len - 1) / 512;
    const auto it = sectors.lower_bound(first);
    return it != sectors.end() && *it <= last;
}

bool Drive::passingFault(std::map<uint64_t, uint32_t> &sectors, uint64_t offset, uint64_t len)
{
    if (len == 0 || sectors.empty()) {
        return false;
    }
    const uint64_t last = (offset + len - 1) / 512;
    for (auto it = sectors.lower_bound(offset / 512); it != sectors.end() && it->first <= last; ++it) {
        // Used-up entries stay in the map at zero and are passed over.
        if (it->second != 0) {
            --it->second;
            return true;
        }
    }
    return false;
}

bool Drive::commandFails(const std::set<uint8_t> &lasting, std::map<uint8_t, uint32_t> &passing, uint8_t code)
{
    // Checked first, so a lasting fault leaves the passing count untouched.
    if (lasting.count(code) != 0) {
        return true;
    }
    const auto it = passing.find(code);
    return it != passing.end() && countFails(it->second);
}

bool Drive::countFails(uint32_t &failuresLeft)
{
    if (failuresLeft == 0) {
        return false;
    }
    --failuresLeft;
    return true;
}

int Drive::readBlocks(uint64_t first, uint64_t count, uint8_t *buf)
{
    const int err = image.read(first * blockSize(), buf, count * blockSize());
    if (err == 0) {
        sectorsRead += count * blockSize() / 512;
        ++readCommands;
    }
    return err;
}

void Drive::record(MediaEvent::Kind kind, uint64_t firstSector, uint64_t sectors)
{
    if (mediaEvents.size() == kMediaEventsKept) {
        mediaEvents.pop_front();
    }
    mediaEvents.push_back(MediaEvent{kind, firstSector, sectors});
}

int Drive::writeBlocks(uint64_t first, uint64_t count, const uint8_t *buf)
{
    const int err = image.write(first * blockSize(), buf, count * blockSize());
    if (err == 0) {
        sectorsWritten += count * blockSize() / 512;
        ++writeCommands;
        record(MediaEvent::Write, first * blockSize() / 512, count * blockSize() / 512);
    }
    return err;
}

int Drive::zeroBlocks(uint64_t first, uint64_t count)
{
    return image.zero(first * blockSize(), count * blockSize());
}

} // namespace ostra::lab
