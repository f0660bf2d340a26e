/* SPDX-License-Identifier: GPL-3.0-or-later */
// A workbook of one sheet, described in memory and written with libxlsxwriter. Rows and columns
// count from 1, as a spreadsheet shows them. Saving is atomic: the workbook is written to a new
// file beside the target and renamed over it, so that a failed save leaves no partial file and
// keeps any earlier file of that name as it was.
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

struct XlsxFormat {
    enum class HAlign { Default, Left, Center, Right };
    enum class VAlign { Default, Top, Center, Bottom };

    bool bold = false;
    bool hasFontColor = false;
    quint32 fontColor = 0; // 0xRRGGBB
    double fontSize = 0;   // points; 0 keeps the default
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
    void write(int row, int column, const QString &text);
    void write(int row, int column, const QString &text, const XlsxFormat &format);
    void setRowFormat(int row, const XlsxFormat &format);
    void setRowHeight(int row, double height);
    // A later width for a column replaces an earlier one.
    void setColumnWidth(int firstColumn, int lastColumn, double width);
    // One text across the cells of the range.
    void mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString &text,
                    const XlsxFormat &format = XlsxFormat());

    QString cellText(int row, int column) const;
    double columnWidth(int column) const; // 0 when not set
    bool isEmpty() const { return cells_.isEmpty() && merges_.isEmpty(); }

    // Writes the workbook to path. On failure returns false with the reason in *error and leaves
    // the file system as it was.
    bool save(const QString &path, QString *error) const;

private:
    struct Cell {
        QString text;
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
        QString text;
        XlsxFormat format;
    };

    QMap<QPair<int, int>, Cell> cells_;
    QMap<int, Row> rows_;
    QMap<int, double> columnWidths_;
    QVector<Merge> merges_;
};
