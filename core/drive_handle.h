/* SPDX-License-Identifier: GPL-3.0-or-later */
// The one guard of a device handle of the library: closed when the guard goes, movable, not
// copyable.
#pragma once

#include "ostraAPI.h"

namespace core {

class DriveHandle {
public:
    DriveHandle() = default;
    explicit DriveHandle(DEVICE_HANDLE handle) : handle_(handle) {}
    ~DriveHandle() { reset(); }
    DriveHandle(const DriveHandle &) = delete;
    DriveHandle &operator=(const DriveHandle &) = delete;
    DriveHandle(DriveHandle &&other) noexcept : handle_(other.release()) {}
    DriveHandle &operator=(DriveHandle &&other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    // Opens path with ostra_open_file; the library's status (ST_OK on success).
    int open(const char *path)
    {
        DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
        const int status = ostra_open_file(path, &handle);
        reset(status == ST_OK ? handle : OSTRA_INVALID_HANDLE);
        return status;
    }

    // Opens path for queries only, with ostra_open_file_readonly.
    int openReadOnly(const char *path)
    {
        DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
        const int status = ostra_open_file_readonly(path, &handle);
        reset(status == ST_OK ? handle : OSTRA_INVALID_HANDLE);
        return status;
    }

    // Opens a whole disk to read it, held shared against writers, with ostra_open_disk_shared.
    int openShared(const char *path)
    {
        DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
        const int status = ostra_open_disk_shared(path, &handle);
        reset(status == ST_OK ? handle : OSTRA_INVALID_HANDLE);
        return status;
    }

    DEVICE_HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != OSTRA_INVALID_HANDLE; }
    explicit operator bool() const { return valid(); }

    DEVICE_HANDLE release()
    {
        const DEVICE_HANDLE handle = handle_;
        handle_ = OSTRA_INVALID_HANDLE;
        return handle;
    }
    void reset(DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE)
    {
        if (handle_ != OSTRA_INVALID_HANDLE) {
            ostra_close_file(handle_);
        }
        handle_ = handle;
    }

private:
    DEVICE_HANDLE handle_ = OSTRA_INVALID_HANDLE;
};

} // namespace core
