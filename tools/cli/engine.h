/* SPDX-License-Identifier: GPL-3.0-or-later */
// What the commands that drive the program's engines share: where the engines' data files are,
// their diagnostics, and the user's language for the texts they show.
#pragma once

#include <QDir>

#include "cli.h"

namespace cli {

// The program's data folder of this installation (or this program's folder in a build tree).
QDir engineDataDir();

// The engines' debug lines are the program's log: shown only with --verbose.
void engineDiagnosticsOnlyWhenVerbose(const Options &options);

// Installs the program's translation for the system locale, so that the engines' messages are
// the ones the program shows. Needs a QCoreApplication.
void installProgramTranslation();

} // namespace cli
