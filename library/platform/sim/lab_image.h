// A lab drive's sectors: a sparse image file, opened once and used with positioned I/O.
#pragma once

#include <cstdint>
#include <string>

namespace ostra::lab {

class Image {
public:
    Image() = default;
    ~Image();
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Opens (creating it sparse when missing) and extends the file to sizeBytes. Refuses anything
    // but a regular file, so that a lab never writes to a real device. False with why set on failure.
    bool open(const std::string &path, uint64_t sizeBytes, std::string &why);

    uint64_t size() const { return size_; }

    // 0 or an errno. Callers keep the range inside the image.
    int read(uint64_t offset, uint8_t *buf, uint64_t len) const;
    int write(uint64_t offset, const uint8_t *buf, uint64_t len);
    // Reads back as zeros afterwards; punches a hole where the file system can.
    int zero(uint64_t offset, uint64_t len);
    // The whole image reads back as zeros; fast whatever the size.
    int zeroAll();

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace ostra::lab
