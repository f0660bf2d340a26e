// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a workbook with libxlsxwriter, atomically beside its target.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "xlsxdocument.h"

namespace core {

namespace {

// libxlsxwriter keeps its formats in the workbook; one per distinct XlsxFormat.
class FormatCache {
public:
    // The cache borrows the workbook, which owns the formats. It must not be used once
    // workbook_close has freed them; save keeps it in a block that ends before the close.
    explicit FormatCache(lxw_workbook *workbook) : workbook_(workbook) {}

    // Returns null for a default format, which the library takes as no format. Otherwise it
    // returns the format made earlier for an equal XlsxFormat, or makes one and remembers it.
    lxw_format *get(const XlsxFormat &wanted)
    {
        if (wanted.isDefault()) {
            return nullptr;
        }
        for (const auto &entry : entries_) {
            if (entry.first == wanted) {
                return entry.second;
            }
        }
        lxw_format *format = workbook_add_format(workbook_);
        if (wanted.bold) {
            format_set_bold(format);
        }
        if (wanted.hasFontColor) {
            // The mask keeps the 24 colour bits, 0xRRGGBB, and drops anything above them.
            format_set_font_color(format, static_cast<lxw_color_t>(wanted.fontColor & 0xFFFFFFu));
        }
        if (wanted.fontSize > 0) {
            format_set_font_size(format, wanted.fontSize);
        }
        switch (wanted.hAlign) {
        case XlsxFormat::HAlign::Left:
            format_set_align(format, LXW_ALIGN_LEFT);
            break;
        case XlsxFormat::HAlign::Center:
            format_set_align(format, LXW_ALIGN_CENTER);
            break;
        case XlsxFormat::HAlign::Right:
            format_set_align(format, LXW_ALIGN_RIGHT);
            break;
        case XlsxFormat::HAlign::Default:
            break;
        }
        // The library keeps vertical and horizontal alignment apart although one function sets
        // both, so this call does not undo the one above.
        switch (wanted.vAlign) {
        case XlsxFormat::VAlign::Top:
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
            break;
        case XlsxFormat::VAlign::Center:
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case XlsxFormat::VAlign::Bottom:
            format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        case XlsxFormat::VAlign::Default:
            break;
        }
        entries_.emplace_back(wanted, format);
        return format;
    }

private:
    lxw_workbook *workbook_;
    std::vector<std::pair<XlsxFormat, lxw_format *>> entries_;
};

std::string libraryError(const char *what, lxw_error status)
{
    return std::string(what) + ": " + lxw_strerror(status);
}

// Tests 1-based positions against the library's sheet limits. Callers need the test before they
// subtract 1 and cast: row 0 would otherwise become a huge unsigned index.
bool inSheet(int row, int column)
{
    return row >= 1 && column >= 1 && row <= static_cast<int>(LXW_ROW_MAX) && column <= LXW_COL_MAX;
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

// Works in a fixed order: create a sibling file, fill and close the workbook, sync it, rename it
// over path. Each stage runs only while ok holds, so the first failure skips the rest and its
// reason is the one the caller gets. The target itself is not touched before the rename.
bool XlsxDocument::save(const std::string &path, std::string *error) const
{
    std::string ignored;
    // With a null error the reason goes to a local string, so the code below can set it without
    // testing the pointer.
    std::string &reason = error ? *error : ignored;
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    // The workbook is renamed over what is at path: a device, a FIFO or a folder there is never
    // replaced (a link counts as what it names).
    struct stat existing {};
    // A failing stat, as for a path that does not exist yet, is no obstacle here; the save goes
    // on.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        reason = path + " is not a regular file";
        return false;
    }
    // The temporary file sits in the target's folder because rename cannot move a file to another
    // file system.
    const std::string temporary = createSiblingFile(path, &reason);
    if (temporary.empty()) {
        return false;
    }

    bool ok = true;
    lxw_workbook *workbook = workbook_new(temporary.c_str());
    lxw_worksheet *sheet = workbook ? workbook_add_worksheet(workbook, nullptr) : nullptr;
    if (!workbook || !sheet) {
        reason = "cannot start the workbook";
        ok = false;
    }
    if (ok) {
        FormatCache formats(workbook);
        // Columns count from 1 here and from 0 in the library, so column 1 is passed as 0. An
        // entry outside the sheet gets an error status and fails the whole save instead of being
        // left out.
        for (auto it = columnWidths_.cbegin(); ok && it != columnWidths_.cend(); ++it) {
            const auto column = static_cast<lxw_col_t>(it->first - 1);
            const lxw_error status = it->first >= 1 && it->first <= LXW_COL_MAX
                                         ? worksheet_set_column(sheet, column, column, it->second, nullptr)
                                         : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("column width", status);
                ok = false;
            }
        }
        for (auto it = rows_.cbegin(); ok && it != rows_.cend(); ++it) {
            // worksheet_set_row takes height and format together, so a row with only a format
            // needs the default height, and a row with only a height passes a null format.
            const double height = it->second.height >= 0 ? it->second.height : LXW_DEF_ROW_HEIGHT;
            lxw_format *format = it->second.hasFormat ? formats.get(it->second.format) : nullptr;
            const lxw_error status =
                inSheet(it->first, 1) ? worksheet_set_row(sheet, static_cast<lxw_row_t>(it->first - 1), height, format)
                                      : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("row format", status);
                ok = false;
            }
        }
        for (auto it = cells_.cbegin(); ok && it != cells_.cend(); ++it) {
            const int row = it->first.first;
            const int column = it->first.second;
            const auto rowInfo = rows_.find(row);
            // The cell's own format comes first, then the format of its row, then the default.
            // This is how the titles smartWorkbook writes without a format become bold and dark
            // blue.
            const XlsxFormat format = it->second.hasFormat                                    ? it->second.format
                                      : (rowInfo != rows_.end() && rowInfo->second.hasFormat) ? rowInfo->second.format
                                                                                              : XlsxFormat();
            const lxw_error status =
                inSheet(row, column)
                    ? worksheet_write_string(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(column - 1),
                                             it->second.text.c_str(), formats.get(format))
                    : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("cell", status);
                ok = false;
            }
        }
        // Merges come after the cells because the library writes the merged text into the first
        // cell of the range, so that text replaces one written there before. Both corners must lie
        // in the sheet.
        for (std::size_t i = 0; ok && i < merges_.size(); ++i) {
            const Merge &m = merges_[i];
            const lxw_error status = inSheet(m.firstRow, m.firstColumn) && inSheet(m.lastRow, m.lastColumn)
                                         ? worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.firstRow - 1),
                                                                 static_cast<lxw_col_t>(m.firstColumn - 1),
                                                                 static_cast<lxw_row_t>(m.lastRow - 1),
                                                                 static_cast<lxw_col_t>(m.lastColumn - 1),
                                                                 m.text.c_str(), formats.get(m.format))
                                         : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("merged cells", status);
                ok = false;
            }
        }
    }
    if (workbook) {
        // Closing writes the file; it also frees the workbook after an earlier failure.
        const lxw_error status = workbook_close(workbook);
        // An error from closing is reported only if nothing failed before, so it does not hide the
        // first reason.
        if (ok && status != LXW_NO_ERROR) {
            reason = libraryError("cannot write the workbook", status);
            ok = false;
        }
    }
    if (ok) {
        // The sync has to come before the rename. Otherwise a power loss could leave the target's
        // name on a file whose contents never reached the disk.
        ok = syncFile(temporary, &reason);
    }
    // rename replaces the target in one step: another process opening path finds either the
    // earlier file or the complete new one.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = "cannot replace " + path + ": " + errnoText(errno);
        ok = false;
    }
    // Every failure after the temporary file was made ends here and removes it. After a successful
    // rename its name no longer exists, so nothing is left to delete.
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace core
