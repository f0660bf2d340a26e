// SPDX-License-Identifier: GPL-3.0-or-later
// Lab files: any text must give a parsed lab or one error line, never a crash. The text is parsed
// in memory, as if it had been read from a lab file in the corpus folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sim/lab_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    ostra::lab::LabConfig config;
    std::string error;
    if (!ostra::lab::parseLabText(text, "/nonexistent/tarnwell-fuzz/lab.json", config, error) && error.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
