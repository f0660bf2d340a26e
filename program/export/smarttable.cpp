// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/smarttable.h"

#include <QtGlobal>

// Turns a drive's SMART attributes into a table of texts, and such a table into plain text or a
// workbook. The bus type picks the table kind, and the kind fixes both the header and the cells of
// a row, so smartHeader and smartRowTexts must keep the same columns in the same order. The text
// and workbook functions work on finished strings and do not depend on the kind.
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

QStringList smartHeader(SmartTableKind kind)
{
    switch (kind) {
    case SmartTableKind::Sata:
        return {QStringLiteral("ID"),
                QStringLiteral("Description"),
                QStringLiteral("FlagL"),
                QStringLiteral("FlagH"),
                QStringLiteral("Attribute"),
                QStringLiteral("Worst"),
                QStringLiteral("Raw Attribute Data")};
    case SmartTableKind::Nvme:
        return {QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("RawValue")};
    case SmartTableKind::None:
        break;
    }
    return {};
}

namespace {

QString flagText(uint8_t value)
{
    // Unpadded, unlike the ID and the raw bytes: 5 becomes 0x5 and 31 becomes 0x1F. The prefix
    // stays outside toUpper to keep its small x.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

QString rawText(const uint8_t raw[6])
{
    QString text;
    // Highest index first: the raw bytes 10 27 00 00 00 00 read as "00 00 00 00 27 10 ", with a
    // blank after the last byte too.
    for (int i = 5; i >= 0; --i) {
        text += QStringLiteral("%1 ").arg(raw[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

} // namespace

QStringList smartRowTexts(const SmartAttr &attr, SmartTableKind kind)
{
    if (kind == SmartTableKind::None) {
        return {};
    }
    const QString id = QStringLiteral("%1").arg(attr.id, 2, 16, QLatin1Char('0')).toUpper();
    const QString describe =
        QString::fromUtf8(attr.describe, static_cast<int>(qstrnlen(attr.describe, sizeof attr.describe)));
    if (kind == SmartTableKind::Nvme) {
        return {id, describe, rawText(attr.raw)};
    }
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
    // A reported count below zero or above the maximum is clamped before it bounds the loop.
    const int count = qBound(0, info.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        table.rows.append(smartRowTexts(info.attrs[i], kind));
    }
    return table;
}

QString smartTableText(const QVector<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            text += cell + QLatin1Char(' ');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString smartSelectionText(const QStringList &cells, int columnCount)
{
    QString text;
    for (int i = 0; i < cells.size(); ++i) {
        text += cells.at(i) + QLatin1Char(' ');
        // With three columns a break follows cells 3, 6 and so on; an incomplete last row gets
        // none. The first test also prevents a remainder by zero.
        if (columnCount > 0 && (i + 1) % columnCount == 0) {
            text += QLatin1Char('\n');
        }
    }
    return text;
}

XlsxDocument smartWorkbook(const QStringList &header, const QVector<QStringList> &rows, const QStringList &driveRow)
{
    XlsxDocument document;
    const int headerRow = driveRow.isEmpty() ? 1 : 2;
    if (!driveRow.isEmpty()) {
        XlsxFormat label;
        label.bold = true;
        for (int c = 0; c < driveRow.size(); ++c) {
            // Drive cells alternate between name and value, and the names, at even indexes, are
            // bold.
            document.write(1, c + 1, driveRow.at(c), c % 2 == 0 ? label : XlsxFormat());
        }
    }
    const XlsxFormat title = XlsxFormat::title(XlsxFormat::HAlign::Left);
    document.setRowFormat(headerRow, title);
    document.setRowHeight(headerRow, 50);
    document.setColumnWidth(1, 8, 15);
    // Column 2 lies within the range above, so its own width is set after it.
    document.setColumnWidth(2, 2, 50);
    document.setColumnWidth(9, 9, 30);
    for (int c = 0; c < header.size(); ++c) {
        document.write(headerRow, c + 1, header.at(c));
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // Data starts right below the header: in row 2 without a drive row, in row 3 with one.
            document.write(headerRow + r + 1, c + 1, rows.at(r).at(c), XlsxFormat());
        }
    }
    return document;
}
