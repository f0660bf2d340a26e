/* SPDX-License-Identifier: GPL-3.0-or-later */
// Tells when a disk arrives or leaves: a udev monitor on the block subsystem, read from the event
// loop. Partitions, and devices of other kinds, are not reported.
#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

struct udev;
struct udev_monitor;
class QSocketNotifier;

class DeviceMonitor : public QObject {
    Q_OBJECT

public:
    // Where the events come from: udev's own (after it has made the device node) or the kernel's.
    // Auto takes udev's where a udev daemon runs, else the kernel's.
    enum class Source { Auto, Udev, Kernel };

    explicit DeviceMonitor(QObject *parent = nullptr, Source source = Source::Auto);
    ~DeviceMonitor() override;

    // False when the monitor could not be set up (no udev, no netlink socket); then nothing is reported.
    bool isActive() const { return notifier_ != nullptr; }

    // Also tells when the virtual lab's file changes (drives added, removed or changed by an edit):
    // the file is watched, and its folder, so that an editor that writes a new file and renames it
    // over the old one is followed too. A burst of writes is told once.
    void watchLabFile(const QString &path);

    // Whether an event of this kind is a disk arriving or leaving.
    static bool isDiskArrivalOrRemoval(const QString &action, const QString &subsystem, const QString &devtype);

signals:
    // devName: the kernel name of the disk ("sdb").
    void diskArrived(const QString &devName);
    void diskRemoved(const QString &devName);
    void labFileChanged();

private:
    void readEvents();

    struct udev *udev_ = nullptr;
    struct udev_monitor *monitor_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    QFileSystemWatcher *labWatch_ = nullptr;
    QTimer *labSettle_ = nullptr;
    QString labFile_;
};
