// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_file.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include <windows.h>

#include <winioctl.h>

namespace ostra::lab {

namespace {

// Lab paths are UTF-8 (as the lab file is); the wide calls take them whatever the code page.
std::wstring widen(const std::string &text)
{
    // MultiByteToWideChar rejects a length of 0 as an error, so an empty string is answered before
    // the call.
    if (text.empty()) {
        return {};
    }
    // The first call only counts units. Since the length is passed explicitly, no terminating null
    // is counted: the two UTF-8 bytes of "é" give 1 unit.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed count comes back as 0, so the result is then an empty string.
    std::wstring wide(static_cast<size_t>(std::max(units, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

std::string narrow(const std::wstring &wide)
{
    if (wide.empty()) {
        return {};
    }
    // For CP_UTF8 the last two arguments, the default character and its flag, must be null or the
    // call fails.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(std::max(bytes, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
    return text;
}

// A handle closed when it goes out of scope.
class ScopedHandle {
public:
    // INVALID_HANDLE_VALUE, which CreateFileW returns on failure, marks an empty holder. The
    // result of a failed open can therefore be wrapped directly and checked later through get().
    explicit ScopedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~ScopedHandle()
    {
        if (h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
    }
    // The source is emptied so that the handle is closed once, by its new holder. This also lets a
    // vector of holders grow without closing what it holds.
    ScopedHandle(ScopedHandle &&other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    ScopedHandle(const ScopedHandle &) = delete;
    ScopedHandle &operator=(const ScopedHandle &) = delete;
    // The handle held before goes to the other object and is closed when that one is destroyed,
    // which for a temporary is the end of the statement.
    ScopedHandle &operator=(ScopedHandle &&other) noexcept
    {
        std::swap(h_, other.h_);
        return *this;
    }

    HANDLE get() const { return h_; }
    // Ownership passes to the caller, who must close the handle; the destructor then finds nothing
    // to close.
    HANDLE release()
    {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

DWORD desiredAccess(Access access)
{
    switch (access) {
    case Access::ReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    case Access::Write:
        return GENERIC_WRITE;
    case Access::Read:
        break;
    }
    return GENERIC_READ;
}

// Files behave as on Linux: others may read, write, rename or delete them while the lab has them open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Folders on the way are held without delete sharing: while held, none can be renamed, removed or
// replaced by a link.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The bytes pass through unsigned char because std::toupper is undefined for negative values,
// which UTF-8 bytes above 0x7F would be as plain char.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A component that Windows turns into a device whatever folder it is in ("NUL", "com1.txt", "CON ").
bool isReservedDeviceName(const std::string &component)
{
    static const char *const kNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2",
                                         "COM3", "COM4", "COM5", "COM6", "COM7",   "COM8",    "COM9", "LPT1",
                                         "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7",    "LPT8", "LPT9"};
    // Only the part before the first dot counts, so "com1.txt" is compared as "COM1" and "nul
    // .img" as "NUL " before the trim below. "console" stays whole and matches nothing.
    std::string base = upper(component.substr(0, component.find('.')));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) {
        base.pop_back();
    }
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char *name) { return base == name; });
}

// The device namespaces (\\.\PhysicalDrive0, \\.\pipe\x, \??\C:) and reserved device names reach a
// driver by their name alone; a path of the file namespace \\?\X:\ is allowed.
bool namesDevice(const std::string &path)
{
    // Both kinds of slash are accepted in the prefix, because Win32 treats "//./" like "\\.\".
    const bool deviceNamespace = path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
                                 (path[2] == '.' || path[2] == '?') && isSeparator(path[3]);
    // A drive letter, a colon and a separator must follow the prefix: "\\?\C:\x" passes, while
    // "\\.\C:\x" fails on its third character and counts as a device.
    const bool fileNamespace = deviceNamespace && path[2] == '?' && path.size() >= 7 &&
                               std::isalpha(static_cast<unsigned char>(path[4])) && path[5] == ':' &&
                               isSeparator(path[6]);
    if ((deviceNamespace && !fileNamespace) || path.compare(0, 4, "\\??\\") == 0) {
        return true;
    }
    // Each component is tested, not just the last: "C:\nul\a.img" splits into "C:", "nul" and
    // "a.img" and is refused at the second. In the file namespace the walk starts at the drive
    // letter, behind the four prefix characters.
    size_t start = fileNamespace ? 4 : 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        if (isReservedDeviceName(path.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Holds a folder on the way, opened without following a link: 0, ERROR_DIRECTORY when it is no
// plain folder, or the open's error.
DWORD holdFolder(const std::string &path, std::vector<ScopedHandle> &held, bool mayBeLink)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a directory at all. With
    // mayBeLink set, a link is followed and the handle describes its target; otherwise the handle
    // is the link itself, which the attribute test below turns down.
    HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareNoDelete, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | (mayBeLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    // The vector owns the handle from here on, so it is closed even when the folder is refused
    // below; h stays usable for the query.
    held.emplace_back(h);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool plainFolder = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof(tag)) != 0 &&
                             (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (mayBeLink || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
    return plainFolder ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

// What a path that did not open as a file is, for messages (looked up after the fact, decides nothing).
std::string kindOf(const std::string &path)
{
    // GetFileAttributesW reports on a link itself, not on its target.
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    // Tested before the directory bit, because a junction or directory link carries both. An
    // ordinary file or a failed lookup gives an empty string, and attemptFailure then falls back
    // to the system's error text.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "a link (reparse point)";
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a directory" : std::string{};
}

// The handle's facts when it is a regular file; false with why set otherwise.
bool regularFacts(HANDLE h, const std::string &path, uint64_t &size, std::string &why)
{
    // The handle type is checked first, so that the file queries below are put to disk handles
    // only.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = path + " is not a regular file: it is a device or a pipe";
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof(tag)) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof(standard))) {
        why = path + " is not a regular file: " + errorText(static_cast<int>(GetLastError()));
        return false;
    }
    // The facts come from the open handle, not from the path, so they describe what was really
    // opened even if the name has since been given to something else.
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        why = path + " is not a regular file: it is a link (reparse point)";
        return false;
    }
    if ((tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 || standard.Directory) {
        why = path + " is not a regular file: it is " +
              ((tag.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ? "a device" : "a directory");
        return false;
    }
    // The size is set only on success; on the failure paths above the caller's value is left as it
    // was.
    size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    return true;
}

struct Attempt {
    ScopedHandle file;
    // The handles live as long as the Attempt, so in RegularFile::open they are still held when a
    // missing file is created after attempt() has returned.
    std::vector<ScopedHandle> folders; // held until the file is open
    DWORD error = 0;
    // Set only for ERROR_DIRECTORY from holdFolder. Any other error on the way stays in error and
    // is reported through its own text.
    bool walkFailed = false;
    bool mayCreate = false;
};

// Holds the lab's folder and the folders below it on the way to the file, then opens the file
// (OPEN_EXISTING, or CREATE_NEW where allowed) without following a reparse point as the last component.
void attempt(const OpenRequest &request, const std::optional<std::vector<std::string>> &below, bool openFile,
             Attempt &at)
{
    // This flag governs the last component alone; the folders on the way get their own rule from
    // holdFolder.
    const DWORD lastLink = request.followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    std::string path = request.path;
    // Without components below the lab's folder, the request's path is opened as given and no
    // folder is held.
    if (below && !below->empty()) {
        path = request.labDir;
        // The lab's folder itself may be a link, the folders below it may not. For "C:\lab" and
        // the parts "images", "a.img", this holds "C:\lab", the loop holds "C:\lab\images", and
        // "C:\lab\images\a.img" is left for the open.
        at.error = holdFolder(path, at.folders, true);
        for (size_t i = 0; at.error == ERROR_SUCCESS && i + 1 < below->size(); ++i) {
            path += "\\" + (*below)[i];
            at.error = holdFolder(path, at.folders, false);
        }
        // Returning here leaves mayCreate false, so a missing folder on the way never leads to a
        // creation.
        if (at.error != ERROR_SUCCESS) {
            at.walkFailed = at.error == ERROR_DIRECTORY;
            return;
        }
        path += "\\" + below->back();
    }
    // canOpen comes this way: the name is looked up without opening the file for data.
    if (!openFile) {
        const DWORD attributes = GetFileAttributesW(widen(path).c_str());
        at.error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    } else {
        at.file = ScopedHandle(CreateFileW(widen(path).c_str(), desiredAccess(request.access), kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | lastLink, nullptr));
        // The temporary above ends up with the empty value at.file had before, so its destructor
        // calls no CloseHandle that could disturb GetLastError.
        at.error = at.file.get() == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    // Creation needs exactly ERROR_FILE_NOT_FOUND; a denied access or a sharing conflict means
    // something is there and must not lead to CREATE_NEW.
    at.mayCreate = at.error == ERROR_FILE_NOT_FOUND && request.create && below && !below->empty();
}

std::string attemptFailure(const OpenRequest &request, const Attempt &at)
{
    // Comes first because kindOf looks at the full path and would describe its last component
    // instead of the folder that stopped the walk.
    if (at.walkFailed) {
        return "cannot open " + request.path +
               ": a folder on its way inside the lab's folder is a symbolic link or no folder";
    }
    if (at.error == ERROR_FILE_NOT_FOUND && request.create && !at.mayCreate) {
        return request.path + " does not exist, and a missing file is created only inside the lab's folder " +
               request.labDir;
    }
    if (const std::string kind = kindOf(request.path); !kind.empty()) {
        return request.path + " is not a regular file: it is " + kind;
    }
    return "cannot open " + request.path + ": " + errorText(static_cast<int>(at.error));
}

// The test works on the text alone and must come before any open, since opening a device name
// already reaches its driver.
bool refuseDeviceName(const OpenRequest &request, std::string &why)
{
    if (namesDevice(request.path)) {
        why = request.path + " is not a regular file: it names a device";
        return true;
    }
    return false;
}

// Splits a 64-bit offset into the two halves Win32 takes: 0x180000000 gives Offset 0x80000000 and
// OffsetHigh 1.
OVERLAPPED at(uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// ReadFile and WriteFile take a 32-bit length, so longer transfers go in pieces of at most 1 GiB;
// 2.5 GiB takes at least three calls.
constexpr uint64_t kMaxTransfer = 1u << 30;

} // namespace

// Clearing file_ afterwards makes a repeated call harmless.
void RegularFile::reset()
{
    if (file_ != kNoFile) {
        CloseHandle(file_);
    }
    file_ = kNoFile;
}

int RegularFile::lockExclusive()
{
    return 0;
}

int RegularFile::lockShared()
{
    return 0;
}

void RegularFile::unlock() {}

// The last write time as one 64-bit number, or 0 when it cannot be read.
uint64_t RegularFile::changeStamp() const
{
    FILETIME written{};
    if (!GetFileTime(file_, nullptr, nullptr, &written)) {
        return 0;
    }
    return (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

// Volume serial number and file index together name a file whatever path led to it. fileKey builds
// its device and inode from the same two values, so the pairs can be compared.
bool RegularFile::identity(uint64_t &device, uint64_t &inode) const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file_, &info)) {
        return false;
    }
    device = info.dwVolumeSerialNumber;
    inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Tries an existing file first and creates one only when attempt() allowed it. The caller's file
// is replaced only after every check has passed; until then the local Attempt owns the handle and
// closes it on each failure return.
bool RegularFile::open(const OpenRequest &request, RegularFile &file, std::string &why)
{
    if (refuseDeviceName(request, why)) {
        return false;
    }
    const auto below = request.labDir.empty() ? std::nullopt : pathBelow(request.labDir, request.path);
    Attempt at;
    attempt(request, below, true, at);
    bool created = false;
    if (at.file.get() == INVALID_HANDLE_VALUE) {
        if (!at.mayCreate) {
            why = attemptFailure(request, at);
            return false;
        }
        // Built from the same parts that attempt() walked, so the file is created below the
        // folders still held in at.folders.
        std::string joined = request.labDir;
        for (const std::string &part : *below) {
            joined += "\\" + part;
        }
        // CREATE_NEW fails if the name has appeared since the first try, so created is never set
        // for a file made by someone else.
        at.file = ScopedHandle(CreateFileW(widen(joined).c_str(), desiredAccess(request.access), kShareAll, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (at.file.get() == INVALID_HANDLE_VALUE) {
            why = "cannot create " + request.path + ": " + errorText(static_cast<int>(GetLastError()));
            return false;
        }
        created = true;
        // Images are sized far beyond what they hold; a sparse file takes only what is written.
        DWORD returned = 0;
        (void)DeviceIoControl(at.file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    }
    uint64_t size = 0;
    if (!regularFacts(at.file.get(), request.path, size, why)) {
        return false;
    }
    file = RegularFile{};
    // release() keeps the Attempt's destructor from closing the handle that file now owns.
    file.file_ = at.file.release();
    file.size_ = size;
    file.created_ = created;
    return true;
}

// Follows the same walk as RegularFile::open but neither creates a file nor keeps a handle.
bool canOpen(const OpenRequest &request, std::string &why)
{
    if (refuseDeviceName(request, why)) {
        return false;
    }
    const auto below = request.labDir.empty() ? std::nullopt : pathBelow(request.labDir, request.path);
    Attempt at;
    attempt(request, below, false, at);
    if (at.error == ERROR_SUCCESS) {
        // Opened for attributes only: no data access, nothing of the file's driver is reached.
        ScopedHandle probe(CreateFileW(widen(request.path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                       OPEN_EXISTING, request.followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (probe.get() == INVALID_HANDLE_VALUE) {
            why = attemptFailure(request, at);
            return false;
        }
        uint64_t size = 0;
        return regularFacts(probe.get(), request.path, size, why);
    }
    // The file is missing but open() may create it, which counts as openable.
    if (at.mayCreate) {
        return true;
    }
    why = attemptFailure(request, at);
    return false;
}

// Reaching the end of the file is no error: with 1000 bytes in the file, reading 1000 at offset
// 600 returns 0 with got at 400. The caller must look at got to notice a short read.
int RegularFile::readAt(uint64_t offset, uint8_t *buf, uint64_t len, uint64_t &got) const
{
    got = 0;
    while (got < len) {
        // The position goes with each call, so the handle's own file pointer is never relied on.
        OVERLAPPED position = at(offset + got);
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(len - got, kMaxTransfer));
        if (!ReadFile(file_, buf + got, chunk, &n, &position)) {
            const DWORD error = GetLastError();
            return error == ERROR_HANDLE_EOF ? 0 : static_cast<int>(error);
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    return 0;
}

// On an error, pieces written by earlier rounds stay in the file, and the caller is not told how
// many bytes those were.
int RegularFile::writeAt(uint64_t offset, const uint8_t *buf, uint64_t len)
{
    uint64_t done = 0;
    while (done < len) {
        OVERLAPPED position = at(offset + done);
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(len - done, kMaxTransfer));
        if (!WriteFile(file_, buf + done, chunk, &n, &position)) {
            return static_cast<int>(GetLastError());
        }
        // A successful write of no bytes would repeat forever, so it is turned into an error.
        if (n == 0) {
            return ERROR_WRITE_FAULT;
        }
        done += n;
    }
    return 0;
}

// Sets the end of the file in either direction: a larger length extends it, a smaller one cuts it.
int RegularFile::truncate(uint64_t length)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof(end)) ? 0
                                                                                   : static_cast<int>(GetLastError());
}

int RegularFile::punchHole(uint64_t offset, uint64_t len)
{
    FILE_ZERO_DATA_INFORMATION range{};
    range.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
    // BeyondFinalZero is the first byte after the range, not its length: offset 4096 with len 8192
    // gives 12288.
    range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(offset + len);
    DWORD returned = 0;
    return DeviceIoControl(file_, FSCTL_SET_ZERO_DATA, &range, sizeof(range), nullptr, 0, &returned, nullptr)
               ? 0
               : static_cast<int>(GetLastError());
}

// An existing file is keyed by volume and index, so different spellings and links to it give equal
// keys. Anything else is keyed by its normalised path, with exists left unset here.
FileKey fileKey(const std::string &path)
{
    FileKey key;
    if (!namesDevice(path)) {
        // Opened for attributes only, links followed: no data access, nothing of a driver is reached.
        ScopedHandle probe(CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (probe.get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(probe.get(), &info)) {
            key.exists = true;
            key.device = info.dwVolumeSerialNumber;
            key.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            return key;
        }
    }
    // File names are compared without case, as the file system does.
    const std::wstring wide = widen(path);
    // With no buffer the call returns the size including the terminating null; on success the
    // second call returns the length without it. "C:\lab" gives 7, then 6, so got < units tells
    // success from a buffer that was too small.
    const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(units, L'\0');
    const DWORD got = units != 0 ? GetFullPathNameW(wide.c_str(), units, full.data(), nullptr) : 0;
    full.resize(got != 0 && got < units ? got : 0);
    std::string text = full.empty() ? path : narrow(full);
    // Matters when the full path could not be built and the text is the caller's own, possibly
    // with forward slashes.
    std::replace(text.begin(), text.end(), '/', '\\');
    key.path = upper(text);
    return key;
}

// "C:lab" is not absolute, as it depends on the current folder of drive C, while "\lab" is
// accepted for its leading separator.
bool isAbsolutePath(const std::string &path)
{
    return (!path.empty() && isSeparator(path[0])) ||
           (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
            isSeparator(path[2]));
}

std::string folderOf(const std::string &file)
{
    const std::wstring wide = widen(file);
    const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(units, L'\0');
    const DWORD written = units != 0 ? GetFullPathNameW(wide.c_str(), units, full.data(), nullptr) : 0;
    std::string absolute = written != 0 && written < units ? narrow(full.substr(0, written)) : file;
    const size_t separator = absolute.find_last_of("/\\");
    if (separator == std::string::npos) {
        // Reached when the name could not be made absolute and holds no separator, as with an
        // empty string.
        return ".";
    }
    // "C:\" keeps its separator; "C:\lab\lab.json" gives "C:\lab".
    return separator == 2 && absolute[1] == ':' ? absolute.substr(0, 3) : absolute.substr(0, separator);
}

std::string errorText(int error)
{
    char text[256] = {};
    // IGNORE_INSERTS is needed because no arguments are passed for placeholders such as %1 in
    // system messages.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(error), 0, text, sizeof(text), nullptr);
    std::string message(text, n);
    // System messages end in a period and a line break, which would break up the sentences they
    // are put into. If nothing remains, as for an unknown code, the number is shown instead.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

} // namespace ostra::lab
