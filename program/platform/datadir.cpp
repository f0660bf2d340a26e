// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <QFile>

#include "data_dir.h"

QString findDataDir(const QString &programDir)
{
    // The path travels as file-name bytes and returns through the matching decoder, so non-ASCII
    // folder names survive the core's std::string.
    return QFile::decodeName(core::findDataDir(QFile::encodeName(programDir).toStdString()).c_str());
}

QString findBenchmarkChild(const QString &programDir)
{
    return QFile::decodeName(core::findBenchmarkChild(QFile::encodeName(programDir).toStdString()).c_str());
}
