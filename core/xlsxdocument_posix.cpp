// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a workbook atomically beside its target, written by the workbook writer module.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data_dir.h"
#include "xlsx_module/xlsx_module.h"
#include "xlsxdocument.h"

namespace core {

namespace {

// The workbook in the module's plain terms; its texts point into the document.
class ModuleWorkbook {
public:
    explicit ModuleWorkbook(const XlsxDocument &document)
    {
        for (const auto &[column, width] : document.columnWidths()) {
            columns_.push_back({column, width});
        }
        for (const auto &[row, info] : document.rows()) {
            rows_.push_back({row, info.height, info.hasFormat ? formatIndex(info.format) : TARNWELL_XLSX_NO_FORMAT});
        }
        for (const auto &[place, cell] : document.cells()) {
            const auto rowInfo = document.rows().find(place.first);
            const int format = cell.hasFormat ? formatIndex(cell.format)
                               : rowInfo != document.rows().end() && rowInfo->second.hasFormat
                                   ? formatIndex(rowInfo->second.format)
                                   : TARNWELL_XLSX_NO_FORMAT;
            cells_.push_back({place.first, place.second, cell.text.c_str(), format});
        }
        for (const XlsxDocument::Merge &m : document.merges()) {
            merges_.push_back(
                {m.firstRow, m.firstColumn, m.lastRow, m.lastColumn, m.text.c_str(), formatIndex(m.format)});
        }
        book_ = {formats_.data(), formats_.size(), columns_.data(), columns_.size(), rows_.data(),
                 rows_.size(),    cells_.data(),   cells_.size(),   merges_.data(),  merges_.size()};
    }

    const TarnwellXlsxWorkbook *book() const { return &book_; }

private:
    // One entry per distinct format, in the order of first use; the default format is none.
    int formatIndex(const XlsxFormat &wanted)
    {
        if (wanted.isDefault()) {
            return TARNWELL_XLSX_NO_FORMAT;
        }
        for (std::size_t i = 0; i < distinct_.size(); ++i) {
            if (distinct_[i] == wanted) {
                return static_cast<int>(i);
            }
        }
        distinct_.push_back(wanted);
        formats_.push_back({wanted.bold, wanted.hasFontColor, wanted.fontColor, wanted.fontSize,
                            static_cast<int>(wanted.hAlign), static_cast<int>(wanted.vAlign)});
        return static_cast<int>(formats_.size() - 1);
    }

    std::vector<XlsxFormat> distinct_;
    std::vector<TarnwellXlsxFormat> formats_;
    std::vector<TarnwellXlsxColumn> columns_;
    std::vector<TarnwellXlsxRow> rows_;
    std::vector<TarnwellXlsxCell> cells_;
    std::vector<TarnwellXlsxMerge> merges_;
    TarnwellXlsxWorkbook book_{};
};

static_assert(static_cast<int>(XlsxFormat::HAlign::Right) == TARNWELL_XLSX_H_RIGHT &&
                  static_cast<int>(XlsxFormat::VAlign::Bottom) == TARNWELL_XLSX_V_BOTTOM,
              "the module numbers the alignments as XlsxFormat does");

// The loaded module's entry point, or why there is none. Loaded once per process, on the first
// save; TARNWELL_XLSX_MODULE names another module.
struct WriterModule {
    TarnwellXlsxWrite write = nullptr;
    std::string error;
};

std::string runningProgramDir()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::filesystem::path(std::string(exe, static_cast<std::size_t>(n))).parent_path().string()
                 : std::string();
}

const WriterModule &writerModule()
{
    static const WriterModule module = [] {
        WriterModule loaded;
        const char *own = secure_getenv("TARNWELL_XLSX_MODULE");
        const std::string path = own ? std::string(own) : findXlsxModule(runningProgramDir());
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void *entry = handle ? ::dlsym(handle, TARNWELL_XLSX_MODULE_ENTRY) : nullptr;
        if (!entry) {
            const char *why = ::dlerror();
            loaded.error = "the workbook writer " + path + " could not be loaded: " + (why ? why : "no reason given");
            if (handle) {
                ::dlclose(handle);
            }
            return loaded;
        }
        // The module stays loaded for the rest of the process.
        loaded.write = reinterpret_cast<TarnwellXlsxWrite>(entry);
        return loaded;
    }();
    return module;
}

// A file name may hold this many bytes on the file systems the workbooks are written to.
constexpr std::size_t kNameMax = 255;

// The file name of target, cut so that ".", it and the 13 bytes of ".XXXXXXXX.tmp" fit in a
// file name; cut between characters, never inside one.
std::string siblingStem(const std::filesystem::path &target)
{
    std::string name = target.filename().string();
    // This leaves 241 bytes for the name: 1 + 241 + 13 = 255.
    const std::size_t room = kNameMax - 1 - 13;
    if (name.size() > room) {
        // name[cut] is the first byte to be dropped. If a three-byte character fills bytes 240 to
        // 242, byte 241 is a continuation byte, so cut moves back to 240 and the whole character
        // goes.
        std::size_t cut = room;
        // A UTF-8 continuation byte (10xxxxxx) belongs to the character before it.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

// A new, empty file beside target with a name no one else uses; empty on failure.
std::string createSiblingFile(const std::string &target, std::string *error)
{
    std::error_code ignored;
    // A bare file name has no parent path, and dir + "/." would then point into the root
    // directory. The absolute path supplies the current directory; if it cannot be found, the
    // target is used as given.
    std::filesystem::path absolute = std::filesystem::absolute(target, ignored);
    if (absolute.empty()) {
        absolute = target;
    }
    const std::string dir = absolute.parent_path().string();
    const std::string stem = siblingStem(absolute);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[16];
        // Eight hexadecimal digits with a dot before them and ".tmp" after make the 13 bytes that
        // siblingStem sets aside.
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        const std::string name = dir + "/." + stem + "." + suffix + ".tmp";
        // O_EXCL makes the call fail when the name exists, so another file is never opened or
        // emptied. Mode 0666 leaves the permissions to the process's umask, and the file keeps
        // them through the rename.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name already taken is worth another suffix, up to 64 tries. Any other error, such
        // as a folder without write permission, ends the search at once.
        if (errno != EEXIST) {
            *error = "cannot create a file in " + dir + ": " + errnoText(errno);
            return std::string();
        }
    }
    *error = "cannot create a file in " + dir;
    return std::string();
}

// Forces the finished file to the disk. The library has closed its own handle by then, so the file
// is opened again; fsync covers the file's data whichever descriptor wrote it.
bool syncFile(const std::string &path, std::string *error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // fsync runs only if the open succeeded, so errno belongs to the call that failed. The message
    // is built before close, which could change errno.
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = "cannot write " + path + ": " + errnoText(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

bool XlsxDocument::save(const std::string &path, std::string *error) const
{
    std::string ignored;
    std::string &reason = error ? *error : ignored;
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    // The workbook is renamed over what is at path: a device, a FIFO or a folder there is never
    // replaced (a link counts as what it names).
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        reason = path + " is not a regular file";
        return false;
    }
    // Without the module nothing is written, not even the temporary file.
    const WriterModule &module = writerModule();
    if (!module.write) {
        reason = module.error;
        return false;
    }
    const std::string temporary = createSiblingFile(path, &reason);
    if (temporary.empty()) {
        return false;
    }

    char written[512] = {};
    bool ok = module.write(ModuleWorkbook(*this).book(), temporary.c_str(), written, sizeof written) == 0;
    if (!ok) {
        reason = written[0] ? written : "cannot write the workbook";
    }
    if (ok) {
        ok = syncFile(temporary, &reason);
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = "cannot replace " + path + ": " + errnoText(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace core
