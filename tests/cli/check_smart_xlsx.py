# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the workbooks tarnwell-cli smart --xlsx wrote against the JSON tables of the same drives
(argument: the folder of outputs)."""
import json
import sys

import openpyxl

folder = sys.argv[1]
SATA_HEADER = ["ID", "Description", "FlagL", "FlagH", "Attribute", "Worst", "Raw Attribute Data"]
NVME_HEADER = ["ID", "Description", "RawValue"]


def raw_text(raw):
    return "".join(raw[i:i + 2] + " " for i in range(0, 12, 2))


def check(json_name, book_name, header):
    with open(f"{folder}/{json_name}.out", encoding="utf-8") as f:
        attrs = json.load(f)["attributes"]
    assert attrs, json_name
    sheet = openpyxl.load_workbook(f"{folder}/books/{book_name}").worksheets[0]
    rows = [[c.value for c in row] for row in sheet.iter_rows()]
    assert rows[0] == header, rows[0]
    for cell in sheet[1]:
        assert cell.font.b and cell.font.color.rgb == "FF000080" and cell.font.sz == 12, cell
    assert sheet.row_dimensions[1].height == 50
    for letter, width in (("A", 15), ("B", 50), ("H", 15), ("I", 30)):
        assert width <= sheet.column_dimensions[letter].width < width + 1, letter
    assert len(rows) == len(attrs) + 1, (len(rows), len(attrs))
    for row, a in zip(rows[1:], attrs):
        expected = ["%02X" % a["id"], a["description"]]
        if header == SATA_HEADER:
            expected += ["0x%X" % (a["flags"] & 0xFF), "0x%X" % (a["flags"] >> 8), "0x%X" % a["value"],
                         "0x%X" % a["worst"]]
        expected.append(raw_text(a["raw"]))
        assert row == expected, (row, expected)


check("sata-json", "sata.xlsx", SATA_HEADER)
check("nvme-json", "nvme.xlsx", NVME_HEADER)
print("workbooks match the tables")
