#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a workbook with openpyxl and prints what the tests check as JSON: every non-empty cell with
its text and font, the merged ranges, the row heights and the column widths of the first sheet."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            color = cell.font.color.rgb if cell.font.color is not None and cell.font.color.type == "rgb" else None
            cells[cell.coordinate] = {
                "text": cell.value,
                "type": cell.data_type,
                "bold": bool(cell.font.b),
                "color": color,
                "size": cell.font.sz,
                "horizontal": cell.alignment.horizontal,
                "vertical": cell.alignment.vertical,
            }
    heights = {str(r): d.height for r, d in sheet.row_dimensions.items() if d.height is not None}
    widths = {}
    for dim in sheet.column_dimensions.values():
        if dim.width and dim.min:
            for c in range(dim.min, dim.max + 1):
                widths[get_column_letter(c)] = dim.width
    merged = sorted(str(r) for r in sheet.merged_cells.ranges)
    json.dump({"sheets": len(book.worksheets), "cells": cells, "merged": merged, "heights": heights,
               "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
