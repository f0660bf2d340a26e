/* SPDX-License-Identifier: GPL-3.0-or-later */
// What the commands that drive the program's flows share: where the data files are, their
// diagnostics, and the user's language for the texts they show.
#pragma once

#include <string>

#include "cli.h"
#include "ui_language.h"

namespace cli {

// The program's data folder of this installation (or this program's folder in a build tree).
std::string engineDataDir();

// The folder of the running tarnwell-cli; empty when it cannot be told.
std::string programDir();

// The interface language the environment's locale selects (LC_ALL, LC_MESSAGES, LANG, LANGUAGE).
core::UiLanguage cliLanguage();

} // namespace cli
