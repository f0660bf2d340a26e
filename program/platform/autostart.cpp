// SPDX-License-Identifier: GPL-3.0-or-later
#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace autostart {

// Starting at login comes down to one desktop entry in the user's autostart folder, and the file's
// presence is the whole state: the query looks for it, switching on writes it and switching off
// deletes it. All of them use the path worked out here, afresh from the environment at each call.
QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/tarnwell-tray.desktop");
}

bool isEnabled()
{
    return QFileInfo(entryPath()).isFile();
}

namespace {

// An Exec argument quoted as desktop entries quote it.
QString quoted(const QString &argument)
{
    QString text = argument;
    // The backslash must go first, or it would double those just put before the other characters;
    // a$b ends as "a\$b".
    for (const char *c : {"\\", "\"", "`", "$"}) {
        text.replace(QLatin1String(c), QStringLiteral("\\") + QLatin1String(c));
    }
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

} // namespace

// Writes why only on failure, so it must point to a string; switching off an absent entry
// succeeds.
bool setEnabled(bool enabled, const QString &program, QString *why)
{
    const QString path = entryPath();
    if (!enabled) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            *why = QStringLiteral("cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *why = QStringLiteral("cannot make %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    // %% stands for a literal % in Exec.
    QString exec = quoted(program);
    exec.replace(QStringLiteral("%"), QStringLiteral("%%"));
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Tarnwell\n"
                       "Comment=Drive health in the tray: tells when a drive gets worse\n"
                       "Exec=%1 --tray\nIcon=tarnwell\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
            .arg(exec);
    file.write(entry.toUtf8());
    // The entry replaces an earlier one only here; a failed write also surfaces now and leaves the
    // earlier file intact.
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace autostart
