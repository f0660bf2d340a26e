// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace cli::platform {

// Provides the platform functions through the C runtime and Win32, silencing standard error by the
// same save, redirect and restore sequence of descriptors. Two kinds of error number meet here:
// runtime calls leave errno values, Win32 calls leave system codes. replaceFile turns its failure
// into errno, while accessRefused and osErrorText consult the TARNWELL_LAB environment variable to
// decide how a number is read.
int silenceStandardError()
{
    std::fflush(stderr);
    const int saved = _dup(_fileno(stderr));
    const int null = saved < 0 ? -1 : _open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (null < 0 || _dup2(null, _fileno(stderr)) < 0) {
        if (null >= 0) {
            _close(null);
        }
        if (saved >= 0) {
            _close(saved);
        }
        return -1;
    }
    _close(null);
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved < 0) {
        return;
    }
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
}

bool syncFile(int fd)
{
    return _commit(fd) == 0;
}

bool replaceFile(const std::string &from, const std::string &to)
{
    // Write-through makes the call return only once the move has reached the disk. Copying is not
    // allowed by the flags, so a move to another volume fails.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // Only a refusal of access keeps its meaning; every other cause, such as a sharing violation,
    // becomes EIO.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

int readError(const char *path)
{
    return _access(path, 4) == 0 ? 0 : errno; // 4: read permission
}

bool setEnvironment(const char *name, const char *value)
{
    return _putenv_s(name, value) == 0;
}

std::string dataFilePath(const char *name)
{
    // The data files sit beside the executable, in the build tree as in an installed folder.
    char exe[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // 0 means failure, and a path too long for the buffer is cut and reported as MAX_PATH, so both
    // are passed over.
    if (length > 0 && length < MAX_PATH) {
        std::string path(exe, length);
        // Keeps the folder with its separator: in C:\t\a.exe the last one is at index 4, and
        // erasing from 5 leaves C:\t\. Without a separator npos + 1 wraps to 0 and the path
        // becomes empty.
        path.erase(path.find_last_of("\\/") + 1);
        path += name;
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return path;
        }
    }
    // Returned without a check that the file exists, so a missing file shows up only when the
    // caller opens it.
    return std::string(".\\") + name;
}

bool isTerminal(FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

bool privileged()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // The && order matters: elevation is looked at only after the query has filled it. A failed
    // query counts as not elevated.
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

const char *privilegedName()
{
    return "an elevated administrator";
}

const char *howToGetRights()
{
    return "run it from a command prompt started as administrator";
}

bool accessRefused(int osError)
{
    // EACCES is 13, which as a system code means invalid data, so it counts as a refusal only when
    // the lab variable is set.
    return osError == ERROR_ACCESS_DENIED || (std::getenv("TARNWELL_LAB") != nullptr && osError == EACCES);
}

std::string canonicalPath(const std::string &path)
{
    return path;
}

std::string osErrorText(int osError)
{
    // The lab's drives report errno values, the system's drives the system's error codes.
    if (std::getenv("TARNWELL_LAB") != nullptr) {
        return std::strerror(osError);
    }
    char text[512] = {};
    // No arguments are passed for placeholders such as %1, so the flag to ignore inserts is needed
    // to leave them as text.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(osError),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof(text), nullptr);
    std::string message(text, length);
    // System texts end in a full stop and a line break: "Access is denied.\r\n" becomes "Access is
    // denied", which fits inside a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    // An unknown code gives length 0 and so an empty message; the number is then reported in its
    // place.
    return message.empty() ? "system error " + std::to_string(osError) : message;
}

const char *hostTablesHint()
{
    return "the system firmware table holds no SMBIOS data on this machine";
}

int openFlags(bool forWriting)
{
    // Without _O_BINARY the runtime would translate line ends and alter the bytes of a binary
    // file.
    return (forWriting ? _O_WRONLY | _O_CREAT : _O_RDONLY) | _O_BINARY | _O_NOINHERIT;
}

const char *fileKind(unsigned mode)
{
    // A regular file would also land in the default case, so the answer makes sense only for a
    // path already known not to be one.
    switch (mode & _S_IFMT) {
    case _S_IFDIR:
        return "a directory";
    case _S_IFIFO:
        return "a pipe";
    case _S_IFCHR:
        return "a character device";
    default:
        return "a special file";
    }
}

// Clone, erase and bench are not in the Windows build; update there keeps the console's own
// handling of Ctrl-C and of a closed window.
std::shared_ptr<void> holdStopSignals(const char *)
{
    return nullptr;
}

} // namespace cli::platform
