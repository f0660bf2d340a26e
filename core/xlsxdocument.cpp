// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsxdocument.h"

#include "utf8_text.h"

namespace core {

namespace {

// Every text a workbook holds passes here: bytes that are not UTF-8 (a damaged drive's identify
// strings) would make the sheet's XML malformed, so they become U+FFFD; the text ends at a NUL, as
// the writer's C strings do.
std::string workbookText(const std::string &text)
{
    return utf8Field(text.data(), text.size());
}

} // namespace

// Holds the description of a sheet in memory: cells, rows and column widths in maps ordered by
// their 1-based numbers, and merged ranges in a list. The setters store what they are given
// without checking ranges.
XlsxFormat XlsxFormat::title(HAlign hAlign)
{
    XlsxFormat format;
    format.bold = true;
    format.hasFontColor = true;
    format.fontColor = 0x000080; // dark blue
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
    // The colour is compared even when hasFontColor is false, so two formats that differ only in
    // an unused colour are not equal.
    return bold == other.bold && hasFontColor == other.hasFontColor && fontColor == other.fontColor &&
           fontSize == other.fontSize && hAlign == other.hAlign && vAlign == other.vAlign;
}

void XlsxDocument::write(int row, int column, const std::string &text)
{
    Cell &cell = cells_[{row, column}];
    cell.text = workbookText(text);
    cell.hasFormat = false;
}

void XlsxDocument::write(int row, int column, const std::string &text, const XlsxFormat &format)
{
    Cell &cell = cells_[{row, column}];
    cell.text = workbookText(text);
    cell.hasFormat = true;
    cell.format = format;
}

void XlsxDocument::setRowFormat(int row, const XlsxFormat &format)
{
    rows_[row].hasFormat = true;
    rows_[row].format = format;
}

void XlsxDocument::setRowHeight(int row, double height)
{
    // Height and format are set independently, so the two row setters can be called in either
    // order.
    rows_[row].height = height;
}

void XlsxDocument::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    for (int column = firstColumn; column <= lastColumn; ++column) {
        columnWidths_[column] = width;
    }
}

void XlsxDocument::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn, const std::string &text,
                              const XlsxFormat &format)
{
    merges_.push_back({firstRow, firstColumn, lastRow, lastColumn, workbookText(text), format});
}

std::string XlsxDocument::cellText(int row, int column) const
{
    const auto it = cells_.find({row, column});
    return it == cells_.end() ? std::string() : it->second.text;
}

double XlsxDocument::columnWidth(int column) const
{
    const auto it = columnWidths_.find(column);
    return it == columnWidths_.end() ? 0 : it->second;
}

} // namespace core
