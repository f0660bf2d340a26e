/* SPDX-License-Identifier: GPL-3.0-or-later */
// A new, empty, private folder under the system's temporary folder, for test files.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#endif

namespace ostra::testing {

// The folder's path, or an empty string when none could be made.
inline std::string makeTempDir(const std::string &prefix)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifndef _WIN32
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
#else
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir = base / (prefix + "-" + std::to_string(entropy()));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) {
            return dir.string();
        }
    }
    return {};
#endif
}

} // namespace ostra::testing
