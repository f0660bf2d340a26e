// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/backend.h"

#include "core/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace ostra {

namespace {

// Holds the process-wide backend and the fallbacks a platform inherits for operations it does not
// override. backend() fills the slot on first use and hands out a reference, and
// setBackendForTesting swaps the slot under the same mutex. Many fallbacks refuse with
// ERR_NOT_SUPPORTED; others build on the required calls, as openReadOnly does on open, ataExt on
// ata, and openQueue on readSectors and writeSectors through a queue that does its work inside
// submit.
std::unique_ptr<Backend> &slot()
{
    static std::unique_ptr<Backend> instance;
    return instance;
}

std::mutex &slotMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

bool Backend::openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    return open(path, handle, osError);
}

AtaOutcome Backend::ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t previous[5],
                           uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    // The 8 registers have no room for high-order bytes, so a nonzero one is refused before
    // anything is sent: previous {0, 1, 0, 0, 0} with a low count of 0 means 256 sectors, which
    // ata() could not express.
    for (int i = 0; i < 5; ++i) {
        if (previous[i] != 0) {
            AtaOutcome refused;
            refused.requestFailed = true;
            refused.osError = EINVAL;
            return refused;
        }
    }
    return ata(handle, dir, regs, buf, len, timeoutSec);
}

int Backend::systemPartition(int *)
{
    return ERR_NOT_SUPPORTED;
}

int Backend::sectorSize(DEVICE_HANDLE, uint32_t *, int *)
{
    return ERR_NOT_SUPPORTED;
}

int Backend::openExclusive(const char *, DEVICE_HANDLE *handle, std::string &, int *)
{
    *handle = OSTRA_INVALID_HANDLE;
    return ERR_NOT_SUPPORTED;
}

namespace {

// One transfer at a time, finished when it is submitted: the platforms and the lab without a
// queue of their own.
class ImmediateQueue : public TransferQueue {
public:
    ImmediateQueue(Backend &backend, DEVICE_HANDLE handle, uint32_t depth)
        : backend_(backend), handle_(handle), depth_(depth)
    {
    }
    bool submit(bool write, uint8_t *buf, uint64_t firstSector, uint32_t count, uint64_t tag) override
    {
        // Finished transfers keep their place until wait takes them: with depth 2, a third submit
        // moves nothing and returns false until one wait has run.
        if (done_.size() >= depth_) {
            return false;
        }
        // The transfer runs here and blocks the caller. A failed one is queued too and submit
        // still returns true, so its error shows only in the RawOutcome that wait returns with
        // this tag.
        done_.push_back({tag, write ? backend_.writeSectors(handle_, firstSector, buf, count)
                                    : backend_.readSectors(handle_, firstSector, buf, count)});
        return true;
    }
    bool wait(uint64_t &tag, RawOutcome &out) override
    {
        if (done_.empty()) {
            return false;
        }
        tag = done_.front().first;
        out = done_.front().second;
        done_.pop_front();
        return true;
    }

private:
    Backend &backend_;
    DEVICE_HANDLE handle_;
    uint32_t depth_;
    std::deque<std::pair<uint64_t, RawOutcome>> done_;
};

} // namespace

std::unique_ptr<TransferQueue> Backend::openQueue(DEVICE_HANDLE handle, uint32_t depth,
                                                  const std::vector<std::pair<uint8_t *, uint32_t>> &)
{
    return std::make_unique<ImmediateQueue>(*this, handle, depth);
}

int Backend::openShared(const char *, DEVICE_HANDLE *handle, int *)
{
    *handle = OSTRA_INVALID_HANDLE;
    return ERR_NOT_SUPPORTED;
}

int Backend::lockDisk(DEVICE_HANDLE, bool, int *)
{
    return ERR_NOT_SUPPORTED;
}

int Backend::writeGeneration(DEVICE_HANDLE, uint64_t *, int *)
{
    return ERR_NOT_SUPPORTED;
}

// Two different names for one disk, such as a symlink and its target, count as different here.
int Backend::sameDisk(const char *first, const char *second, bool *same, int *)
{
    *same = std::strcmp(first, second) == 0;
    return ST_OK;
}

int Backend::sameController(const char *first, const char *second, bool *same, int *)
{
    *same = std::strcmp(first, second) == 0;
    return ST_OK;
}

int Backend::nvmeNamespaceId(DEVICE_HANDLE, uint32_t *, int *)
{
    return ERR_NOT_SUPPORTED;
}

int Backend::flush(DEVICE_HANDLE, int *)
{
    return ERR_NOT_SUPPORTED;
}

int Backend::reloadLayout(DEVICE_HANDLE, int *)
{
    return ERR_NOT_SUPPORTED;
}

std::string Backend::stableName(const std::string &)
{
    return {};
}

int Backend::discard(DEVICE_HANDLE, uint64_t, uint64_t, int *)
{
    return ERR_NOT_SUPPORTED;
}

std::unique_ptr<Backend> makeDefaultBackend()
{
    const char *lab = environmentSetting("TARNWELL_LAB");
    // An empty value counts as none and selects the native backend.
    if (lab != nullptr && lab[0] != '\0') {
        return makeLabBackend(lab);
    }
    return makeNativeBackend();
}

Backend &backend()
{
    // Held across the check and the creation, so that two first callers cannot each build a
    // backend.
    std::lock_guard<std::mutex> lock(slotMutex());
    auto &instance = slot();
    if (!instance) {
        instance = makeDefaultBackend();
    }
    return *instance;
}

// The old backend is destroyed here, so a reference obtained earlier from backend() must not be
// used afterwards.
void setBackendForTesting(std::unique_ptr<Backend> replacement)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    slot() = std::move(replacement);
}

} // namespace ostra
