/* SPDX-License-Identifier: GPL-3.0-or-later */
// The folder that holds the program's data files (S.M.A.R.T. configurations, translations, fonts,
// help documents): the program's own folder in a build tree, or the share folder of an installed tree.
// The lookup itself is the core's (data_dir.h); these are its Qt forms.
#pragma once

#include <QString>

// The first of the candidate folders that holds the data; an empty string when none does.
QString findDataDir(const QString &programDir);

// The benchmark child: diskspd/diskspd in the program's folder of a build tree, or
// ../libexec/tarnwell/diskspd of an installed tree (a program, so not among the shared data files).
// An empty string when neither is an executable file.
QString findBenchmarkChild(const QString &programDir);
