/* SPDX-License-Identifier: GPL-3.0-or-later */
// The core's texts (UTF-8 std::string) as Qt's and back, and file names for the core's savers.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <string>
#include <vector>

namespace coretext {

inline QString toQString(const std::string &text)
{
    return QString::fromStdString(text);
}

inline QStringList toQStringList(const std::vector<std::string> &texts)
{
    QStringList list;
    list.reserve(static_cast<int>(texts.size()));
    for (const std::string &text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

inline QVector<QStringList> toQRows(const std::vector<std::vector<std::string>> &rows)
{
    QVector<QStringList> list;
    list.reserve(static_cast<int>(rows.size()));
    for (const auto &row : rows) {
        list << toQStringList(row);
    }
    return list;
}

inline std::vector<std::string> toStdList(const QStringList &texts)
{
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString &text : texts) {
        list.push_back(text.toStdString());
    }
    return list;
}

inline std::vector<std::vector<std::string>> toStdRows(const QVector<QStringList> &rows)
{
    std::vector<std::vector<std::string>> list;
    list.reserve(static_cast<std::size_t>(rows.size()));
    for (const QStringList &row : rows) {
        list.push_back(toStdList(row));
    }
    return list;
}

// A file name in the system's encoding, as the core opens files.
inline std::string fileName(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace coretext
