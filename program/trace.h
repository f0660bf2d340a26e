/* SPDX-License-Identifier: GPL-3.0-or-later */
// Diagnostics of the program: debug lines of the logging category "tarnwell" only, never shown to
// the user.
#pragma once

#include <QDebug>
#include <QString>

#include "debuglog.h"

// "FileName = <source>, Function = <qualified name>, Line = <n>"
#define TW_TRACE(file, function)                                                                                       \
    qCDebug(lcTarnwell).noquote() << QStringLiteral("FileName = %1, Function = %2, Line = %3")                         \
                                         .arg(QStringLiteral(file), QStringLiteral(function))                          \
                                         .arg(__LINE__)
