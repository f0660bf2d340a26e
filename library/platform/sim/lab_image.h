/* SPDX-License-Identifier: LGPL-2.1-or-later */
// A lab drive's sectors: a sparse image file, opened once and used with positioned I/O.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sim/lab_file.h"

namespace ostra::lab {

class Image {
public:
    // Opens the image, a regular file (see lab_file.h), so that a lab never reaches a real device.
    // A missing image is created sparse with sizeBytes when the lab's folder holds it; an existing
    // one is never changed here: a file shorter than sizeBytes is refused, a longer one keeps its
    // tail. False with why set on failure.
    bool open(const std::string &path, const std::string &labDir, uint64_t sizeBytes, std::string &why);

    uint64_t size() const { return size_; }

    // 0 or the platform's error code. Callers keep the range inside the image.
    int read(uint64_t offset, uint8_t *buf, uint64_t len) const;
    int write(uint64_t offset, const uint8_t *buf, uint64_t len);
    // Reads back as zeros afterwards; punches a hole where the file system can.
    int zero(uint64_t offset, uint64_t len);
    // The drive's whole range reads back as zeros; what lies past it stays.
    int zeroAll();

    // An exclusive open of the drive, across processes: see RegularFile::lockExclusive.
    int lockExclusive() { return file_.lockExclusive(); }
    // A shared hold of the drive (a clone's source): see RegularFile::lockShared.
    int lockShared() { return file_.lockShared(); }
    void unlock() { file_.unlock(); }
    // Changes whenever the image's bytes may have changed: each write through this image counts,
    // and the file's modification time stands for writes through other opens of it (other
    // processes included).
    uint64_t writeGeneration() const;
    // Whether two images are one file.
    bool sameFile(const Image &other) const;

private:
    RegularFile file_;
    uint64_t size_ = 0;
    std::atomic<uint64_t> writes_{0};
};

} // namespace ostra::lab
