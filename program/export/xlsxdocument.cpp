// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/xlsxdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <xlsxwriter.h>

// Collects texts, formats, sizes and merged ranges in memory and turns them into a workbook in one
// pass when save runs. The setters store what they are given without checking it, so a row or
// column outside the sheet shows up as a failed save. Their order does not matter, since save has
// its own: column widths, rows, cells, merges. FormatCache turns each distinct format into a
// library format during that pass. The result goes to a temporary sibling, which is flushed to
// disk and then renamed to the target.
XlsxFormat XlsxFormat::title(HAlign hAlign)
{
    XlsxFormat format;
    format.bold = true;
    format.hasFontColor = true;
    format.fontColor = 0x000080; // Qt::darkBlue
    format.fontSize = 12;
    format.hAlign = hAlign;
    format.vAlign = VAlign::Center;
    return format;
}

bool XlsxFormat::isDefault() const
{
    return *this == XlsxFormat();
}

bool XlsxFormat::operator==(const XlsxFormat &other) const
{
    return bold == other.bold && hasFontColor == other.hasFontColor && fontColor == other.fontColor &&
           fontSize == other.fontSize && hAlign == other.hAlign && vAlign == other.vAlign;
}

void XlsxDocument::write(int row, int column, const QString &text)
{
    Cell &cell = cells_[qMakePair(row, column)];
    cell.text = text;
    // A format from an earlier write to this cell no longer counts; save falls back to the row's
    // format.
    cell.hasFormat = false;
}

void XlsxDocument::write(int row, int column, const QString &text, const XlsxFormat &format)
{
    Cell &cell = cells_[qMakePair(row, column)];
    cell.text = text;
    cell.hasFormat = true;
    cell.format = format;
}

// A new entry starts with height -1, which save turns into the default height, so format and
// height can be set in either order.
void XlsxDocument::setRowFormat(int row, const XlsxFormat &format)
{
    rows_[row].hasFormat = true;
    rows_[row].format = format;
}

void XlsxDocument::setRowHeight(int row, double height)
{
    rows_[row].height = height;
}

// Both ends are included: columns 2 to 4 store three entries. A first column past the last stores
// nothing.
void XlsxDocument::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    for (int column = firstColumn; column <= lastColumn; ++column) {
        columnWidths_[column] = width;
    }
}

void XlsxDocument::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString &text,
                              const XlsxFormat &format)
{
    merges_.append({firstRow, firstColumn, lastRow, lastColumn, text, format});
}

// Looks at written cells alone: a text given to mergeCells is not found here. value() gives an
// empty text for a missing cell without adding one.
QString XlsxDocument::cellText(int row, int column) const
{
    return cells_.value(qMakePair(row, column)).text;
}

double XlsxDocument::columnWidth(int column) const
{
    return columnWidths_.value(column, 0);
}

namespace {

// libxlsxwriter keeps its formats in the workbook; one per distinct XlsxFormat.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook *workbook) : workbook_(workbook) {}

    // Returns the library format for wanted, adding it on first use. nullptr stands for the
    // library's own default. The workbook owns the formats, so the pointers hold until
    // workbook_close.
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
            // Keeps the 24 colour bits: 0xFF000080 becomes 0x000080.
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
        // format_set_align tells vertical values from horizontal ones, so this second call adds to
        // the first instead of replacing it.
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
        entries_.append(qMakePair(wanted, format));
        return format;
    }

private:
    lxw_workbook *workbook_;
    QVector<QPair<XlsxFormat, lxw_format *>> entries_;
};

QString libraryError(const char *what, lxw_error status)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(status)));
}

// Numbers count from 1, so the library's row and column counts are themselves the last valid
// numbers. The check has to pass before the casts to the library's unsigned types: column 65537
// would otherwise become index 65536, which wraps to 0 in 16 bits, and the text would land in the
// first column.
bool inSheet(int row, int column)
{
    return row >= 1 && column >= 1 && row <= static_cast<int>(LXW_ROW_MAX) && column <= LXW_COL_MAX;
}

// A file name may hold this many bytes on the file systems the workbooks are written to.
constexpr int kNameMax = 255;

// The file name of target, cut so that ".", it and the 13 bytes of ".XXXXXXXX.tmp" fit in a
// file name; cut between characters, never inside one.
QString siblingStem(const QFileInfo &target)
{
    QByteArray name = QFile::encodeName(target.fileName());
    const int room = kNameMax - 1 - 13;
    if (name.size() > room) {
        // room is 255 - 1 - 13 = 241, and the byte at cut is the first one dropped. With a
        // three-byte character in bytes 240 to 242, byte 241 is a continuation byte, so cut moves
        // back to 240, the lead byte, and the whole character goes.
        int cut = room;
        // A UTF-8 continuation byte (10xxxxxx) belongs to the character before it.
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80) {
            --cut;
        }
        name.truncate(cut);
    }
    return QFile::decodeName(name);
}

// A new, empty file beside target with a name no one else uses; empty on failure.
QString createSiblingFile(const QString &target, QString *error)
{
    const QFileInfo info(target);
    // The target's own folder, because rename cannot move a file from one file system to another.
    const QString dir = info.absolutePath();
    const QString stem = siblingStem(info);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(dir, stem)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(name);
        // NewOnly fails if the name exists, so checking and creating are one step and two saves
        // cannot get the same file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return name;
        }
        // Another attempt helps only when the name was taken. A missing folder or a lack of rights
        // would fail again, so it is reported at once.
        if (file.error() != QFileDevice::OpenError || QFileInfo::exists(name) == false) {
            *error =
                QStringLiteral("cannot create a file in %1: %2").arg(QDir::toNativeSeparators(dir), file.errorString());
            return QString();
        }
    }
    *error = QStringLiteral("cannot create a file in %1").arg(QDir::toNativeSeparators(dir));
    return QString();
}

// Forces the data to the disk before save renames the file; otherwise a power cut could leave the
// target's name on a file whose contents never got there.
bool syncFile(const QString &path, QString *error)
{
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate the finished workbook.
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool XlsxDocument::save(const QString &path, QString *error) const
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    if (path.isEmpty()) {
        reason = QStringLiteral("no file name");
        return false;
    }
    // The workbook is renamed over what is at path: a device, a FIFO or a folder there is never
    // replaced (a link counts as what it names).
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        reason = QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QString temporary = createSiblingFile(path, &reason);
    if (temporary.isEmpty()) {
        return false;
    }
    const QByteArray temporaryName = QFile::encodeName(temporary);

    bool ok = true;
    lxw_workbook *workbook = workbook_new(temporaryName.constData());
    lxw_worksheet *sheet = workbook ? workbook_add_worksheet(workbook, nullptr) : nullptr;
    if (!workbook || !sheet) {
        reason = QStringLiteral("cannot start the workbook");
        ok = false;
    }
    if (ok) {
        FormatCache formats(workbook);
        // ok is part of each loop's condition, so the first error ends the work and its reason is
        // not overwritten.
        for (auto it = columnWidths_.cbegin(); ok && it != columnWidths_.cend(); ++it) {
            const auto column = static_cast<lxw_col_t>(it.key() - 1);
            // column is worked out before the range is checked, but it reaches the library only
            // when the key passes.
            const lxw_error status = it.key() >= 1 && it.key() <= LXW_COL_MAX
                                         ? worksheet_set_column(sheet, column, column, it.value(), nullptr)
                                         : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("column width", status);
                ok = false;
            }
        }
        for (auto it = rows_.cbegin(); ok && it != rows_.cend(); ++it) {
            // The library sets height and format in one call, so a row with just a format needs
            // the default height spelled out.
            const double height = it.value().height >= 0 ? it.value().height : LXW_DEF_ROW_HEIGHT;
            lxw_format *format = it.value().hasFormat ? formats.get(it.value().format) : nullptr;
            const lxw_error status =
                inSheet(it.key(), 1) ? worksheet_set_row(sheet, static_cast<lxw_row_t>(it.key() - 1), height, format)
                                     : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("row format", status);
                ok = false;
            }
        }
        for (auto it = cells_.cbegin(); ok && it != cells_.cend(); ++it) {
            const int row = it.key().first;
            const int column = it.key().second;
            const Row rowInfo = rows_.value(row);
            const XlsxFormat format =
                it.value().hasFormat ? it.value().format : (rowInfo.hasFormat ? rowInfo.format : XlsxFormat());
            const QByteArray text = it.value().text.toUtf8();
            // An empty text with a format still makes a formatted blank cell; without one the
            // library writes nothing.
            const lxw_error status =
                inSheet(row, column)
                    ? worksheet_write_string(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(column - 1),
                                             text.constData(), formats.get(format))
                    : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            if (status != LXW_NO_ERROR) {
                reason = libraryError("cell", status);
                ok = false;
            }
        }
        // Merges come after the cells, so a merge's text replaces one written to its first cell.
        for (int i = 0; ok && i < merges_.size(); ++i) {
            const Merge &m = merges_.at(i);
            const QByteArray text = m.text.toUtf8();
            const lxw_error status = inSheet(m.firstRow, m.firstColumn) && inSheet(m.lastRow, m.lastColumn)
                                         ? worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.firstRow - 1),
                                                                 static_cast<lxw_col_t>(m.firstColumn - 1),
                                                                 static_cast<lxw_row_t>(m.lastRow - 1),
                                                                 static_cast<lxw_col_t>(m.lastColumn - 1),
                                                                 text.constData(), formats.get(m.format))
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
        // After an earlier error the status of the close is ignored, so that the first reason
        // reaches the caller.
        if (ok && status != LXW_NO_ERROR) {
            reason = libraryError("cannot write the workbook", status);
            ok = false;
        }
    }
    if (ok) {
        ok = syncFile(temporary, &reason);
    }
    // std::rename replaces an existing target in one step; QFile::rename would refuse to.
    if (ok && std::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        reason = QStringLiteral("cannot replace %1: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    if (!ok) {
        QFile::remove(temporary);
    }
    return ok;
}
