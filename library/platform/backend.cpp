// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/backend.h"

#include "core/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ostra {

namespace {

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

int Backend::discard(DEVICE_HANDLE, uint64_t, uint64_t, int *)
{
    return ERR_NOT_SUPPORTED;
}

std::unique_ptr<Backend> makeDefaultBackend()
{
    const char *lab = environmentSetting("TARNWELL_LAB");
    if (lab != nullptr && lab[0] != '\0') {
        return makeLabBackend(lab);
    }
    return makeNativeBackend();
}

Backend &backend()
{
    std::lock_guard<std::mutex> lock(slotMutex());
    auto &instance = slot();
    if (!instance) {
        instance = makeDefaultBackend();
    }
    return *instance;
}

void setBackendForTesting(std::unique_ptr<Backend> replacement)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    slot() = std::move(replacement);
}

} // namespace ostra
