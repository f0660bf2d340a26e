/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The workbook writer module, tarnwell-xlsx.so: the one user of libxlsxwriter. The core loads it on
 * the first save (xlsxdocument_posix.cpp), so that a process that writes no workbook never loads
 * libxlsxwriter nor the zip, zlib and crypto libraries below it.
 *
 * The boundary is plain C: a program may carry its own static C++ runtime while the module uses the
 * shared one, so no C++ object crosses it. The entry point's name carries the version of these
 * structs; a module built from other structs is not found by that name rather than misread. */
#ifndef TARNWELL_XLSX_MODULE_H
#define TARNWELL_XLSX_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARNWELL_XLSX_MODULE_ENTRY "tarnwell_xlsx_write_v1"

/* A format index of a row, cell or merge that has none. */
#define TARNWELL_XLSX_NO_FORMAT (-1)

enum TarnwellXlsxHAlign {
    TARNWELL_XLSX_H_DEFAULT,
    TARNWELL_XLSX_H_LEFT,
    TARNWELL_XLSX_H_CENTER,
    TARNWELL_XLSX_H_RIGHT
};
enum TarnwellXlsxVAlign {
    TARNWELL_XLSX_V_DEFAULT,
    TARNWELL_XLSX_V_TOP,
    TARNWELL_XLSX_V_CENTER,
    TARNWELL_XLSX_V_BOTTOM
};

typedef struct TarnwellXlsxFormat {
    int bold;
    int hasFontColor;
    uint32_t fontColor; /* 0xRRGGBB */
    double fontSize;    /* points; 0 keeps the default */
    int hAlign;         /* enum TarnwellXlsxHAlign */
    int vAlign;         /* enum TarnwellXlsxVAlign */
} TarnwellXlsxFormat;

/* Rows and columns count from 1; format is an index into the workbook's formats or
 * TARNWELL_XLSX_NO_FORMAT; texts are UTF-8. */
typedef struct TarnwellXlsxColumn {
    int column;
    double width;
} TarnwellXlsxColumn;

typedef struct TarnwellXlsxRow {
    int row;
    double height; /* < 0: the default height */
    int format;
} TarnwellXlsxRow;

typedef struct TarnwellXlsxCell {
    int row;
    int column;
    const char *text;
    int format; /* the cell's own, or its row's */
} TarnwellXlsxCell;

typedef struct TarnwellXlsxMerge {
    int firstRow;
    int firstColumn;
    int lastRow;
    int lastColumn;
    const char *text;
    int format;
} TarnwellXlsxMerge;

/* One sheet. The formats are distinct: each becomes one format of the workbook. */
typedef struct TarnwellXlsxWorkbook {
    const TarnwellXlsxFormat *formats;
    size_t formatCount;
    const TarnwellXlsxColumn *columns;
    size_t columnCount;
    const TarnwellXlsxRow *rows;
    size_t rowCount;
    const TarnwellXlsxCell *cells;
    size_t cellCount;
    const TarnwellXlsxMerge *merges;
    size_t mergeCount;
} TarnwellXlsxWorkbook;

/* Writes the workbook to path, replacing what is there. Returns 0, or -1 with the reason in error
 * (cut to errorSize bytes, terminated); the file at path may then hold part of a workbook. */
typedef int (*TarnwellXlsxWrite)(const TarnwellXlsxWorkbook *workbook, const char *path, char *error, size_t errorSize);

#ifdef __cplusplus
}
#endif

#endif
