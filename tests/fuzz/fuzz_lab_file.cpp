// Lab files: any text must give a parsed lab or one error line, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/sim/lab_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/tarnwell-fuzz-lab-" + std::to_string(::getpid()) + ".json";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ostra::lab::LabConfig config;
    std::string error;
    ostra::lab::parseLabFile(path, config, error);
    return 0;
}
