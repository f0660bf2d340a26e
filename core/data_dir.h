/* SPDX-License-Identifier: GPL-3.0-or-later */
// The folder that holds the program's data files (S.M.A.R.T. configurations, translations, fonts,
// help documents): the program's own folder in a build tree, or the share folder of an installed
// tree; and where the benchmark child and the workbook writer are. Paths are in the system's encoding.
#pragma once

#include <string>

namespace core {

// The first of the candidate folders that holds the data, cleaned; an empty string when none does.
std::string findDataDir(const std::string &programDir);

// The benchmark child: diskspd/diskspd in the program's folder of a build tree, or
// ../libexec/tarnwell/diskspd of an installed tree (a program, so not among the shared data files).
// An empty string when neither is an executable file.
std::string findBenchmarkChild(const std::string &programDir);

// The workbook writer module (xlsx_module/xlsx_module.h): tarnwell-xlsx.so in the program's folder
// of a build tree, or in the tarnwell folder of the library folder of an installed tree. When
// neither is a file, the installed place, so that a message can name where it should be.
std::string findXlsxModule(const std::string &programDir);

// The user's own data folder of the program: $XDG_DATA_HOME/tarnwell, else
// $HOME/.local/share/tarnwell (on Windows %LOCALAPPDATA%\tarnwell). Empty when none is set.
std::string userDataDir();

// Where root's history of this machine's drives is kept (the metrics timer's service writes it).
constexpr const char *kSystemHistoryPath = "/var/lib/tarnwell/history.db";
// The history of a virtual lab's drives: in the user's data folder, apart from real drives'.
std::string labHistoryPath();

} // namespace core
