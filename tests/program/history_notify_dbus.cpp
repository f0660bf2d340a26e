// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications reach the freedesktop notification service of the session bus: a stand-in
// service on a private bus (dbus-run-session) receives the call with the drive and what changed.
#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

#include "work/desktopnotifications.h"

// Answers org.freedesktop.Notifications.Notify as a notification daemon does.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // These two lists grow together, one entry per call, while the hints and the application name
    // keep only the latest call.
    QStringList summaries, bodies;
    QVariantMap lastHints;

public slots:
    // The D-Bus signature comes from these parameter types (uint is u, QStringList is as,
    // QVariantMap is a{sv}), so a changed type no longer matches the caller's message.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        appName = app;
        summaries << summary;
        bodies << body;
        lastHints = hints;
        // Emitted after the fields are stored, so whoever wakes on it can read them.
        emit notified();
        // Counted after the append, so the first id is 1; the notification protocol does not allow
        // 0.
        return static_cast<uint>(summaries.size());
    }

signals:
    void notified();

public:
    QString appName;
};

class NotifyTest : public QObject {
    Q_OBJECT

private slots:
    void theServiceIsCalled()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
        FakeNotifications service;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
        // Claimed after the object is registered, so the name never appears without it; this fails
        // if another daemon already owns the name.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QSignalSpy spy(&service, &FakeNotifications::notified);
        QVERIFY(desktopnotifications::notify(QStringLiteral("Tarnwell: Physical disk 1 (Lab SSD)"),
                                             QStringLiteral("Reallocated sectors: 3 (2 new)")));
        // Only a signal emitted during the wait counts, so the call must arrive through the event
        // loop.
        QVERIFY(spy.wait(5000));
        QCOMPARE(service.appName, QStringLiteral("Tarnwell"));
        QCOMPARE(service.summaries, QStringList{QStringLiteral("Tarnwell: Physical disk 1 (Lab SSD)")});
        QCOMPARE(service.bodies, QStringList{QStringLiteral("Reallocated sectors: 3 (2 new)")});
        // Urgency 2 is critical; a missing hint would read as 0 and fail here.
        QCOMPARE(service.lastHints.value(QStringLiteral("urgency")).toInt(), 2);
    }
};

QTEST_MAIN(NotifyTest)
#include "history_notify_dbus.moc"
