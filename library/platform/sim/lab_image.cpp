// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_image.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ostra::lab {

bool Image::open(const std::string &path, const std::string &labDir, uint64_t sizeBytes, std::string &why)
{
    RegularFile file;
    if (!RegularFile::open({path, labDir, Access::ReadWrite, true, false}, file, why)) {
        return false;
    }
    // Only a file made by this very call is sized; it grows from 0 to sizeBytes.
    if (file.created()) {
        if (const int err = file.truncate(sizeBytes)) {
            why = "cannot size " + path + ": " + errorText(err);
            return false;
        }
    } else if (file.size() < sizeBytes) {
        why = path + " holds " + std::to_string(file.size()) + " bytes, fewer than sizeBytes " +
              std::to_string(sizeBytes) + " (an existing image is never extended)";
        return false;
    }
    // Both members change only after every check has passed, so a failed open leaves the image as
    // it was.
    file_ = std::move(file);
    size_ = sizeBytes;
    return true;
}

int Image::read(uint64_t offset, uint8_t *buf, uint64_t len) const
{
    uint64_t got = 0;
    if (const int err = file_.readAt(offset, buf, len, got)) {
        return err;
    }
    // A file shorter than the drive (truncated behind our back) reads as zeros.
    std::memset(buf + got, 0, len - got);
    return 0;
}

int Image::write(uint64_t offset, const uint8_t *buf, uint64_t len)
{
    // Counted before the write, so a write that fails halfway still changes writeGeneration().
    writes_.fetch_add(1);
    return file_.writeAt(offset, buf, len);
}

uint64_t Image::writeGeneration() const
{
    // Mixed so that a change of either part changes the whole.
    return file_.changeStamp() ^ (writes_.load() * 0x9E3779B97F4A7C15ull);
}

int Image::zero(uint64_t offset, uint64_t len)
{
    // An empty range changes no bytes and so is not counted as a write.
    if (len == 0) {
        return 0;
    }
    writes_.fetch_add(1);
    if (file_.punchHole(offset, len) == 0) {
        return 0;
    }
    // File systems without hole punching get the zeros written.
    static const std::vector<uint8_t> zeros(1u << 20, 0);
    // Written in pieces of at most 1 MiB: 2.5 MiB takes three writes, the last of half a MiB.
    while (len > 0) {
        const uint64_t n = std::min<uint64_t>(len, zeros.size());
        if (const int err = write(offset, zeros.data(), n)) {
            return err;
        }
        offset += n;
        len -= n;
    }
    return 0;
}

int Image::zeroAll()
{
    return zero(0, size_);
}

// If either identity cannot be read the answer is false, so false does not prove that the files
// differ.
bool Image::sameFile(const Image &other) const
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t otherDevice = 0;
    uint64_t otherInode = 0;
    return file_.identity(device, inode) && other.file_.identity(otherDevice, otherInode) && device == otherDevice &&
           inode == otherInode;
}

} // namespace ostra::lab
