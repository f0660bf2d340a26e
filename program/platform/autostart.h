/* SPDX-License-Identifier: GPL-3.0-or-later */
// Starting in the tray at login: an XDG autostart entry ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart) that the user turns on and off in the program; there is none until then.
#pragma once

#include <QString>

namespace autostart {

// The entry's path.
QString entryPath();
bool isEnabled();
// Writes the entry (starting program --tray) or removes it; false with why.
bool setEnabled(bool enabled, const QString &program, QString *why);

} // namespace autostart
