/* SPDX-License-Identifier: GPL-3.0-or-later */
// The text of a PDF file as a reader would copy it, through pdftotext (Debian package poppler-utils).
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Empty *error on success.
inline QString pdfText(const QString &pdfPath, QString *error)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) {
        *error = "pdftotext is not installed (Debian package poppler-utils)";
        return QString();
    }
    QProcess process;
    process.start(tool, {"-enc", "UTF-8", pdfPath, "-"});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString("pdftotext failed on %1: %2").arg(pdfPath, QString::fromUtf8(process.readAllStandardError()));
        return QString();
    }
    error->clear();
    return QString::fromUtf8(process.readAllStandardOutput());
}
