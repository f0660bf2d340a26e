// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopnotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace desktopnotifications {

// Calls the notification service's Notify method over the session bus and returns as soon as the
// message is queued, so true means sent, not shown.
bool notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // The hint has to travel as a byte, hence uchar; a plain 2 would go out as an int32.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)); // critical: a drive got worse
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarnwell"));
    // Argument types form the call's signature: 0U replaces no earlier notification, -1 leaves the
    // expiry to the server.
    call << QStringLiteral("Tarnwell") << 0U << QStringLiteral("drive-harddisk") << summary << body << QStringList()
         << hints << -1;
    // Body text is markup for some servers: plain text only.
    return bus.send(call);
}

} // namespace desktopnotifications
