/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The workbook writer module: a TarnwellXlsxWorkbook written with libxlsxwriter. */
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include "xlsx_module.h"

/* Turns a plain C description of one sheet into an xlsx file through libxlsxwriter. The exported
   function creates the workbook and its formats, hands them on in a Sheet, and closes the
   workbook, which is when the file is written. Positions arrive counted from 1 and are checked
   against the sheet's limits before being lowered by 1 for the library. The first failure leaves
   its text in the caller's error buffer and stops further writing, while the clean-up still runs. */
static int inSheet(int row, int column)
{
    return row >= 1 && column >= 1 && row <= (int)LXW_ROW_MAX && column <= LXW_COL_MAX;
}

/* Sets only the properties asked for, so the library's defaults stand for the rest. NULL means the
   library could not create the format; otherwise the workbook owns it. */
static lxw_format *newFormat(lxw_workbook *workbook, const TarnwellXlsxFormat *wanted)
{
    lxw_format *format = workbook_add_format(workbook);
    if (!format) {
        return NULL;
    }
    if (wanted->bold) {
        format_set_bold(format);
    }
    if (wanted->hasFontColor) {
        /* Keeps the low 24 bits, the RRGGBB part: 0x12FF8000 becomes 0xFF8000. */
        format_set_font_color(format, (lxw_color_t)(wanted->fontColor & 0xFFFFFFu));
    }
    if (wanted->fontSize > 0) {
        format_set_font_size(format, wanted->fontSize);
    }
    switch (wanted->hAlign) {
    case TARNWELL_XLSX_H_LEFT:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case TARNWELL_XLSX_H_CENTER:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case TARNWELL_XLSX_H_RIGHT:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    default:
        break;
    }
    /* The library sets both directions through one function but stores them apart, so this does
       not undo the horizontal alignment. */
    switch (wanted->vAlign) {
    case TARNWELL_XLSX_V_TOP:
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        break;
    case TARNWELL_XLSX_V_CENTER:
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        break;
    case TARNWELL_XLSX_V_BOTTOM:
        format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
        break;
    default:
        break;
    }
    return format;
}

/* What the helpers share while one sheet is written. It owns nothing: the description and error
   buffer are the caller's, the worksheet and formats belong to the workbook, and the entry point
   frees the formats array. */
typedef struct Sheet {
    const TarnwellXlsxWorkbook *book;
    lxw_worksheet *worksheet;
    lxw_format **formats;
    char *error;
    size_t errorSize;
} Sheet;

/* Any index outside the table, TARNWELL_XLSX_NO_FORMAT included, gives NULL, which the library
   takes as no format. The sign is tested before the cast, since -1 as size_t would be a huge
   number. */
static lxw_format *formatOf(const Sheet *sheet, int index)
{
    return index >= 0 && (size_t)index < sheet->book->formatCount ? sheet->formats[index] : NULL;
}

/* 0, or -1 with "what: libxlsxwriter's text" in the sheet's error. */
static int check(const Sheet *sheet, const char *what, lxw_error status)
{
    if (status == LXW_NO_ERROR) {
        return 0;
    }
    snprintf(sheet->error, sheet->errorSize, "%s: %s", what, lxw_strerror(status));
    return -1;
}

/* Writes columns, rows, cells and then merges, stopping at the first one refused. A position
   outside the sheet is reported with the library's own out-of-range error, so it takes the same
   path as a failed call. */
static int writeSheet(const Sheet *sheet)
{
    const TarnwellXlsxWorkbook *book = sheet->book;
    lxw_worksheet *ws = sheet->worksheet;
    for (size_t i = 0; i < book->columnCount; ++i) {
        const TarnwellXlsxColumn *c = &book->columns[i];
        /* For column 0 this wraps to a large unsigned value, but the range check below then keeps
           it from being used. */
        const lxw_col_t column = (lxw_col_t)(c->column - 1);
        if (check(sheet, "column width",
                  inSheet(1, c->column) ? worksheet_set_column(ws, column, column, c->width, NULL)
                                        : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)) {
            return -1;
        }
    }
    for (size_t i = 0; i < book->rowCount; ++i) {
        const TarnwellXlsxRow *r = &book->rows[i];
        /* The library call sets height and format together, so a row that only has a format still
           needs a height. A height of 0 is passed on as given. */
        const double height = r->height >= 0 ? r->height : LXW_DEF_ROW_HEIGHT;
        if (check(sheet, "row format",
                  inSheet(r->row, 1)
                      ? worksheet_set_row(ws, (lxw_row_t)(r->row - 1), height, formatOf(sheet, r->format))
                      : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)) {
            return -1;
        }
    }
    for (size_t i = 0; i < book->cellCount; ++i) {
        const TarnwellXlsxCell *c = &book->cells[i];
        if (check(sheet, "cell",
                  inSheet(c->row, c->column)
                      ? worksheet_write_string(ws, (lxw_row_t)(c->row - 1), (lxw_col_t)(c->column - 1), c->text,
                                               formatOf(sheet, c->format))
                      : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)) {
            return -1;
        }
    }
    for (size_t i = 0; i < book->mergeCount; ++i) {
        const TarnwellXlsxMerge *m = &book->merges[i];
        /* Both corners must lie in the sheet. Merges come after the cells because a merge writes
           its own text and format over the range. */
        if (check(sheet, "merged cells",
                  inSheet(m->firstRow, m->firstColumn) && inSheet(m->lastRow, m->lastColumn)
                      ? worksheet_merge_range(ws, (lxw_row_t)(m->firstRow - 1), (lxw_col_t)(m->firstColumn - 1),
                                              (lxw_row_t)(m->lastRow - 1), (lxw_col_t)(m->lastColumn - 1), m->text,
                                              formatOf(sheet, m->format))
                      : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)) {
            return -1;
        }
    }
    return 0;
}

/* Exported explicitly, so that the loader finds the name even when the module is built with hidden
   symbols. */
__attribute__((visibility("default"))) int tarnwell_xlsx_write_v1(const TarnwellXlsxWorkbook *book, const char *path,
                                                                  char *error, size_t errorSize)
{
    Sheet sheet = {book, NULL, NULL, error, errorSize};
    int result = 0;
    lxw_workbook *workbook = workbook_new(path);
    sheet.worksheet = workbook ? workbook_add_worksheet(workbook, NULL) : NULL;
    /* Without formats the array stays NULL, which is no failure: formatOf then rejects every index
       before touching it. */
    sheet.formats = book->formatCount ? calloc(book->formatCount, sizeof *sheet.formats) : NULL;
    if (!workbook || !sheet.worksheet || (book->formatCount && !sheet.formats)) {
        snprintf(error, errorSize, "cannot start the workbook");
        result = -1;
    }
    /* Slot i holds format i of the description, so the indexes in rows, cells and merges can be
       used unchanged. */
    for (size_t i = 0; result == 0 && i < book->formatCount; ++i) {
        sheet.formats[i] = newFormat(workbook, &book->formats[i]);
        if (!sheet.formats[i]) {
            snprintf(error, errorSize, "cannot start the workbook");
            result = -1;
        }
    }
    if (result == 0) {
        result = writeSheet(&sheet);
    }
    if (workbook) {
        /* Closing writes the file; it also frees the workbook after an earlier failure. */
        const lxw_error status = workbook_close(workbook);
        /* The status is looked at only if all went well so far; otherwise its text would replace
           the first failure's. */
        if (result == 0 && check(&sheet, "cannot write the workbook", status)) {
            result = -1;
        }
    }
    /* Frees just the array of pointers; the formats themselves went with the workbook. */
    free(sheet.formats);
    return result;
}
