// SPDX-License-Identifier: GPL-3.0-or-later
#include "smarttable.h"

#include <algorithm>
#include <cstdio>

#include "utf8_text.h"

namespace core {

// A drive behind a USB bridge gets the same table as one attached directly. The bus groups have to
// match those in smartValues, since smartValueTable pairs the rows of both.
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

// The order and number of these columns have to match the cells smartRowTexts returns for the same
// kind. The empty header for None is what smartValueTable tests to stop early.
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

// Hexadecimal without padding, so 5 gives "0x5" and 255 gives "0xFF". It also serves the
// normalised values when the style is not decimal.
std::string flagText(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string rawText(const uint8_t raw[6])
{
    std::string text;
    // Runs from the last byte to the first, so the least significant byte of a little-endian value
    // ends up on the right: a first byte of 2Ah with the rest zero gives "00 00 00 00 00 2A ",
    // trailing space included.
    for (int i = 5; i >= 0; --i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned>(raw[i]));
        text += byte;
    }
    return text;
}

} // namespace

TextRow smartRowTexts(const SmartAttr &attr, SmartTableKind kind, const SmartRowStyle &style)
{
    if (kind == SmartTableKind::None) {
        return {};
    }
    char id[8];
    // Identifier 194 reads "194" in the decimal style and "C2" otherwise.
    std::snprintf(id, sizeof id, style.decimal ? "%u" : "%02X", static_cast<unsigned>(attr.id));
    const std::string describe = utf8Field(attr.describe);
    if (kind == SmartTableKind::Nvme) {
        return {id, describe, rawText(attr.raw)};
    }
    // The style changes the identifier and these two normalised values, while the flags and raw
    // bytes stay hexadecimal in both styles.
    const auto normalized = [&style](uint8_t value) { return style.decimal ? std::to_string(value) : flagText(value); };
    return {id,
            describe,
            flagText(attr.flagL),
            flagText(attr.flagH),
            normalized(attr.attribute),
            normalized(attr.worst),
            rawText(attr.raw)};
}

SmartTable smartTable(const SmartInfo &info, int busType, const SmartRowStyle &style)
{
    const SmartTableKind kind = smartTableKind(busType);
    SmartTable table;
    table.header = smartHeader(kind);
    if (kind == SmartTableKind::None) {
        return table;
    }
    // The count comes from the record, so it is limited to the array's size before it is used as
    // an index; a negative count gives a header with no rows.
    const int count = std::clamp(static_cast<int>(info.attrCount), 0, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        table.rows.push_back(smartRowTexts(info.attrs[i], kind, style));
    }
    return table;
}

const char kSmartThresholdMark[] = "\u26A0";

std::string smartValueText(const SmartValue &value, const std::string &groupSeparator)
{
    if (!value.known) {
        return std::string();
    }
    std::string digits = value.decimal;
    std::string text;
    // The sign is taken off before grouping. Left in, it would count as a digit, and "-100" would
    // become "-,100" with a comma as separator.
    if (!digits.empty() && digits.front() == '-') {
        text = "-";
        digits.erase(0, 1);
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: "1234567"
        // breaks before the 2 and the 5, giving "1,234,567". The test on i keeps one from leading
        // the number, and an empty separator turns grouping off.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += groupSeparator;
        }
        text += digits[i];
    }
    switch (value.unit) {
    case SmartUnit::Celsius:
        return text + " \u2103";
    case SmartUnit::Bytes:
        return text + " B";
    case SmartUnit::None:
        break;
    }
    return text;
}

SmartValueTable smartValueTable(const SmartInfo &info, int busType, const unsigned char *thresholds,
                                const std::string &groupSeparator, const TextRow &header, const SmartRowStyle &style,
                                const std::vector<std::string> &rawTexts)
{
    const SmartTable table = smartTable(info, busType, style);
    const bool sata = smartTableKind(busType) == SmartTableKind::Sata;
    SmartValueTable result;
    // Counts the columns that come before the appended value and threshold, 7 for SATA and 3 for
    // NVMe. It is taken from the built-in header, not the caller's.
    result.baseColumns = table.header.size();
    if (table.header.empty()) {
        return result;
    }
    result.header = header;
    result.values = smartValues(info, busType, thresholds);
    // Both lists are built from the same clamped count; the resize guarantees that each row has a
    // value at its index in the loop below.
    result.values.resize(table.rows.size());
    result.rows = table.rows;
    for (std::size_t r = 0; r < result.rows.size(); ++r) {
        const SmartValue &value = result.values[r];
        // A caller's text replaces the formatted value for as many SATA rows as rawTexts covers,
        // and later rows fall back to the number. The entry in result.values is unchanged either
        // way.
        if (sata && r < rawTexts.size()) {
            result.rows[r].push_back(rawTexts[r]);
        } else {
            result.rows[r].push_back(smartValueText(value, groupSeparator));
        }
        if (sata) {
            // A SATA row without a threshold still gets an empty cell, so that all rows keep the
            // same width. A threshold of 10 that has been reached reads "10" followed by the mark.
            std::string threshold = value.hasThreshold ? std::to_string(value.threshold) : std::string();
            if (value.atOrBelowThreshold) {
                threshold += std::string(" ") + kSmartThresholdMark;
            }
            result.rows[r].push_back(threshold);
        }
    }
    return result;
}

namespace {

// Chinese, Korean, English: the program's translations of the same texts.
struct Label {
    // Subscripted with languageIndex, so the three texts must keep the order of the numbers it
    // returns.
    const char *text[3];
};

// One label for each column of smartHeader, in the same order; smartExportHeader appends the value
// and threshold labels itself.
const Label kSataHeader[] = {
    {{"ID", "ID", "ID"}},
    {{"描述", "설명", "Description"}},
    {{"标志(低)", "플래그(하위)", "FlagL"}},
    {{"标志(高)", "플래그(상위)", "FlagH"}},
    {{"当前值", "현재값", "Attribute"}},
    {{"最差值", "최저값", "Worst"}},
    {{"原始数据", "원시 데이터", "Raw Attribute Data"}},
};
const Label kNvmeHeader[] = {
    {{"ID", "ID", "ID"}},
    {{"描述", "설명", "Description"}},
    {{"原始值", "원시 값", "RawValue"}},
};
const Label kValue = {{"数值", "값", "Value"}};
const Label kThreshold = {{"阈值", "임계값", "Threshold"}};
// smartDriveRow picks these by position, so reordering them would put labels beside the wrong
// values.
const Label kDriveLabels[] = {
    {{"型号", "모델", "Model"}},
    {{"序列号", "일련 번호", "Serial number"}},
    {{"固件版本", "펌웨어 버전", "Firmware version"}},
    {{"日期", "날짜", "Date"}},
};

} // namespace

TextRow smartExportHeader(SmartTableKind kind, UiLanguage language)
{
    const auto l = static_cast<std::size_t>(languageIndex(language));
    TextRow header;
    if (kind == SmartTableKind::Sata) {
        for (const Label &label : kSataHeader) {
            header.push_back(label.text[l]);
        }
    } else if (kind == SmartTableKind::Nvme) {
        for (const Label &label : kNvmeHeader) {
            header.push_back(label.text[l]);
        }
    }
    // With the appended labels SATA has 9 columns and NVMe 4, the same widths as the rows of
    // smartValueTable. None yields an empty header.
    if (kind != SmartTableKind::None) {
        header.push_back(kValue.text[l]);
    }
    if (kind == SmartTableKind::Sata) {
        header.push_back(kThreshold.text[l]);
    }
    return header;
}

TextRow smartDriveRow(const std::string &model, const std::string &serial, const std::string &firmware,
                      const std::string &date, UiLanguage language)
{
    const auto l = static_cast<std::size_t>(languageIndex(language));
    // Labels and values alternate, starting with a label. smartWorkbook relies on this when it
    // sets every other cell in bold.
    return {kDriveLabels[0].text[l], model,    kDriveLabels[1].text[l], serial,
            kDriveLabels[2].text[l], firmware, kDriveLabels[3].text[l], date};
}

std::string smartTableText(const std::vector<TextRow> &rows)
{
    std::string text;
    for (const TextRow &row : rows) {
        for (const std::string &cell : row) {
            text += cell;
            // A space follows every cell, the last one in a row too.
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
        // The cells arrive as one flat list, and a line ends after each full row: 7 cells in 3
        // columns break after the third and sixth, and the seventh gets no line end. A columnCount
        // of 0 or less keeps everything on one line.
        if (columnCount > 0 && (i + 1) % static_cast<std::size_t>(columnCount) == 0) {
            text += '\n';
        }
    }
    return text;
}

XlsxDocument smartWorkbook(const TextRow &header, const std::vector<TextRow> &rows, const TextRow &driveRow)
{
    XlsxDocument document;
    // Sheet rows and columns count from 1. A drive row takes row 1 and pushes the header to row 2;
    // without it the header moves up, leaving no gap.
    const int headerRow = driveRow.empty() ? 1 : 2;
    if (!driveRow.empty()) {
        XlsxFormat label;
        label.bold = true;
        for (std::size_t c = 0; c < driveRow.size(); ++c) {
            document.write(1, static_cast<int>(c) + 1, driveRow[c], c % 2 == 0 ? label : XlsxFormat());
        }
    }
    const XlsxFormat title = XlsxFormat::title(XlsxFormat::HAlign::Left);
    document.setRowFormat(headerRow, title);
    document.setRowHeight(headerRow, 50);
    document.setColumnWidth(1, 8, 15);
    // Column 2 lies within the range set just before, so its larger width has to be set
    // afterwards.
    document.setColumnWidth(2, 2, 50);
    document.setColumnWidth(9, 9, 30);
    for (std::size_t c = 0; c < header.size(); ++c) {
        document.write(headerRow, static_cast<int>(c) + 1, header[c]);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Data starts directly below the header: the first row lands on sheet row 3 with a
            // drive row and on row 2 without.
            document.write(headerRow + static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c], XlsxFormat());
        }
    }
    return document;
}

} // namespace core
