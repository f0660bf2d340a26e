// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a device or file from start to end through the library's raw-access exports in 1 MiB
// chunks, as a disk clone reads its source, and prints the throughput.
// Usage: raw_read PATH [MIB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ostraAPI.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: raw_read PATH [MIB]\n");
        return 2;
    }
    const unsigned long mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
    constexpr uint32_t kChunk = 1u << 20;
    void *memory = nullptr;
    if (posix_memalign(&memory, 4096, kChunk) != 0) {
        return 1;
    }
    auto *buf = static_cast<unsigned char *>(memory);

    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    if (ostra_open_file(argv[1], &handle) != ST_OK) {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    int status = ST_OK;
    for (unsigned long i = 0; i < mib; ++i) {
        uint32_t got = 0;
        status = ostra_opsata_read_phydiskfile(handle, buf, kChunk, static_cast<uint64_t>(i) * (kChunk / 512), 0,
                                               nullptr, &got);
        if (status != ST_OK || got == 0) {
            break;
        }
        total += got;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ostra_close_file(handle);
    std::free(memory);
    std::printf("%llu bytes in %.3f s, %.1f MB/s\n", static_cast<unsigned long long>(total), seconds,
                seconds > 0 ? total / seconds / 1e6 : 0.0);
    return status == ST_OK ? 0 : 1;
}
