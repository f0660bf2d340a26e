/* SPDX-License-Identifier: GPL-3.0-or-later */
// A workbook of one sheet, described in memory and written with libxlsxwriter. Rows and columns
// count from 1, as a spreadsheet shows them; texts are UTF-8, bytes that are not are kept as
// U+FFFD. Saving is atomic: the workbook is written to a new file beside the target and renamed
// over it, so that a failed save leaves no partial file and keeps any earlier file of that name as
// it was. The Windows build describes workbooks but refuses to save them (it has no libxlsxwriter).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace core {

struct XlsxFormat {
    enum class HAlign { Default, Left, Center, Right };
    enum class VAlign { Default, Top, Center, Bottom };

    bool bold = false;
    bool hasFontColor = false;
    uint32_t fontColor = 0; // 0xRRGGBB
    double fontSize = 0;    // points; 0 keeps the default
    HAlign hAlign = HAlign::Default;
    VAlign vAlign = VAlign::Default;

    // The title rows of the program's workbooks: 12-point bold dark blue, vertically centred.
    static XlsxFormat title(HAlign hAlign);

    bool isDefault() const;
    bool operator==(const XlsxFormat &other) const;
};

class XlsxDocument {
public:
    // A text cell; without a format of its own it takes its row's format.
    void write(int row, int column, const std::string &text);
    void write(int row, int column, const std::string &text, const XlsxFormat &format);
    void setRowFormat(int row, const XlsxFormat &format);
    void setRowHeight(int row, double height);
    // A later width for a column replaces an earlier one.
    void setColumnWidth(int firstColumn, int lastColumn, double width);
    // One text across the cells of the range.
    void mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn, const std::string &text,
                    const XlsxFormat &format = XlsxFormat());

    std::string cellText(int row, int column) const;
    double columnWidth(int column) const; // 0 when not set
    bool isEmpty() const { return cells_.empty() && merges_.empty(); }

    // Writes the workbook to path (a file name in the system's encoding). On failure returns false
    // with the reason in *error and leaves the file system as it was.
    bool save(const std::string &path, std::string *error) const;

    struct Cell {
        std::string text;
        bool hasFormat = false;
        XlsxFormat format;
    };
    struct Row {
        bool hasFormat = false;
        XlsxFormat format;
        double height = -1; // < 0: default height
    };
    struct Merge {
        int firstRow, firstColumn, lastRow, lastColumn;
        std::string text;
        XlsxFormat format;
    };

    const std::map<std::pair<int, int>, Cell> &cells() const { return cells_; }
    const std::map<int, Row> &rows() const { return rows_; }
    const std::map<int, double> &columnWidths() const { return columnWidths_; }
    const std::vector<Merge> &merges() const { return merges_; }

private:
    std::map<std::pair<int, int>, Cell> cells_;
    std::map<int, Row> rows_;
    std::map<int, double> columnWidths_;
    std::vector<Merge> merges_;
};

} // namespace core
