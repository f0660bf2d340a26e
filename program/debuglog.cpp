// SPDX-License-Identifier: GPL-3.0-or-later
#include "debuglog.h"

#include "ostraAPI.h"

// Debug lines are off by default: only info and above are enabled unless a rule says otherwise.
Q_LOGGING_CATEGORY(lcTarnwell, "tarnwell", QtInfoMsg)

void enableVerboseLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwell.debug=true"));
}

namespace {

void libraryLine(const char *line, void *)
{
    // The logger ends each message itself, so the line break that came with the text is trimmed
    // off.
    qCDebug(lcTarnwell).noquote() << QString::fromUtf8(line).trimmed();
}

} // namespace

void routeLibraryLog()
{
    ostra_set_log_handler(libraryLine, nullptr);
}
