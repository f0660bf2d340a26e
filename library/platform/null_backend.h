/* SPDX-License-Identifier: LGPL-2.1-or-later */
// A backend without drives: every open fails with ENOENT. Stands in where no platform is usable.
#pragma once

#include <cerrno>

#include "platform/backend.h"

namespace ostra {

// Answers device requests with fixed results and keeps no state, so no order of calls matters.
// Since open never yields a valid handle, requests that take a handle report EBADF. The
// enumeration calls give empty, zero or unsupported results instead. Operations without an
// override here are inherited from Backend.
class NullBackend : public Backend {
public:
    const char *name() const override { return "none"; }
    // Both out parameters are written without a null check, so the caller must pass valid
    // pointers.
    bool open(const char *, DEVICE_HANDLE *handle, int *osError) override
    {
        *handle = OSTRA_INVALID_HANDLE;
        *osError = ENOENT;
        return false;
    }
    bool close(DEVICE_HANDLE, int *osError) override
    {
        *osError = EBADF;
        return false;
    }
    AtaOutcome ata(DEVICE_HANDLE, DataDirection, const uint8_t *, uint8_t *, uint32_t, uint32_t) override
    {
        return failed<AtaOutcome>();
    }
    ScsiOutcome scsi(DEVICE_HANDLE, DataDirection, const uint8_t *, uint8_t, uint8_t *, uint32_t, uint32_t) override
    {
        return failed<ScsiOutcome>();
    }
    NvmeOutcome nvmeAdmin(DEVICE_HANDLE, const NvmeCmd &, uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return failed<NvmeOutcome>();
    }
    NvmeOutcome nvmeIo(DEVICE_HANDLE, const NvmeCmd &, uint8_t *, uint32_t, uint32_t) override
    {
        return failed<NvmeOutcome>();
    }
    RawOutcome readSectors(DEVICE_HANDLE, uint64_t, uint8_t *, uint32_t) override { return rawFailed(); }
    RawOutcome writeSectors(DEVICE_HANDLE, uint64_t, const uint8_t *, uint32_t) override { return rawFailed(); }
    std::vector<DiskEntry> listDisks() override { return {}; }
    // The number is left unwritten, so callers must test the result before reading it.
    int systemDisk(int *) override { return ERR_NOT_SUPPORTED; }
    int volumes(int, std::vector<VolumeEntry> &out) override
    {
        // Drops entries left from an earlier call; a caller reusing the vector would otherwise
        // take them for volumes.
        out.clear();
        return ST_OK;
    }
    int storageBus(const char *, StorageBus *, int *osError) override
    {
        *osError = ENOENT;
        return ERR_OPEN;
    }
    int pcieLinkWidth(int) override { return 0; }

private:
    static RawOutcome rawFailed()
    {
        RawOutcome out;
        out.failed = true;
        out.osError = EBADF;
        return out;
    }

    // Works for outcome types that have requestFailed and osError; RawOutcome has failed instead,
    // hence rawFailed.
    template <typename T> static T failed()
    {
        T out;
        out.requestFailed = true;
        out.osError = EBADF;
        return out;
    }
};

} // namespace ostra
