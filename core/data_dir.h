/* SPDX-License-Identifier: GPL-3.0-or-later */
// The folder that holds the program's data files (S.M.A.R.T. configurations, translations, fonts,
// help documents): the program's own folder in a build tree, or the share folder of an installed
// tree; and where the benchmark child is. Paths are in the system's encoding.
#pragma once

#include <string>

namespace core {

// The first of the candidate folders that holds the data, cleaned; an empty string when none does.
std::string findDataDir(const std::string &programDir);

// The benchmark child: diskspd/diskspd in the program's folder of a build tree, or
// ../libexec/tarnwell/diskspd of an installed tree (a program, so not among the shared data files).
// An empty string when neither is an executable file.
std::string findBenchmarkChild(const std::string &programDir);

} // namespace core
