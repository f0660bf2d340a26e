/* SPDX-License-Identifier: GPL-3.0-or-later */
// The S.M.A.R.T. attribute table as texts (UTF-8): the header and cells the program's page shows,
// the text it puts on the clipboard, and the Excel workbook it exports. tarnwell-cli writes the
// same workbook through these functions.
#pragma once

#include <string>
#include <vector>

#include "ostraAPI.h"
#include "smart_values.h"
#include "ui_language.h"
#include "xlsxdocument.h"

namespace core {

using TextRow = std::vector<std::string>;

enum class SmartTableKind { None, Sata, Nvme };

struct SmartTable {
    TextRow header;
    std::vector<TextRow> rows;
};

// Bus types 1 and 2 give the SATA table, 3 and 4 the NVMe table, anything else none.
SmartTableKind smartTableKind(int busType);
TextRow smartHeader(SmartTableKind kind);
// How the rows are written. The defaults are the workbook's layout: identifiers in hexadecimal, the
// current and worst values as "0x64".
struct SmartRowStyle {
    bool decimal = false; // identifiers, current and worst values in decimal ("9", "100")
};

// The cell texts of one attribute row (7 for SATA, 3 for NVMe, none for None).
TextRow smartRowTexts(const SmartAttr &attr, SmartTableKind kind, const SmartRowStyle &style = {});
// The header and the first attrCount rows (attrCount limited to the rows the record holds).
SmartTable smartTable(const SmartInfo &info, int busType, const SmartRowStyle &style = {});

// The table as the page shows it and both exports write it: the table's own columns, then the
// value in decimal with its unit and, for SATA, the threshold the drive reported ("10 ⚠" where the
// value is at or below it).
struct SmartValueTable {
    TextRow header; // as given: the table's own columns, then the value columns
    std::vector<TextRow> rows;
    std::size_t baseColumns = 0;    // the table's own columns, before the value columns
    std::vector<SmartValue> values; // per row, as smartValues gives them
};

extern const char kSmartThresholdMark[]; // "⚠"

// The value with its unit ("26,000", "35 ℃", "1,024,000 B"), groupSeparator between groups of
// three digits; empty when the attribute reports nothing.
std::string smartValueText(const SmartValue &value, const std::string &groupSeparator);
// header: the whole header in the caller's language (the page's translations, or
// smartExportHeader); none for a bus without a table. thresholds: the drive's READ THRESHOLDS
// data, or null when it was not read. rawTexts: per SATA row the raw value as the drive's read
// prints it ("38 (Min/Max 20/45)"), which then stands in the value column instead of the decimal;
// rows past its end keep the decimal.
SmartValueTable smartValueTable(const SmartInfo &info, int busType, const unsigned char *thresholds,
                                const std::string &groupSeparator, const TextRow &header,
                                const SmartRowStyle &style = {}, const std::vector<std::string> &rawTexts = {});

// The texts an export needs when it is written without the program's translations: the whole
// header (the table's and the value columns) and the drive row's labels (model, serial number,
// firmware, date) in a language.
TextRow smartExportHeader(SmartTableKind kind, UiLanguage language);
TextRow smartDriveRow(const std::string &model, const std::string &serial, const std::string &firmware,
                      const std::string &date, UiLanguage language);

// The whole table for the clipboard: every cell followed by a blank, every row by a line feed.
std::string smartTableText(const std::vector<TextRow> &rows);
// Selected cells in the order given: each followed by a blank, a line feed after every
// columnCount-th cell.
std::string smartSelectionText(const TextRow &cells, int columnCount);

// The exported workbook: the header in row 1 (12-point bold dark blue, left, vertically centred,
// 50 high), the table rows from row 2; columns 15 wide, the second 50 and the ninth 30. With a
// drive row (label and value pairs: model, serial number, firmware, date), that row comes first,
// its labels bold, and the header and the table rows move down by one.
XlsxDocument smartWorkbook(const TextRow &header, const std::vector<TextRow> &rows, const TextRow &driveRow = {});

} // namespace core
