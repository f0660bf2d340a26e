/* SPDX-License-Identifier: GPL-3.0-or-later */
// The one record that describes a disk to every flow: what the listing and the identify data say
// about it, copied when a task starts so that a later refresh cannot change it under the task.
#pragma once

#include <cstdint>
#include <string>

#include "ostraAPI.h"

namespace core {

struct Disk {
    int number = -1;   // the physical drive number of the listing
    std::string path;  // the device path the library opens
    uint64_t size = 0; // bytes
    int busType = 0;   // BUS_* of the library
    std::string model; // identify data, trimmed
    std::string serial;
    std::string firmware;

    bool valid() const { return number >= 0; }
    // The same drive: number, path, size, model and serial all equal.
    bool sameDrive(const Disk &other) const
    {
        return number == other.number && path == other.path && size == other.size && model == other.model &&
               serial == other.serial;
    }
};

// A fixed-width field of the library without its padding blanks (leading and trailing).
std::string trimmedField(const char *field, std::size_t size);
template <std::size_t N> std::string trimmedField(const char (&field)[N])
{
    return trimmedField(field, N);
}

// The record of a listed drive, with the identity when the identify data was read (info may be null).
Disk diskFrom(const DiskInfo &listed, const SsdInfo *info);

} // namespace core
