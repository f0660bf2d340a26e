// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_dir.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace core {

namespace {

// The absolute, lexically cleaned form of path, without a trailing separator.
std::string cleaned(const fs::path &path)
{
    // The error_code form of fs::absolute reports a failure by returning an empty path and does
    // not throw; path is then cleaned as it was given.
    std::error_code ignored;
    fs::path absolute = fs::absolute(path, ignored);
    if (absolute.empty()) {
        absolute = path;
    }
    // Works on the text alone: /opt/t/bin/../share/tarnwell becomes /opt/t/share/tarnwell, without
    // looking at the disk or resolving symbolic links.
    std::string text = absolute.lexically_normal().string();
    // The size test keeps a root such as "/" from being stripped to an empty string, which callers
    // read as "not found".
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string findDataDir(const std::string &programDir)
{
    const fs::path dir(programDir);
    // The order matters: the program's own folder wins over the share folder when both hold
    // smart_config.json, the one file that marks a data folder.
    for (const fs::path &candidate : {dir, dir / ".." / "share" / "tarnwell"}) {
        std::error_code ignored;
        // A folder that cannot be examined counts as one without the file, and the search goes on.
        if (fs::exists(candidate / "smart_config.json", ignored)) {
            return cleaned(candidate);
        }
    }
    return std::string();
}

std::string findBenchmarkChild(const std::string &programDir)
{
    const fs::path dir(programDir);
    constexpr fs::perms kAnyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    for (const fs::path &candidate : {dir / "diskspd" / "diskspd", dir / ".." / "libexec" / "tarnwell" / "diskspd"}) {
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        // One execute bit of owner, group or others is enough; whether the current user may run
        // the file is not tested here. fs::status follows symbolic links, so a link to a program
        // counts too.
        if (!error && fs::is_regular_file(status) && (status.permissions() & kAnyExec) != fs::perms::none) {
            return cleaned(candidate);
        }
    }
    return std::string();
}

std::string findXlsxModule(const std::string &programDir)
{
    const fs::path dir(programDir);
    const char *const name = "tarnwell-xlsx.so";
    // The install rules (core/CMakeLists.txt) define where the module goes, relative to the programs.
    const fs::path installed = dir / TARNWELL_XLSX_MODULE_FROM_BINDIR / name;
    for (const fs::path &candidate : {dir / name, installed}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return cleaned(candidate);
        }
    }
    return cleaned(installed);
}

std::string userDataDir()
{
#ifdef _WIN32
    const char *local = std::getenv("LOCALAPPDATA");
    return local != nullptr && *local != '\0' ? (fs::path(local) / "tarnwell").string() : std::string();
#else
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over like an unset one, and HOME is tried next under the
    // same rule.
    if (xdg != nullptr && *xdg == '/') {
        return (fs::path(xdg) / "tarnwell").string();
    }
    const char *home = std::getenv("HOME");
    return home != nullptr && *home == '/' ? (fs::path(home) / ".local" / "share" / "tarnwell").string()
                                           : std::string();
#endif
}

std::string labHistoryPath()
{
    const std::string dir = userDataDir();
    // An empty folder has to stay empty: joined with the file name it would give a relative path
    // in the current directory.
    return dir.empty() ? std::string() : (fs::path(dir) / "lab-history.db").string();
}

} // namespace core
