// SPDX-License-Identifier: GPL-3.0-or-later
#include "smarttable.h"

#include <algorithm>
#include <cstdio>

#include "utf8_text.h"

namespace core {

// Builds the S.M.A.R.T. table as text cells and lays it out for the clipboard or a workbook.
// smartTableKind reduces the bus type to a table kind, and smartHeader and smartRowTexts both
// follow that kind, so header and rows agree in their columns. smartTable joins the two for a
// whole record. The clipboard and workbook functions take plain rows and do not depend on the
// kind.
SmartTableKind smartTableKind(int busType)
{
    switch (busType) {
    case BUS_SATA:
    case BUS_USB2SATA:
        return SmartTableKind::Sata;
    case BUS_NVME:
    case BUS_USB2NVME:
        return SmartTableKind::Nvme;
    default:
        return SmartTableKind::None;
    }
}

TextRow smartHeader(SmartTableKind kind)
{
    switch (kind) {
    case SmartTableKind::Sata:
        return {"ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data"};
    case SmartTableKind::Nvme:
        return {"ID", "Description", "RawValue"};
    case SmartTableKind::None:
        break;
    }
    return {};
}

namespace {

std::string flagText(uint8_t value)
{
    char text[8];
    // There is no zero padding: 10 gives "0xA" and 255 gives "0xFF", at most four characters and
    // the terminator.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string rawText(const uint8_t raw[6])
{
    std::string text;
    // The highest byte comes first, so the text reads as one hexadecimal number: raw bytes 10 27
    // 00 00 00 00 give "00 00 00 00 27 10 ", with a blank at the end.
    for (int i = 5; i >= 0; --i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned>(raw[i]));
        text += byte;
    }
    return text;
}

} // namespace

TextRow smartRowTexts(const SmartAttr &attr, SmartTableKind kind)
{
    if (kind == SmartTableKind::None) {
        return {};
    }
    char id[8];
    std::snprintf(id, sizeof id, "%02X", static_cast<unsigned>(attr.id));
    const std::string describe = utf8Field(attr.describe);
    if (kind == SmartTableKind::Nvme) {
        return {id, describe, rawText(attr.raw)};
    }
    // The order must match the SATA titles in smartHeader, since cells and titles are paired by
    // position alone.
    return {id,
            describe,
            flagText(attr.flagL),
            flagText(attr.flagH),
            flagText(attr.attribute),
            flagText(attr.worst),
            rawText(attr.raw)};
}

SmartTable smartTable(const SmartInfo &info, int busType)
{
    const SmartTableKind kind = smartTableKind(busType);
    SmartTable table;
    table.header = smartHeader(kind);
    if (kind == SmartTableKind::None) {
        return table;
    }
    const int count = std::clamp(static_cast<int>(info.attrCount), 0, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        table.rows.push_back(smartRowTexts(info.attrs[i], kind));
    }
    return table;
}

std::string smartTableText(const std::vector<TextRow> &rows)
{
    std::string text;
    for (const TextRow &row : rows) {
        for (const std::string &cell : row) {
            text += cell;
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

std::string smartSelectionText(const TextRow &cells, int columnCount)
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        text += cells[i];
        text += ' ';
        // With columnCount 3 and five cells, the line feed follows the third cell only and the
        // short last row gets none. A count of 0 or less gives a single line and keeps the modulo
        // from dividing by zero.
        if (columnCount > 0 && (i + 1) % static_cast<std::size_t>(columnCount) == 0) {
            text += '\n';
        }
    }
    return text;
}

XlsxDocument smartWorkbook(const TextRow &header, const std::vector<TextRow> &rows, const TextRow &driveRow)
{
    XlsxDocument document;
    // The table rows are placed relative to headerRow, so a drive row moves the whole table down
    // by one.
    const int headerRow = driveRow.empty() ? 1 : 2;
    if (!driveRow.empty()) {
        XlsxFormat label;
        label.bold = true;
        for (std::size_t c = 0; c < driveRow.size(); ++c) {
            // Even indexes hold the labels and odd ones their values, so only the labels get the
            // bold format.
            document.write(1, static_cast<int>(c) + 1, driveRow[c], c % 2 == 0 ? label : XlsxFormat());
        }
    }
    const XlsxFormat title = XlsxFormat::title(XlsxFormat::HAlign::Left);
    document.setRowFormat(headerRow, title);
    document.setRowHeight(headerRow, 50);
    document.setColumnWidth(1, 8, 15);
    // This has to follow the width for columns 1 to 8, because the later width for a column
    // replaces the earlier one.
    document.setColumnWidth(2, 2, 50);
    document.setColumnWidth(9, 9, 30);
    for (std::size_t c = 0; c < header.size(); ++c) {
        // Written without a format, so the title format set on the row applies.
        document.write(headerRow, static_cast<int>(c) + 1, header[c]);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            document.write(headerRow + static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c], XlsxFormat());
        }
    }
    return document;
}

} // namespace core
