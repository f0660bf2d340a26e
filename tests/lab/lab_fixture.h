/* SPDX-License-Identifier: GPL-3.0-or-later */
// Temporary labs for the lab tests: a folder with a lab file and its side files, removed afterwards.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ostra::testing {

// Tests build a throwaway lab with TempLab and hold sector data in AlignedBuffer. TempLab owns one
// folder for its lifetime: write and read resolve names inside it, and the destructor removes the
// whole tree. AlignedBuffer owns one zeroed allocation at a 4096-byte boundary and frees it with
// the call that matches its allocator.
class TempLab {
public:
    TempLab() { dir_ = makeTempDir("tarnwell-lab"); }
    ~TempLab()
    {
        std::error_code ec;
        if (!dir_.empty()) {
            // The error_code overload reports a failed removal in ec, where the plain one would
            // throw out of a destructor.
            std::filesystem::remove_all(dir_, ec);
        }
    }
    TempLab(const TempLab &) = delete;
    TempLab &operator=(const TempLab &) = delete;

    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string write(const std::string &name, const std::string &content) const
    {
        // The unnamed stream closes at the end of this statement, so the content is flushed before
        // the path is returned.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    std::string write(const std::string &name, const std::vector<uint8_t> &content) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
        return path(name);
    }
    std::vector<uint8_t> read(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        // A file that cannot be opened reads as an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string dir_;
};

// A buffer aligned as O_DIRECT transfers need.
struct AlignedBuffer {
#ifdef _WIN32
    static void *allocate(size_t n)
    {
        return _aligned_malloc(n, 4096);
    }
    static void release(void *p)
    {
        _aligned_free(p);
    }
#else
    static void *allocate(size_t n)
    {
        return std::aligned_alloc(4096, n);
    }
    static void release(void *p)
    {
        std::free(p);
    }
#endif
    explicit AlignedBuffer(size_t n) : size(n), data(static_cast<uint8_t *>(allocate(roundUp(n))))
    {
        std::fill(data.get(), data.get() + size, 0);
    }
    uint8_t *get() const
    {
        return data.get();
    }
    uint8_t &operator[](size_t i) const
    {
        return data.get()[i];
    }

    size_t size;
    struct Free {
        void operator()(uint8_t *p) const { release(p); }
    };
    std::unique_ptr<uint8_t, Free> data;

private:
    static size_t roundUp(size_t n)
    {
        // Rounds up to whole pages, as aligned_alloc needs a multiple of the alignment, then adds
        // a spare page: 1 gives 8192, 8192 gives 12288, 0 gives 4096.
        return (n + 4095) / 4096 * 4096 + 4096;
    }
};

} // namespace ostra::testing
