/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's diagnostic lines: debug lines of the logging category "tarnwell", off unless asked
// for (the start option --verbose, or QT_LOGGING_RULES="tarnwell.debug=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTarnwell)

// Turns the category's debug lines on (the start option --verbose). QT_LOGGING_RULES still has the
// last word.
void enableVerboseLog();

// Sends every line of the device library (errors, warnings, progress) to the category.
void routeLibraryLog();
