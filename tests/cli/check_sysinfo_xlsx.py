# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the workbook tarnwell-cli sysinfo --xlsx wrote against the JSON output of the same run
(arguments: the JSON output, the workbook)."""
import json
import sys

import openpyxl

with open(sys.argv[1], encoding="utf-8") as f:
    info = json.load(f)
sheet = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
text = {c.coordinate: c.value for row in sheet.iter_rows() for c in row if c.value is not None}

SECTIONS = {1: "Computer", 6: "Mainboard", 11: "Processor", 17: "Memory", 24: "BIOS", 29: "IDE Controller"}
for row, title in SECTIONS.items():
    cell = sheet.cell(row, 1)
    assert cell.value == title, (row, cell.value)
    assert cell.font.b and cell.font.color.rgb == "FF000080" and cell.font.sz == 12, row
    assert cell.alignment.horizontal == "center" and cell.alignment.vertical == "center", row
    assert sheet.row_dimensions[row].height == 50, row
assert sorted(str(r) for r in sheet.merged_cells.ranges) == sorted(f"A{r}:B{r}" for r in SECTIONS)
for letter in "AB":
    assert 30 <= sheet.column_dimensions[letter].width < 31, letter

assert text["A2"] == "Operating System" and text["A33"] == "Driver Provider", text

# The workbook keeps the values as the queries returned them; the JSON output trims line feeds.
VALUES = {"B2": ("computer", "os"), "B3": ("computer", "userName"), "B4": ("computer", "hostName"),
          "B7": ("board", "product"), "B8": ("board", "serial"), "B9": ("board", "version"),
          "B12": ("cpu", "version"), "B14": ("cpu", "frequency"),
          "B25": ("bios", "version"), "B26": ("bios", "releaseDate"), "B27": ("bios", "vendor")}
for coordinate, (section, key) in VALUES.items():
    expected = info[section][key]
    got = (text.get(coordinate) or "").rstrip("\n ")
    if any(ord(ch) > 0x7E for ch in got):
        continue  # the text output shows such bytes as '?'
    assert got == expected, (coordinate, got, expected)
print("sysinfo workbook matches the JSON output")
