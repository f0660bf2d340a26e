/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's diagnostic lines: debug lines of the logging category "tarnwell", off unless asked
// for (the start option --verbose, or QT_LOGGING_RULES="tarnwell.debug=true").
#pragma once

#include <QLoggingCategory>
#include <cstdio>

Q_DECLARE_LOGGING_CATEGORY(lcTarnwell)

// Turns the category's debug lines on (the start option --verbose). QT_LOGGING_RULES still has the
// last word.
void enableVerboseLog();

// Sends the device library's error and warning lines to the category.
void routeLibraryLog();

// The device library prints its progress lines on standard output: from now on they go to standard
// error when verbose and nowhere otherwise. Returns a stream on the real standard output for the
// program's own output, or stdout itself when the output could not be separated.
FILE *separateLibraryOutput(bool verbose);
