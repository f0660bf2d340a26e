/* SPDX-License-Identifier: GPL-3.0-or-later */
// Reads a workbook back with a real reader (openpyxl under /usr/bin/python3) for the export tests.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace tarnwelltest {

// The reader's view of the workbook: "cells" (coordinate -> text, bold, color, size, horizontal,
// vertical), "merged", "heights" (row -> points), "widths" (column letter -> characters).
// An empty object, with the reason in *error, when the reader fails.
inline QJsonObject readWorkbook(const QString &path, QString *error)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TARNWELL_TEST_SOURCE_DIR "/tests/program/xlsx/read_xlsx.py"), path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace tarnwelltest
