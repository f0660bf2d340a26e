# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the workbooks tarnwell-cli smart --xlsx wrote against the JSON tables of the same drives
(argument: the folder of outputs): the drive row, the header, the table's own cells, the decimal
value and, for SATA, the threshold with its mark, as the program's export writes them."""
import datetime
import json
import re
import sys

import openpyxl

folder = sys.argv[1]
SATA_HEADER = ["ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data"]
NVME_HEADER = ["ID", "Description", "RawValue"]
KOREAN_SATA_HEADER = ["ID", "설명", "플래그(하위)", "플래그(상위)", "현재값", "최저값", "원시 데이터", "값", "임계값"]
MARK = "\u26a0"


def grouped(number):
    return f"{number:,}"


def value_text(a, sata):
    """The decimal value column as the page shows it, for the rows whose value is the raw value."""
    if sata:
        return grouped(a["rawValue"]) + (" \u2103" if a["description"].endswith("Temperature") else "")
    if a["description"] == "Composite Temperature" or a["description"].startswith("Temperature Sensor"):
        return None if a["rawValue"] == 0 else grouped(a["rawValue"] - 273) + " \u2103"
    if a["description"].startswith("Data Units"):
        return grouped(a["rawValue"] * 512000) + " B"
    return grouped(a["rawValue"])


def raw_text(raw):
    return "".join(raw[i:i + 2] + " " for i in range(0, 12, 2))


def check(json_name, book_name, header, full_header=None):
    with open(f"{folder}/{json_name}.out", encoding="utf-8") as f:
        drive = json.load(f)
    attrs = drive["attributes"]
    assert attrs, json_name
    sata = header == SATA_HEADER
    full_header = full_header or header + (["Value", "Threshold"] if sata else ["Value"])
    sheet = openpyxl.load_workbook(f"{folder}/books/{book_name}").worksheets[0]
    rows = [[c.value for c in row] for row in sheet.iter_rows()]
    width = len(full_header)
    rows = [row[:width] + [c for c in row[width:] if c is not None] for row in rows]
    drive_row = ["Model", drive["model"], "Serial number", drive["serial"], "Firmware version", drive["firmware"],
                 "Date", datetime.date.today().isoformat()]
    if full_header[1] == "Description":
        assert rows[0][:8] == drive_row, rows[0]
    assert [cell.font.b for cell in sheet[1]][:8:2] == [True] * 4, "the drive row's labels are bold"
    assert rows[1] == full_header, rows[1]
    for cell in sheet[2][:len(full_header)]:
        assert cell.font.b and cell.font.color.rgb == "FF000080" and cell.font.sz == 12, cell
    assert sheet.row_dimensions[2].height == 50
    for letter, width in (("A", 15), ("B", 50), ("H", 15), ("I", 30)):
        assert width <= sheet.column_dimensions[letter].width < width + 1, letter
    assert len(rows) == len(attrs) + 2, (len(rows), len(attrs))
    marks = 0
    for row, a in zip(rows[2:], attrs):
        expected = ["%02X" % a["id"], a["description"]]
        if sata:
            expected += ["0x%X" % (a["flags"] & 0xFF), "0x%X" % (a["flags"] >> 8), "0x%X" % a["value"],
                         "0x%X" % a["worst"]]
        expected.append(raw_text(a["raw"]))
        expected.append(value_text(a, sata))
        if sata:
            threshold = row[-1] or ""
            match = re.fullmatch(r"(\d+)( " + MARK + ")?", threshold)
            assert threshold == "" or match, threshold
            if match:
                t = int(match.group(1))
                assert bool(match.group(2)) == (t != 0 and a["value"] <= t), (a, threshold)
                marks += bool(match.group(2))
            expected.append(row[-1])
        assert row == expected, (row, expected)
    return marks


def check_not_utf8_identify():
    """The drive whose model and serial hold FFh 9Bh: U+FFFD for each byte, the table after them."""
    sheet = openpyxl.load_workbook(f"{folder}/books/bad-identify.xlsx").worksheets[0]
    rows = [[c.value for c in row] for row in sheet.iter_rows()]
    assert rows[0][:6] == ["Model", "Model \ufffd\ufffd bad", "Serial number", "SN\ufffd\ufffdX1",
                           "Firmware version", "FW1"], rows[0]
    assert rows[1][:len(SATA_HEADER)] == SATA_HEADER, rows[1]
    assert len(rows) > 2, "the table"


check_not_utf8_identify()
check("sata-json", "sata.xlsx", SATA_HEADER)
check("nvme-json", "nvme.xlsx", NVME_HEADER)
check("sata-json", "sata-korean.xlsx", SATA_HEADER, KOREAN_SATA_HEADER)
print("workbooks match the tables")
