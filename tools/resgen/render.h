/* SPDX-License-Identifier: GPL-3.0-or-later */
// The three jobs of resgen. Each returns an empty string on success, otherwise what went wrong.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Renders an SVG file into a transparent PNG of exactly width x height pixels.
QString renderSvgToPng(const QString &svgPath, const QString &pngPath, int width, int height);

// Lays out a Markdown file on A4 pages in the given font family and writes it as a PDF. With
// SOURCE_DATE_EPOCH set, that is the PDF's creation date (reproducible builds).
QString renderMarkdownToPdf(const QString &markdownPath, const QString &pdfPath, const QString &fontFamily);

// Sets the date of a PDF's /CreationDate entry (UTC) without moving any byte after it; false when
// the PDF has none or its value is shorter than a date.
bool replaceCreationDate(QByteArray *pdf, qint64 epochSeconds);

// Registers a font file with the application font database and reports the families it holds.
QString registerFontFile(const QString &fontPath, QStringList *families);
