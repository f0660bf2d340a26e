// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <io.h>
#include <windows.h>

#include "platform.h"

namespace cli::platform {

// Writes the text to a temporary file beside the target, then moves it over the target in one
// call. The process ID in the temporary name keeps two running processes apart.
bool replaceFile(const std::string &path, const std::string &text, std::string &why)
{
    const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        why = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The order matters: fflush hands the buffer to the descriptor, and only then can _commit send
    // it to the disk.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
    // fclose comes first in the test so that it runs even after a failed write; an open file could
    // not be removed.
    if (std::fclose(f) != 0 || !written) {
        why = "cannot write " + temp;
        std::remove(temp.c_str());
        return false;
    }
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = "cannot replace " + path + " (error " + std::to_string(GetLastError()) + ")";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace cli::platform
