// The folder that holds the program's data files (S.M.A.R.T. configurations, translations, fonts,
// help documents): the program's own folder in a build tree, or the share folder of an installed tree.
#pragma once

#include <QString>

// The first of the candidate folders that holds the data; an empty string when none does.
QString findDataDir(const QString &programDir);
