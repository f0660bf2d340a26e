// SPDX-License-Identifier: GPL-3.0-or-later
#include "debuglog.h"

#include <fcntl.h>
#include <unistd.h>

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

FILE *separateLibraryOutput(bool verbose)
{
    // Text still buffered here would otherwise be written after descriptor 1 has been redirected,
    // and so miss the real output.
    std::fflush(stdout);
    // The lower bound 3 keeps the duplicate off the standard descriptors, even when one of them is
    // closed.
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0) {
        return stdout;
    }
    FILE *own = fdopen(saved, "w");
    if (own == nullptr) {
        close(saved);
        return stdout;
    }
    const int target = verbose ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (target < 0 || dup2(target, STDOUT_FILENO) < 0) {
        if (target >= 0) {
            close(target);
        }
        // This closes saved too, since the stream owns it.
        fclose(own);
        return stdout;
    }
    close(target);
    return own;
}
