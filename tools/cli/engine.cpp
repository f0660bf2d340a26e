// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

#include "data_dir.h"
#include "platform.h"

namespace cli {

std::string programDir()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        return std::string();
    }
    return std::filesystem::path(std::string(exe, static_cast<std::size_t>(n))).parent_path().string();
}

bool engineAvailable()
{
    return true;
}

namespace {

// Looked up once: a command asks for it once a drive.
const std::string &dataDir()
{
    static const std::string dir = core::findDataDir(programDir());
    return dir;
}

} // namespace

std::string engineDataDir()
{
    return dataDir().empty() ? programDir() : dataDir();
}

core::UiLanguage cliLanguage()
{
    return core::languageForLocale(core::environmentLocaleName());
}

// The S.M.A.R.T. configurations are looked up as the program looks up its data; the working
// directory is the fall-back, as for the program.
std::string platform::dataFilePath(const char *name)
{
    if (dataDir().empty()) {
        return std::string("./") + name;
    }
    return (std::filesystem::path(dataDir()) / name).string();
}

} // namespace cli
