// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark child's command line: the input's NUL-separated pieces are its arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> pieces{"diskspd"};
    std::string piece;
    for (size_t i = 0; i < size && pieces.size() < 64; ++i) {
        if (data[i] == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    pieces.push_back(piece);
    std::vector<char *> argv;
    for (std::string &p : pieces) {
        argv.push_back(&p[0]);
    }
    argv.push_back(nullptr);
    diskspd::Options options;
    std::string error;
    bool help = false;
    const bool ok = diskspd::parseOptions(static_cast<int>(pieces.size()), argv.data(), options, error, help);
    // A command line the child accepts names a file and asks for a positive amount of work.
    if (ok && !help &&
        (options.target.empty() || options.blockBytes == 0 || options.queueDepth == 0 || options.threads == 0 ||
         options.writePercent > 100)) {
        __builtin_trap();
    }
    if (!ok && error.empty()) {
        __builtin_trap();
    }
    return 0;
}
