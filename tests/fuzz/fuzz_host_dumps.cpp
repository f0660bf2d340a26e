// SPDX-License-Identifier: GPL-3.0-or-later
// dmidecode's processor and memory texts as the system-information page splits them: the first
// byte picks the dump, the rest is its text (cut to the record's dump field, as the library does).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool memory = (data[0] & 1) != 0;
    ++data;
    --size;
    if (memory) {
        // One record for every input: a fresh allocation of this size costs the sanitizer's allocator
        // more than the splitting itself.
        static MemInfo records;
        MemInfo *info = &records;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->dump, data, size < sizeof(info->dump) - 1 ? size : sizeof(info->dump) - 1);
        const int count = core::splitMemoryDump(info);
        if (count < 0 || count > 8 || info->count != count) {
            __builtin_trap();
        }
        for (const MemModule &m : info->modules) {
            if (m.size[sizeof m.size - 1] != '\0' || m.serial[sizeof m.serial - 1] != '\0') {
                __builtin_trap();
            }
        }
    } else {
        static CpuInfo records;
        CpuInfo *info = &records;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->dump, data, size < sizeof(info->dump) - 1 ? size : sizeof(info->dump) - 1);
        core::splitProcessorDump(info);
        if (info->coreCount[sizeof info->coreCount - 1] != '\0' ||
            info->threadCount[sizeof info->threadCount - 1] != '\0') {
            __builtin_trap();
        }
    }
    return 0;
}
